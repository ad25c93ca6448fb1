/*
 * Implements the reflection types' registration and traversal, and the single global registry that
 * owns the types and holds the state of the one active stream. Constructing a type copies its
 * normalised name and hands it to Add, which assigns the next index, so Create must run before any
 * type is built. Visit walks a value depth-first: a zero-size marker for each compound or array,
 * bytes for each leaf, and members skipped when their flags miss the current mask. WriteObject and
 * ReadObject set the version, clear the member-table cache and object table, set the mask,
 * delegate to the root type, then reset everything through EndStream.
 */
#include "foundation/reflection.h"

#include <cstdlib>
#include <cstring>

#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/strings.h"

namespace {

// One slot per type index; present separates a cached empty table (count 0) from no table at all.
// The map is heap memory, freed by ClearCache or when CacheMemberTable replaces it.
struct CacheEntry {
  bool present;
  uint32_t count;
  uint32_t* map;
};

// FindObject matches both fields, so one address reached as two pointee types gets two entries.
struct ObjectEntry {
  void* object;
  const FND_ReflectionType* type;
};

// The instance behind gRegistry: it owns types[0..count), and version equals
// kFND_ReflectionNoStream exactly when no stream is active; mask is what IsActive tests.
struct Registry {
  FND_ReflectionType* types[kFND_ReflectionCapacity] = {};
  uint32_t count = 0;
  CacheEntry cache[kFND_ReflectionCapacity] = {};
  FND_GrowingArray<ObjectEntry, kFND_ReflectionObjectStep> objects;
  uint8_t legacyNames = 0;
  uint32_t version = kFND_ReflectionNoStream;
  uint32_t mask = 0;
};

Registry* gRegistry = nullptr;

// Loops until no prefix matches, so stacked prefixes all go: "struct const Block" loses "struct "
// and then "const ", giving "Block". Only leading words are stripped; "Block const" stays as it
// is.
const char* SkipNamePrefixes(const char* name) {
  static const char* const kPrefixes[] = {"const ", "class ", "struct ", "enum "};
  for (bool again = true; again;) {
    again = false;
    for (const char* prefix : kPrefixes) {
      size_t length = std::strlen(prefix);
      if (std::strncmp(name, prefix, length) == 0) {
        name += length;
        again = true;
      }
    }
  }
  return name;
}

// Copies the terminator too. On failure it records out of memory and returns null; the copy is
// released with std::free.
char* CopyText(const char* text) {
  size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  std::memcpy(copy, text, length + 1);
  return copy;
}

// Frees every map and marks each slot not present; freeing a null map does nothing.
void ClearCache(Registry& r) {
  for (CacheEntry& e : r.cache) {
    std::free(e.map);
    e = CacheEntry{};
  }
}

// The order fixes the type indexes.
struct Primitive {
  const char* name;
  uint32_t size;
};
constexpr Primitive kPrimitives[] = {
    {"char", 1},         {"unsigned char", 1}, {"signed char", 1}, {"wchar_t", 2},
    {"short", 2},        {"unsigned short", 2}, {"signed short", 2}, {"int", 4},
    {"unsigned int", 4}, {"signed int", 4},    {"bool", 1},        {"float", 4},
    {"double", 8},
};

// Looks the name up silently first, so a name already registered counts as success and no second
// type is added under it.
template <typename Type, typename... Args>
bool RegisterMissing(const char* name, Args&&... args) {
  {
    FND_ErrorSilenceScope quiet;
    if (FND_ReflectionRegistry::Find(name, true) != nullptr) return true;
  }
  return FND_NewReflectionType<Type>(std::forward<Args>(args)...) != nullptr;
}

// Builds the same "pointee *" name the pointer constructor derives; the longest here, "unsigned
// short *", fits the 32-byte buffer.
template <typename T>
bool RegisterPointerTo(const char* pointee) {
  char name[32];
  FND_Format(name, sizeof name, "%s *", pointee);
  return RegisterMissing<FND_ReflectionPtrToType<T>>(name, pointee);
}

// Primitives come first because the pointer types look up their pointees by name. The first
// failure stops and returns false, and Create then destroys the registry.
bool RegisterLibraryTypes() {
  for (const Primitive& p : kPrimitives) {
    bool isBool = std::strcmp(p.name, "bool") == 0;
    if (!(isBool ? RegisterMissing<FND_ReflectionBoolType>(p.name)
                 : RegisterMissing<FND_ReflectionRawType>(p.name, p.name, p.size)))
      return false;
  }
  // The 16-bit "wchar_t" of the stored format is char16_t on every build.
  return RegisterMissing<FND_ReflectionStringType>("FND_String") &&
         RegisterMissing<FND_ReflectionAsciiStringType>("FND_AsciiString") &&
         RegisterPointerTo<char>("char") && RegisterPointerTo<unsigned char>("unsigned char") &&
         RegisterPointerTo<signed char>("signed char") && RegisterPointerTo<char16_t>("wchar_t") &&
         RegisterPointerTo<short>("short") && RegisterPointerTo<unsigned short>("unsigned short") &&
         RegisterPointerTo<short>("signed short") && RegisterPointerTo<int>("int") &&
         RegisterPointerTo<unsigned int>("unsigned int") && RegisterPointerTo<int>("signed int") &&
         RegisterPointerTo<bool>("bool") && RegisterPointerTo<float>("float") &&
         RegisterPointerTo<double>("double");
}

}  // namespace

