/*
 * Records every trace line in lines while the object lives: the constructor creates the trace hub
 * and adds itself as a sink, and the destructor removes itself and destroys the hub.
 */
#pragma once
// Collects every trace line while alive, narrow lines widened, for assertions.
#include <string>
#include <vector>

#include "foundation/error.h"

class TraceCapture : public FND_TraceSink {
 public:
  TraceCapture() : FND_TraceSink(0) {
    FND_TraceHub::Create();
    FND_TraceHub::Get()->AddSink(this);
  }
  ~TraceCapture() override {
    FND_TraceHub::Get()->RemoveSink(this);
    FND_TraceHub::Destroy();
  }
  void TraceNarrow(int, const char* text) override {
    // Each byte becomes one UTF-16 unit, so only ASCII text reads back unchanged.
    lines.emplace_back(std::u16string(text, text + std::char_traits<char>::length(text)));
  }
  void TraceWide(int, const char16_t* text) override { lines.emplace_back(text); }

  std::vector<std::u16string> lines;
};
