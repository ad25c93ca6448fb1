// Folder listings come from the gateway's terminal: any bytes must parse within
// bounds into names that hold no line ends, or fail leaving nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gateway/comm/terminal.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  CNX_DirList list;
  bool ok = CNX_ParseDirListing(text, uint32_t(size), &list);
  if (!ok) Check(list.Count() == 0);
  for (const CNX_DirEntry& entry : list) {
    size_t n = std::strlen(entry.myName);
    Check(n <= 1022);
    Check(std::strpbrk(entry.myName, "\r\n") == nullptr);
    Check(entry.mySize >= INT32_MIN && entry.mySize <= INT32_MAX);
  }
  // Parsing appends: a second pass on the same text doubles the list or leaves it as it was.
  uint32_t first = list.Count();
  bool again = CNX_ParseDirListing(text, uint32_t(size), &list);
  Check(again == ok);
  Check(list.Count() == (ok ? 2 * first : first));
  CNX_FreeDirList(&list);
  Check(list.Count() == 0);
  return 0;
}