// ---- FND_ReflectionType ----------------------------------------------------

FND_ReflectionType::FND_ReflectionType(const char* name) { Register(name); }

// myName is null when registration never began or the copy failed; freeing null is harmless.
FND_ReflectionType::~FND_ReflectionType() { std::free(myName); }

// Even when Add refuses the type, myName stays set and the destructor frees it; IsRegistered then
// reports false.
bool FND_ReflectionType::Register(const char* name) {
  if (name == nullptr) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  myName = CopyText(SkipNamePrefixes(name));
  if (myName == nullptr) return false;
  return FND_ReflectionRegistry::Add(this);
}

void* FND_ReflectionType::CreateInstance(FND_Stream&) const {
  FND_RecordError(PLT_LOC_ERR_INTERNAL);
  return nullptr;
}

bool FND_ReflectionType::HoldsObjects(const void*) const { return false; }

// Compares the slot at the type's index with the type itself, so a type Add refused (index 256
// with the table full) or never registered fails.
bool FND_ReflectionType::IsRegistered() const { return FND_ReflectionRegistry::Contains(this); }

// ---- kinds: construction and Visit -----------------------------------------

bool FND_ReflectionRawType::Visit(const void* address, FND_ReflectionVisitor& visitor) const {
  // Raw data is handed over as exactly mySize bytes at the value's address.
  return visitor.OnData(address, mySize, this);
}

// Two bytes per unit: a length of 5 hands over 10 bytes. A null text reaches the visitor not at
// all.
bool FND_ReflectionStringType::Visit(const void* address, FND_ReflectionVisitor& visitor) const {
  const auto* s = static_cast<const FND_String*>(address);
  if (s->Text() == nullptr) return true;
  return visitor.OnData(s->Text(), uint32_t(2 * s->Length()), this);
}

// One byte per character, with no terminator.
bool FND_ReflectionAsciiStringType::Visit(const void* address,
                                          FND_ReflectionVisitor& visitor) const {
  const auto* s = static_cast<const FND_AsciiString*>(address);
  if (s->Text() == nullptr) return true;
  return visitor.OnData(s->Text(), uint32_t(s->Length()), this);
}

FND_ReflectionCompoundType::~FND_ReflectionCompoundType() {
  for (uint32_t i = 0; i < myMemberCount; ++i) std::free(myMembers[i].myName);
  std::free(myMembers);
}

