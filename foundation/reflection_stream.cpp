// The reflection stream: how each type kind reads and writes its values.
#include <cstdlib>
#include <cstring>

#include "foundation/reflection.h"
#include "foundation/stream.h"
#include "foundation/strings.h"

namespace {

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
// A counted name is at least its 16-bit length; a legacy entry adds a 32-bit length.
constexpr uint64_t kMinimumNameSize = 2;
constexpr uint64_t kMinimumLegacyEntrySize = 6;

uint64_t Remaining(const FND_Stream& stream) { return stream.Size() - stream.Position(); }

// Refuses a count whose values cannot fit in what is left, before anything is allocated.
bool CountFits(const FND_Stream& stream, uint64_t count, uint64_t minimumSize) {
  if (count * minimumSize <= Remaining(stream)) return true;
  FND_RecordError(PLT_LOC_ERR_FILE_EOF);
  return false;
}

bool SkipBytes(FND_Stream& stream, uint32_t length) {
  return stream.Seek(kFND_SeekCurrent, int64_t(length));
}

bool InternalError() {
  FND_RecordError(PLT_LOC_ERR_INTERNAL);
  return false;
}

// Size blocks nest (a member may be a compound), so each keeps its own start
// instead of the stream's single size block.
bool WriteInSizeBlock(FND_Stream& stream, const FND_ReflectionType* type, const void* address) {
  size_t start = stream.Position();
  if (!stream.WriteU32(0) || !type->Write(stream, address)) return false;
  size_t end = stream.Position();
  uint64_t length = end - start - kFND_SizeBlockWidth;
  if (length > UINT32_MAX) {
    FND_RecordError(PLT_LOC_ERR_FILE_TOO_LARGE);
    return false;
  }
  return stream.Seek(kFND_SeekStart, int64_t(start)) && stream.WriteU32(uint32_t(length)) &&
         stream.Seek(kFND_SeekStart, int64_t(end));
}

}  // namespace

// ---- raw and string types --------------------------------------------------

bool FND_ReflectionRawType::Read(FND_Stream& stream, void* address) const {
  return stream.Read(address, mySize);
}

bool FND_ReflectionRawType::Write(FND_Stream& stream, const void* address) const {
  return stream.Write(address, mySize);
}

bool FND_ReflectionBoolType::Read(FND_Stream& stream, void* address) const {
  uint8_t byte;
  if (!stream.ReadU8(&byte)) return false;
  *static_cast<bool*>(address) = byte != 0;
  return true;
}

namespace {

// Presence byte 0 (null) or 1 (a counted text follows).
bool ReadPresence(FND_Stream& stream, bool* present) {
  uint8_t presence;
  if (!stream.ReadU8(&presence)) return false;
  if (presence > 1) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE);
    return false;
  }
  *present = presence == 1;
  return true;
}

}  // namespace

bool FND_ReflectionStringType::Read(FND_Stream& stream, void* address) const {
  auto* s = static_cast<FND_String*>(address);
  bool present;
  if (!ReadPresence(stream, &present)) return false;
  if (!present) return s->Set(nullptr);
  char16_t* text = nullptr;
  if (!stream.ReadWideAlloc(&text)) return false;
  bool ok = s->Set(text);
  std::free(text);
  return ok;
}

bool FND_ReflectionStringType::Write(FND_Stream& stream, const void* address) const {
  const auto* s = static_cast<const FND_String*>(address);
  if (s->Text() == nullptr) return stream.WriteU8(0);
  return stream.WriteU8(1) && stream.WriteWide(s->Text());
}

bool FND_ReflectionAsciiStringType::Read(FND_Stream& stream, void* address) const {
  auto* s = static_cast<FND_AsciiString*>(address);
  bool present;
  if (!ReadPresence(stream, &present)) return false;
  if (!present) return s->Set(nullptr);
  char* text = nullptr;
  if (!stream.ReadAsciiAlloc(&text)) return false;
  bool ok = s->Set(text);
  std::free(text);
  return ok;
}

bool FND_ReflectionAsciiStringType::Write(FND_Stream& stream, const void* address) const {
  const auto* s = static_cast<const FND_AsciiString*>(address);
  if (s->Text() == nullptr) return stream.WriteU8(0);
  return stream.WriteU8(1) && stream.WriteAscii(s->Text());
}

// ---- compound types --------------------------------------------------------

