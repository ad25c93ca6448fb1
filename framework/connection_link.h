#pragma once
// What the gateway terminal needs from a connection: request frames with their
// answers, the job's cancel request and a place for the gateway's own error
// report. The connection host implements it; tests may put a line of their own
// behind it.
#include <cstdint>

class CNX_Link {
 public:
  virtual ~CNX_Link() = default;
  // Sends one request frame and receives its answer into answer (*answerLength:
  // capacity in, bytes received out) as one exchange that no other thread can
  // split. The answer is complete after the first non-empty receive; with
  // *answerLength 0 only the frame is sent.
  virtual bool Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer, uint32_t* answerLength) = 0;
  // True once the user asked the running job to stop.
  virtual bool CancelRequested() = 0;
  // The gateway's own error report; the job shows it for code 6. A job cancelled
  // after it changed the gateway leaves its final status here instead.
  virtual void SetGatewayMessage(const char16_t* text) = 0;
  // The idle drain's permission; returns the previous value.
  virtual bool SetDrainAllowed(bool allowed) = 0;
};

// Keeps the idle drain off the line for a terminal operation, on every way out.
class CNX_DrainHold {
 public:
  explicit CNX_DrainHold(CNX_Link& link) : myLink(link), myPrevious(link.SetDrainAllowed(false)) {}
  ~CNX_DrainHold() { myLink.SetDrainAllowed(myPrevious); }
  CNX_DrainHold(const CNX_DrainHold&) = delete;
  CNX_DrainHold& operator=(const CNX_DrainHold&) = delete;

 private:
  CNX_Link& myLink;
  bool myPrevious;
};