// The member type must be registered beforehand. Each call copies the table into a new one a slot
// larger; on any failure the old table and count are left untouched. Duplicate member names are
// not checked.
bool FND_ReflectionCompoundType::AddMember(const char* typeName, const char* memberName,
                                           uint32_t offset, uint32_t flags) {
  if (typeName == nullptr || memberName == nullptr) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  FND_ReflectionType* type = FND_ReflectionRegistry::Find(typeName);
  if (type == nullptr) return false;
  char* name = CopyText(memberName);
  if (name == nullptr) return false;
  auto* table = static_cast<FND_ReflectionMember*>(
      std::malloc((size_t(myMemberCount) + 1) * sizeof(FND_ReflectionMember)));
  if (table == nullptr) {
    std::free(name);
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  if (myMemberCount > 0) std::memcpy(table, myMembers, myMemberCount * sizeof(FND_ReflectionMember));
  table[myMemberCount] = FND_ReflectionMember{name, type, offset, flags};
  std::free(myMembers);
  myMembers = table;
  ++myMemberCount;
  return true;
}

// Example: flags kFND_SelectUndo under Visit with kFND_SelectFingerprint gives mask 0x42, and 0x42
// & 0x10 is 0, so the member is skipped. Flags 0 are never active; the default kFND_SelectAll is
// always active.
bool FND_ReflectionCompoundType::IsActive(uint32_t member) const {
  return (myMembers[member].myFlags & FND_ReflectionRegistry::CurrentMask()) != 0;
}

// The size-0 marker comes before the members, which are visited in the order they were added;
// false from any of them ends the walk.
bool FND_ReflectionCompoundType::Visit(const void* address, FND_ReflectionVisitor& visitor) const {
  if (!visitor.OnData(address, 0, this)) return false;
  const auto* base = static_cast<const uint8_t*>(address);
  for (uint32_t i = 0; i < myMemberCount; ++i) {
    if (!IsActive(i)) continue;
    if (!myMembers[i].myType->Visit(base + myMembers[i].myOffset, visitor)) return false;
  }
  return true;
}

// Every member, whatever the mask: a read may have left objects in any of them.
bool FND_ReflectionCompoundType::CanHoldObjects() const {
  for (uint32_t i = 0; i < myMemberCount; ++i)
    if (myMembers[i].myType->CanHoldObjects()) return true;
  return false;
}

// Ignores the mask like CanHoldObjects, so members outside the current selection also count.
bool FND_ReflectionCompoundType::HoldsObjects(const void* address) const {
  const auto* base = static_cast<const uint8_t*>(address);
  for (uint32_t i = 0; i < myMemberCount; ++i)
    if (myMembers[i].myType->HoldsObjects(base + myMembers[i].myOffset)) return true;
  return false;
}

// If the pointee is not registered, Register is never called, myIndex stays
// kFND_ReflectionNotRegistered and FND_NewReflectionType deletes the type. Otherwise "Block"
// becomes "Block *": the length + 3 bytes hold the space, the star and the terminator.
FND_ReflectionPointerType::FND_ReflectionPointerType(const char* pointeeName, uint32_t flags)
    : myUntracked((flags & kFND_PointerUntracked) != 0), myOwning((flags & kFND_PointerOwning) != 0) {
  if (pointeeName == nullptr) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return;
  }
  myPointee = FND_ReflectionRegistry::Find(pointeeName);
  if (myPointee == nullptr) return;
  size_t length = std::strlen(myPointee->Name());
  auto* name = static_cast<char*>(std::malloc(length + 3));
  if (name == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return;
  }
  std::memcpy(name, myPointee->Name(), length);
  std::memcpy(name + length, " *", 3);
  Register(name);
  std::free(name);
}

// Follows the pointer to the pointee type's Visit, so a pointee reached through several pointers
// is visited each time. A null pointer adds nothing.
bool FND_ReflectionPointerType::Visit(const void* address, FND_ReflectionVisitor& visitor) const {
  const void* pointee = *static_cast<const void* const*>(address);
  if (pointee == nullptr) return true;
  return myPointee->Visit(pointee, visitor);
}

// Any non-null pointer counts as holding an object.
bool FND_ReflectionPointerType::HoldsObjects(const void* address) const {
  return *static_cast<const void* const*>(address) != nullptr;
}

// The first FND_Format call only measures, the second fills the buffer: element "int" with step 16
// gives "FND_GrowingArray<int,16>". A missing element type leaves the array unregistered.
FND_ReflectionArrayType::FND_ReflectionArrayType(const char* elementName, uint32_t step,
                                                 size_t elementSize)
    : myElementSize(elementSize) {
  if (elementName == nullptr) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return;
  }
  myElement = FND_ReflectionRegistry::Find(elementName);
  if (myElement == nullptr) return;
  const char* format = "FND_GrowingArray<%hs,%d>";
  int length = FND_Format(static_cast<char*>(nullptr), 0, format, myElement->Name(), int(step));
  auto* name = length < 0 ? nullptr : static_cast<char*>(std::malloc(size_t(length) + 1));
  if (name == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return;
  }
  FND_Format(name, size_t(length) + 1, format, myElement->Name(), int(step));
  Register(name);
  std::free(name);
}

// Elements sit myElementSize apart from the start of the items, which is the C++ size of T.
bool FND_ReflectionArrayType::Visit(const void* address, FND_ReflectionVisitor& visitor) const {
  if (!visitor.OnData(address, 0, this)) return false;
  const auto* items = static_cast<const uint8_t*>(ArrayItems(address));
  uint32_t count = ArrayCount(address);
  for (uint32_t i = 0; i < count; ++i)
    if (!myElement->Visit(items + size_t(i) * myElementSize, visitor)) return false;
  return true;
}

