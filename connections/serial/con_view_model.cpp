/*
 * Turns the configuration view's port field into settings and back, and keeps the list of port
 * choices. The field text comes from SerialFieldText, a picked choice is cut down to its serial by
 * SerialChoiceFieldText, and SerialSettingsFromText reads the text back on OK or Apply.
 * SerialChoiceList holds the scanned choices: Build must run first to scan and set the timing,
 * then Refresh rescans on the caller's clock and swaps the list only when a device or port
 * differs.
 */
#include "connections/serial/con_view_model.h"

#include "foundation/format.h"
#include "foundation/os/os.h"
#include "foundation/text.h"

namespace {

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The position of "[XXXXXXXX]" closing the text, or -1.
long DeviceSerialAt(const char16_t* text) {
  size_t length = FND_TextLength(text);
  if (length < 10 || text[length - 1] != u']' || text[length - 10] != u'[') return -1;
  for (size_t i = length - 9; i < length - 1; ++i)
    if (!IsHexDigit(text[i])) return -1;
  return long(length - 9);
}

}  // namespace

void SerialFieldText(const SerialPortSettings& settings, const char16_t* firstText, char16_t* out,
                     size_t capacity) {
  // Example: port 3 with any serial gives "COM3"; serial 0x12AB with any port gives "000012AB".
  if (settings.portNumber == -1 && settings.deviceSerial == kSerialAnySerial)
    FND_TextCopy(out, capacity, firstText != nullptr ? firstText : u"");
  else if (settings.deviceSerial == kSerialAnySerial)
    FND_Format(out, capacity, u"COM%d", int(settings.portNumber));
  else
    FND_Format(out, capacity, u"%08X", unsigned(settings.deviceSerial));
}

bool SerialAcceptsTypedText(const char16_t* text) {
  size_t n = 0;
  // A null or empty text is accepted; a ninth character or any non-hex character rejects the text.
  for (; text != nullptr && text[n] != 0; ++n)
    if (n >= 8 || !IsHexDigit(text[n])) return false;
  return true;
}

void SerialChoiceFieldText(const char16_t* choiceText, char16_t* out, size_t capacity) {
  long serial = DeviceSerialAt(choiceText);
  if (serial < 0) {
    FND_TextCopy(out, capacity, choiceText != nullptr ? choiceText : u"");
    return;
  }
  // The precision takes only the eight digits, leaving the closing ']' out of the field.
  FND_Format(out, capacity, u"%.8ls", choiceText + serial);
}

void SerialSettingsFromText(const char16_t* text, const char16_t* firstText, SerialPortSettings* settings) {
  if (text == nullptr) text = u"";
  if (text[0] == u'C' && text[1] == u'O') {
    int32_t port = 0;
    // Starts after three characters (two if the text is just "CO"), so "COM12" gives 12; digits
    // stop once the value reaches 100000.
    for (const char16_t* p = text[2] != 0 ? text + 3 : text + 2; *p >= u'0' && *p <= u'9' && port < 100000; ++p)
      port = port * 10 + (*p - u'0');
    settings->portNumber = port;
    settings->deviceSerial = kSerialAnySerial;
    return;
  }
  settings->portNumber = -1;
  if (firstText != nullptr && FND_TextCompare(text, firstText) == 0) {
    settings->deviceSerial = kSerialAnySerial;
    return;
  }
  // A whole device choice is read from its bracketed digits; any other text is parsed from its
  // start, up to its first non-hex character.
  long serial = DeviceSerialAt(text);
  settings->deviceSerial = SerialParseHexSerial(serial >= 0 ? text + serial : text);
}

// A null clock falls back to the system's millisecond clock.
SerialChoiceList::SerialChoiceList(Clock clock) : myClock(clock != nullptr ? clock : FND_OsMilliseconds) {}

std::vector<SerialPortChoice> SerialChoiceList::Scan(const char16_t* firstText) const {
  // Reserves the most choices a scan may fill, then shrinks to the count the scan reports.
  std::vector<SerialPortChoice> choices(kSerialMaxChoices);
  choices.resize(SerialBuildPortChoices(firstText, choices.data(), uint32_t(choices.size())));
  return choices;
}

void SerialChoiceList::Build(const char16_t* firstText) {
  myChoices = Scan(firstText);
  myInterval = kSerialRefreshIntervalMs;
  myNextRefresh = myClock() + kSerialFirstRefreshMs;
}

bool SerialChoiceList::Refresh(const char16_t* firstText) {
  uint64_t start = myClock();
  if (start < myNextRefresh) return false;
  std::vector<SerialPortChoice> fresh = Scan(firstText);
  uint64_t end = myClock();
  // The interval only grows here: a scan of 800 ms makes later refreshes 800 ms apart until the
  // next Build.
  if (end - start > myInterval) myInterval = end - start;
  myNextRefresh = end + myInterval;
  bool same = fresh.size() == myChoices.size();
  // Only serials and port numbers are compared, so a device with the same serial and port but new
  // text keeps the old list.
  for (size_t i = 0; same && i < fresh.size(); ++i)
    same = fresh[i].mySerial == myChoices[i].mySerial && fresh[i].myPortNumber == myChoices[i].myPortNumber;
  if (same) return false;
  myChoices = std::move(fresh);
  return true;
}
