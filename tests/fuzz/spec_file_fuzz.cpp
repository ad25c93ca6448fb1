// Spec files come from the data folder and, on download, from the gateway: any
// bytes must parse within bounds, and what comes out must copy and compare.
#include <cstddef>
#include <cstdint>

#include "foundation/text.h"
#include "gateway/model/spec_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

template <size_t N>
void CheckTerminated(const FND_StaticString<N>& s) {
  Check(s.Length() < N);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SpecFile file;
  size_t consumed = size + 1;
  bool ok = ParseSpecText(reinterpret_cast<const char*>(data), size, &file, &consumed);
  Check(consumed <= size);
  Check(file.Count() <= kSpecMaxBlocks);
  if (!ok) Check(file.Count() == 0);
  for (const Specblock* b : file.myBlocks) {
    Check(b->myAlts.Count() <= kSpecMaxAlternatives);
    CheckTerminated(b->myOptionName);
    Check(b->myRange.Length() < 32);
    for (const SpecblockAlternative* alt : b->myAlts) {
      CheckTerminated(alt->myName);
      CheckTerminated(alt->myMailbox);
    }
  }
  SpecFile copy;
  Check(copy.CopyFrom(file));
  Check(copy.Equals(file) && file.Equals(copy));
  // The same text parses the same way again into a file that held blocks.
  SpecFile again;
  Check(again.TakeOver(copy));
  ParseSpecText(reinterpret_cast<const char*>(data), size, &again);
  Check(again.Equals(file));
  return 0;
}