bool FND_ReflectionCompoundType::Write(FND_Stream& stream, const void* address) const {
  if (FND_ReflectionRegistry::StreamVersion() != kFND_ReflectionVersionCurrent) return InternalError();
  const uint32_t* active = nullptr;
  uint32_t count = 0;
  if (!FND_ReflectionRegistry::CachedMemberTable(this, &active, &count)) {
    for (uint32_t i = 0; i < myMemberCount; ++i) count += IsActive(i) ? 1 : 0;
    if (count > 0xFFFF) return InternalError();
    auto* table = static_cast<uint32_t*>(std::malloc((count > 0 ? count : 1) * sizeof(uint32_t)));
    if (table == nullptr) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    for (uint32_t i = 0, n = 0; i < myMemberCount; ++i)
      if (IsActive(i)) table[n++] = i;
    // Cached before anything is written: a pointee of this type inside a value
    // must find the table already sent.
    if (!FND_ReflectionRegistry::CacheMemberTable(this, table, count)) return false;
    active = table;
    if (!stream.WriteU16(uint16_t(count))) return false;
    for (uint32_t i = 0; i < count; ++i)
      if (!stream.WriteAscii(myMembers[active[i]].myName)) return false;
  }
  const auto* base = static_cast<const uint8_t*>(address);
  for (uint32_t i = 0; i < count; ++i) {
    const FND_ReflectionMember& m = myMembers[active[i]];
    if (!WriteInSizeBlock(stream, m.myType, base + m.myOffset)) return false;
  }
  return true;
}

bool FND_ReflectionCompoundType::Read(FND_Stream& stream, void* address) const {
  switch (FND_ReflectionRegistry::StreamVersion()) {
    case kFND_ReflectionVersionCurrent: return ReadCurrent(stream, address);
    case kFND_ReflectionVersionLegacy: return ReadLegacy(stream, address);
    default: return InternalError();
  }
}

// Each stream name maps to the active member of that exact name. A name the
// table repeats maps to its member again, so the later value wins, unless the
// member can hold objects: then the repeat is skipped and the first read's
// objects stay (a second read would lose them).
bool FND_ReflectionCompoundType::ReadMemberTable(FND_Stream& stream, uint32_t** map,
                                                 uint32_t* count) const {
  uint16_t n;
  if (!stream.ReadU16(&n) || !CountFits(stream, n, kMinimumNameSize)) return false;
  auto* table = static_cast<uint32_t*>(std::malloc((n > 0 ? n : 1) * sizeof(uint32_t)));
  if (table == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    char* name = nullptr;
    if (!stream.ReadAsciiAlloc(&name)) {
      std::free(table);
      return false;
    }
    table[i] = kUnmapped;
    for (uint32_t m = 0; m < myMemberCount && table[i] == kUnmapped; ++m) {
      if (!IsActive(m) || std::strcmp(myMembers[m].myName, name) != 0) continue;
      bool taken = false;
      for (uint32_t j = 0; j < i; ++j) taken = taken || table[j] == m;
      if (!taken || ReadsAgain(m)) table[i] = m;
    }
    std::free(name);
  }
  *map = table;
  *count = n;
  return true;
}

bool FND_ReflectionCompoundType::ReadCurrent(FND_Stream& stream, void* address) const {
  const uint32_t* map = nullptr;
  uint32_t count = 0;
  if (!FND_ReflectionRegistry::CachedMemberTable(this, &map, &count)) {
    uint32_t* table = nullptr;
    if (!ReadMemberTable(stream, &table, &count)) return false;
    if (!FND_ReflectionRegistry::CacheMemberTable(this, table, count)) return false;
    map = table;
  }
  auto* base = static_cast<uint8_t*>(address);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length;
    if (!stream.ReadU32(&length)) return false;
    if (map[i] == kUnmapped) {
      if (!SkipBytes(stream, length)) return false;
      continue;
    }
    const FND_ReflectionMember& m = myMembers[map[i]];
    if (!m.myType->Read(stream, base + m.myOffset)) return false;
  }
  return true;
}