// ---- FND_ReflectionRegistry ------------------------------------------------

bool FND_ReflectionRegistry::Create() {
  if (gRegistry != nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  // A registry that already exists was refused above; a failure while registering library types
  // destroys the partly filled registry.
  gRegistry = new (std::nothrow) Registry;
  if (gRegistry == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  if (!RegisterLibraryTypes()) {
    Destroy();
    return false;
  }
  return true;
}

// Frees cached tables and every registered type, then resets gRegistry so Create can run again.
void FND_ReflectionRegistry::Destroy() {
  if (gRegistry == nullptr) return;
  ClearCache(*gRegistry);
  for (uint32_t i = 0; i < gRegistry->count; ++i) delete gRegistry->types[i];
  delete gRegistry;
  gRegistry = nullptr;
}

bool FND_ReflectionRegistry::IsCreated() { return gRegistry != nullptr; }

// The index is assigned before the capacity check, so a refused type keeps index count, which
// TypeAt rejects.
bool FND_ReflectionRegistry::Add(FND_ReflectionType* type) {
  if (gRegistry == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  type->myIndex = gRegistry->count;
  if (gRegistry->count >= kFND_ReflectionCapacity) {
    FND_RecordError(PLT_LOC_ERR_TOO_MANY_TYPES);
    return false;
  }
  gRegistry->types[gRegistry->count++] = type;
  return true;
}

// Linear search in registration order: the first match wins, so a later type with the same name is
// never found. A null name is searched as the empty string.
FND_ReflectionType* FND_ReflectionRegistry::Find(const char* name, bool optional) {
  const char* wanted = name != nullptr ? SkipNamePrefixes(name) : "";
  if (gRegistry != nullptr) {
    for (uint32_t i = 0; i < gRegistry->count; ++i)
      if (std::strcmp(gRegistry->types[i]->Name(), wanted) == 0) return gRegistry->types[i];
  }
  if (optional)
    FND_RecordErrorSilently(PLT_LOC_ERR_NOT_FOUND);
  else
    FND_RecordError(PLT_LOC_ERR_TYPE_NOT_RECOGNIZED_FOR_REFLECTION, name != nullptr ? name : "");
  return nullptr;
}

uint32_t FND_ReflectionRegistry::TypeCount() { return gRegistry != nullptr ? gRegistry->count : 0; }

FND_ReflectionType* FND_ReflectionRegistry::TypeAt(uint32_t index) {
  return index < TypeCount() ? gRegistry->types[index] : nullptr;
}

bool FND_ReflectionRegistry::Contains(const FND_ReflectionType* type) {
  return type != nullptr && TypeAt(type->Index()) == type;
}

bool FND_ReflectionRegistry::Visit(const FND_ReflectionType* type, const void* address,
                                   uint32_t mask, FND_ReflectionVisitor& visitor) {
  if (gRegistry == nullptr || type == nullptr || address == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  // The mask stays set after the walk, so CurrentMask keeps reporting it.
  gRegistry->mask = mask | kFND_SelectVisit;
  return type->Visit(address, visitor);
}

uint32_t FND_ReflectionRegistry::Fingerprint(const FND_ReflectionType* type, const void* address,
                                             uint32_t mask) {
  // Adler-32 starts at 1, and size-0 markers leave it unchanged. The result of Visit is ignored,
  // so without a registry the value returned is 1.
  uint32_t adler = 1;
  VisitWith(type, address, mask, [&adler](const void* data, uint32_t size, const FND_ReflectionType*) {
    adler = FND_Adler32(adler, data, size);
    return true;
  });
  return adler;
}

void FND_ReflectionRegistry::SetLegacyNames(bool legacy) {
  if (gRegistry != nullptr) gRegistry->legacyNames = legacy ? 1 : 0;
}

bool FND_ReflectionRegistry::LegacyNames() { return gRegistry != nullptr && gRegistry->legacyNames != 0; }

uint32_t FND_ReflectionRegistry::StreamVersion() {
  return gRegistry != nullptr ? gRegistry->version : kFND_ReflectionNoStream;
}

uint32_t FND_ReflectionRegistry::CurrentMask() { return gRegistry != nullptr ? gRegistry->mask : 0; }

int32_t FND_ReflectionRegistry::FindObject(const void* object, const FND_ReflectionType* type) {
  if (gRegistry == nullptr) return -1;
  const auto& objects = gRegistry->objects;
  for (uint32_t i = 0; i < objects.Count(); ++i)
    if (objects[i].object == object && objects[i].type == type) return int32_t(i);
  return -1;
}

// An entry's position is the tag written for it, so the table stops at INT32_MAX entries.
bool FND_ReflectionRegistry::AppendObject(void* object, const FND_ReflectionType* type) {
  // Indexes are written as non-negative 32-bit tags.
  if (gRegistry == nullptr || gRegistry->objects.Count() >= uint32_t(INT32_MAX)) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  return gRegistry->objects.Append(ObjectEntry{object, type});
}

uint32_t FND_ReflectionRegistry::ObjectCount() {
  return gRegistry != nullptr ? gRegistry->objects.Count() : 0;
}

// An index out of range yields null and a null type.
void* FND_ReflectionRegistry::ObjectAt(uint32_t index, const FND_ReflectionType** type) {
  if (index >= ObjectCount()) {
    if (type != nullptr) *type = nullptr;
    return nullptr;
  }
  if (type != nullptr) *type = gRegistry->objects[index].type;
  return gRegistry->objects[index].object;
}

bool FND_ReflectionRegistry::CachedMemberTable(const FND_ReflectionType* type, const uint32_t** map,
                                               uint32_t* count) {
  // The index check also turns away types that were never registered, whose index is
  // kFND_ReflectionNotRegistered; type must not be null.
  if (gRegistry == nullptr || type->Index() >= kFND_ReflectionCapacity) return false;
  const CacheEntry& e = gRegistry->cache[type->Index()];
  if (!e.present) return false;
  *map = e.map;
  *count = e.count;
  return true;
}

// Takes ownership of map: it is freed here when the type is unknown, and otherwise it replaces and
// frees any earlier table for the type.
bool FND_ReflectionRegistry::CacheMemberTable(const FND_ReflectionType* type, uint32_t* map,
                                              uint32_t count) {
  if (gRegistry == nullptr || !Contains(type)) {
    std::free(map);
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  CacheEntry& e = gRegistry->cache[type->Index()];
  std::free(e.map);
  e = CacheEntry{true, count, map};
  return true;
}

// Needs a registry; resetting version ends the stream, so another WriteObject or ReadObject may
// begin.
void FND_ReflectionRegistry::EndStream() {
  ClearCache(*gRegistry);
  gRegistry->objects.Clear();
  gRegistry->version = kFND_ReflectionNoStream;
}

bool FND_ReflectionRegistry::WriteObject(FND_Stream& stream, const FND_ReflectionType* root,
                                         const void* address, uint32_t mask) {
  if (gRegistry == nullptr || root == nullptr || address == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  // A write started while another stream is active, including from inside a Write, is refused
  // here.
  if (gRegistry->version != kFND_ReflectionNoStream) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
    return false;
  }
  // The version word comes first. version is set only after it was written, so a failed header
  // leaves no stream active.
  if (!stream.WriteU32(kFND_ReflectionVersionCurrent)) return false;
  gRegistry->version = kFND_ReflectionVersionCurrent;
  ClearCache(*gRegistry);
  gRegistry->objects.Clear();
  gRegistry->mask = mask | kFND_SelectStream;
  bool ok = root->Write(stream, address);
  EndStream();
  return ok;
}

bool FND_ReflectionRegistry::ReadObject(FND_Stream& stream, const FND_ReflectionType* root,
                                        void* address, uint32_t mask) {
  if (gRegistry == nullptr || root == nullptr || address == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  if (gRegistry->version != kFND_ReflectionNoStream) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
    return false;
  }
  // With legacy names on, no version word is read and the stream counts as version 0. Otherwise a
  // stream starting with any word but 1 is refused before anything is read into address.
  uint32_t version = kFND_ReflectionVersionLegacy;
  if (!gRegistry->legacyNames) {
    if (!stream.ReadU32(&version)) return false;
    if (version != kFND_ReflectionVersionCurrent) {
      FND_RecordError(PLT_LOC_ERR_UNSUPPORTED_VERSION);
      return false;
    }
  }
  gRegistry->version = version;
  ClearCache(*gRegistry);
  gRegistry->objects.Clear();
  gRegistry->mask = mask | kFND_SelectStream;
  bool ok = root->Read(stream, address);
  EndStream();
  return ok;
}
