#pragma once
// What the plug-in's configuration view shows and keeps, without its window:
// the text of the port field for the settings, the rule for typed text, the
// text a choice puts into the field, the settings a text stands for, and the
// choice list that is scanned again every so often but rebuilt only when the
// offered devices changed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "connections/serial/discovery.h"
#include "connections/serial/serial_types.h"

// Choices kept for the field (the first entry, the devices, the plain ports).
inline constexpr uint32_t kSerialMaxChoices = 256;
// Ports are scanned again this long after the list was built, then every
// interval (a scan that takes longer makes the interval that long).
inline constexpr uint64_t kSerialFirstRefreshMs = 1000;
inline constexpr uint64_t kSerialRefreshIntervalMs = 500;

// The first-available text when both fields are "any"; "COM<n>" when only the
// serial is; else the serial as eight hexadecimal digits.
void SerialFieldText(const SerialPortSettings& settings, const char16_t* firstText, char16_t* out, size_t capacity);
// Typed text is at most eight hexadecimal digits.
bool SerialAcceptsTypedText(const char16_t* text);
// A device choice ("<product> (<port>) [XXXXXXXX]") leaves its eight serial
// digits in the field; any other choice its own text.
void SerialChoiceFieldText(const char16_t* choiceText, char16_t* out, size_t capacity);
// The port part of the settings a field text stands for (the baud rate is left
// alone): "CO..." is COM<number after three characters>; the first-available
// text is -1 / any; a whole device choice its bracketed serial; other text a
// serial read as hexadecimal.
void SerialSettingsFromText(const char16_t* text, const char16_t* firstText, SerialPortSettings* settings);

class SerialChoiceList {
 public:
  using Clock = uint64_t (*)();
  // clock: milliseconds (null: the system's monotonic clock).
  explicit SerialChoiceList(Clock clock = nullptr);
  // Scans and builds the choices; the first refresh is allowed a second later.
  void Build(const char16_t* firstText);
  // When the interval has passed since the last scan, scans again and takes
  // the new choices only when the offered devices changed (another count,
  // another serial or port at any position). True when the choices changed.
  bool Refresh(const char16_t* firstText);
  const std::vector<SerialPortChoice>& Choices() const { return myChoices; }
  uint64_t Interval() const { return myInterval; }

 private:
  std::vector<SerialPortChoice> Scan(const char16_t* firstText) const;
  Clock myClock;
  std::vector<SerialPortChoice> myChoices;
  uint64_t myNextRefresh = 0;
  uint64_t myInterval = kSerialRefreshIntervalMs;
};