bool FND_ReflectionCompoundType::ReadLegacy(FND_Stream& stream, void* address) const {
  uint16_t n;
  if (!stream.ReadU16(&n) || !CountFits(stream, n, kMinimumLegacyEntrySize)) return false;
  // Which members this value has already read (see ReadMemberTable).
  auto* done = static_cast<uint8_t*>(std::calloc(myMemberCount > 0 ? myMemberCount : 1, 1));
  if (done == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  auto* base = static_cast<uint8_t*>(address);
  bool ok = true;
  for (uint32_t i = 0; ok && i < n; ++i) {
    char* name = nullptr;
    uint32_t length = 0;
    ok = stream.ReadAsciiAlloc(&name);
    if (ok) ok = stream.ReadU32(&length);
    uint32_t member = kUnmapped;
    for (uint32_t m = 0; ok && m < myMemberCount && member == kUnmapped; ++m)
      if ((!done[m] || ReadsAgain(m)) && IsActive(m) && std::strcmp(myMembers[m].myName, name) == 0) member = m;
    std::free(name);
    if (!ok) break;
    if (member == kUnmapped) {
      ok = SkipBytes(stream, length);
    } else {
      done[member] = 1;
      ok = myMembers[member].myType->Read(stream, base + myMembers[member].myOffset);
    }
  }
  std::free(done);
  return ok;
}

// ---- pointers --------------------------------------------------------------

bool FND_ReflectionPointerType::Write(FND_Stream& stream, const void* address) const {
  void* pointee = *static_cast<void* const*>(address);
  if (pointee == nullptr) return stream.WriteI32(kFND_PointerTagNull);
  if (!IsUntracked()) {
    // Matched with the type too: a record and its first member share an address.
    int32_t index = FND_ReflectionRegistry::FindObject(pointee, myPointee);
    if (index >= 0) return stream.WriteI32(index);
  }
  if (!stream.WriteI32(kFND_PointerTagNew) || !myPointee->Write(stream, pointee)) return false;
  // Only now: objects reached inside the pointee take the lower indexes.
  return IsUntracked() || FND_ReflectionRegistry::AppendObject(pointee, myPointee);
}

// A new object is stored in the pointer before its contents are read, so on a
// failure it belongs to the record being read and its owner frees it.
bool FND_ReflectionPointerType::Read(FND_Stream& stream, void* address) const {
  auto* slot = static_cast<void**>(address);
  int32_t tag;
  if (!stream.ReadI32(&tag)) return false;
  if (tag == kFND_PointerTagNull) {
    *slot = nullptr;
    return true;
  }
  if (tag == kFND_PointerTagNew) {
    void* pointee = myPointee->CanCreate() ? myPointee->CreateInstance(stream) : NewPointee();
    if (pointee == nullptr) return false;
    *slot = pointee;
    if (!myPointee->Read(stream, pointee)) return false;
    return IsUntracked() || FND_ReflectionRegistry::AppendObject(pointee, myPointee);
  }
  if (tag >= 0 && IsUntracked()) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  // An owning pointer to an object held elsewhere would be deleted twice; an
  // object of another type would be misread.
  const FND_ReflectionType* type = nullptr;
  void* object = tag >= 0 ? FND_ReflectionRegistry::ObjectAt(uint32_t(tag), &type) : nullptr;
  if (object == nullptr || type != myPointee || IsOwning()) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE);
    return false;
  }
  *slot = object;
  return true;
}

// ---- growing arrays --------------------------------------------------------

bool FND_ReflectionArrayType::Write(FND_Stream& stream, const void* address) const {
  uint32_t count = ArrayCount(address);
  if (!stream.WriteU32(count)) return false;
  const auto* items = static_cast<const uint8_t*>(ArrayItems(address));
  for (uint32_t i = 0; i < count; ++i)
    if (!myElement->Write(stream, items + size_t(i) * myElementSize)) return false;
  return true;
}

// On a failed element the array keeps the elements read completely, plus the
// failed one when it already holds objects the read created: they then belong
// to the array, and the record's owner deletes them as it deletes the others.
bool FND_ReflectionArrayType::Read(FND_Stream& stream, void* address) const {
  uint32_t count;
  if (!stream.ReadU32(&count)) return false;
  uint32_t minimum = myElement->MinimumEncodedSize();
  if (!CountFits(stream, count, minimum > 0 ? minimum : 1)) return false;
  if (!ArrayResize(address, count)) return false;
  auto* items = static_cast<uint8_t*>(const_cast<void*>(ArrayItems(address)));
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* item = items + size_t(i) * myElementSize;
    if (myElement->Read(stream, item)) continue;
    uint32_t keep = i + (myElement->HoldsObjects(item) ? 1 : 0);
    // Shrinking may need a new block; if that fails the tail stays zero, and
    // the element's own failure is the one to report.
    FND_ErrorSilenceScope quiet;
    ArrayResize(address, keep);
    return false;
  }
  return true;
}
