#pragma once
// Reflection types: run-time descriptions of the persistent records, the one
// process-wide registry that owns them, and the reflection stream that stores a
// record by member name (FND_ReflectionRegistry::WriteObject / ReadObject).
//
// Registering a record (constructing a type registers it; the registry owns it
// from then on and deletes it at Destroy):
//   auto* t = FND_NewReflectionType<FND_ReflectionCompoundType>("Block");
//   if (!t || !t->AddMember("int", "mySize", offsetof(Block, mySize))) fail;
//   if (!FND_NewReflectionType<FND_ReflectionPtrToType<Block>>("Block", kFND_PointerOwning)) fail;
//   if (!FND_NewReflectionType<FND_ReflectionGrowingArrayType<Block*, 16>>("Block *")) fail;
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/error.h"
#include "foundation/growing_array.h"

class FND_Stream;
class FND_ReflectionType;

// Selection mask bits: a member takes part in an operation only when its flags
// share a bit with the operation's mask.
inline constexpr uint32_t kFND_SelectStream = 0x01;       // added by every Read and Write
inline constexpr uint32_t kFND_SelectVisit = 0x02;        // added by every Visit
inline constexpr uint32_t kFND_SelectUndo = 0x10;         // in-memory undo snapshots
inline constexpr uint32_t kFND_SelectFile = 0x20;         // settings and project files
inline constexpr uint32_t kFND_SelectFingerprint = 0x40;  // change-detection fingerprint
inline constexpr uint32_t kFND_SelectAll = 0xFFFFFFFFu;

inline constexpr uint32_t kFND_ReflectionCapacity = 256;
inline constexpr uint32_t kFND_ReflectionObjectStep = 4096;
inline constexpr uint32_t kFND_ReflectionNotRegistered = 0xFFFFFFFFu;

// Stream format versions; kFND_ReflectionNoStream while no stream is active.
inline constexpr uint32_t kFND_ReflectionVersionLegacy = 0;
inline constexpr uint32_t kFND_ReflectionVersionCurrent = 1;
inline constexpr uint32_t kFND_ReflectionNoStream = 0xFFFFFFFFu;

// Pointer tags; a tag of 0 or more names an entry of the object table.
inline constexpr int32_t kFND_PointerTagNull = -1;
inline constexpr int32_t kFND_PointerTagNew = -2;

// Receives the leaf data of a visit; answers false to stop the walk.
class FND_ReflectionVisitor {
 public:
  virtual bool OnData(const void* data, uint32_t size, const FND_ReflectionType* type) = 0;

 protected:
  ~FND_ReflectionVisitor() = default;
};

template <typename F>
class FND_ReflectionFunctionVisitor final : public FND_ReflectionVisitor {
 public:
  explicit FND_ReflectionFunctionVisitor(F& f) : myFunction(f) {}
  bool OnData(const void* data, uint32_t size, const FND_ReflectionType* type) override {
    return myFunction(data, size, type);
  }

 private:
  F& myFunction;
};

class FND_ReflectionType {
 public:
  // Normalises and copies the name and registers the type (see IsRegistered).
  explicit FND_ReflectionType(const char* name);
  // Only the registry deletes a registered type; delete yourself only a type
  // that stayed outside (FND_NewReflectionType does that).
  virtual ~FND_ReflectionType();
  FND_ReflectionType(const FND_ReflectionType&) = delete;
  FND_ReflectionType& operator=(const FND_ReflectionType&) = delete;

  // Called for a new pointee only when CanCreate(); the base records
  // PLT_LOC_ERR_INTERNAL and returns null.
  virtual void* CreateInstance(FND_Stream& stream) const;
  virtual bool Visit(const void* address, FND_ReflectionVisitor& visitor) const = 0;
  virtual bool Read(FND_Stream& stream, void* address) const = 0;
  virtual bool Write(FND_Stream& stream, const void* address) const = 0;

  // The fewest bytes one value can take in a stream; counts that need more
  // than the stream still holds are refused before anything is allocated.
  virtual uint32_t MinimumEncodedSize() const { return 1; }
  // True when the value refers to objects that a read may have created. A
  // growing array keeps such an element even when reading it failed, so that
  // the record's owner frees those objects.
  virtual bool HoldsObjects(const void* address) const;
  // True when a value of the type can refer to objects a read creates (a
  // pointer, or something that contains one): such a value must not be read
  // twice over, which would lose the objects of the first read.
  virtual bool CanHoldObjects() const { return false; }

  const char* Name() const { return myName != nullptr ? myName : ""; }
  uint32_t Index() const { return myIndex; }
  bool CanCreate() const { return myCanCreate != 0; }
  // False for a type the registry refused (full, a missing type, no memory);
  // the registering code must then stop.
  bool IsRegistered() const;

 protected:
  friend class FND_ReflectionRegistry;
  // For kinds whose name or validity depends on a look-up: they call Register.
  FND_ReflectionType() = default;
  bool Register(const char* name);

  char* myName = nullptr;
  uint32_t myIndex = kFND_ReflectionNotRegistered;
  uint32_t myCanCreate = 0;
};

// Constructs a type; one that stayed outside the registry is deleted again and
// null returned (its error is recorded).
template <typename Type, typename... Args>
Type* FND_NewReflectionType(Args&&... args) {
  Type* type = new (std::nothrow) Type(std::forward<Args>(args)...);
  if (type == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  if (!type->IsRegistered()) {
    delete type;
    return nullptr;
  }
  return type;
}

// Primitives, fixed-size strings and fixed arrays: exactly size bytes.
class FND_ReflectionRawType : public FND_ReflectionType {
 public:
  FND_ReflectionRawType(const char* name, uint32_t size) : FND_ReflectionType(name), mySize(size) {}
  bool Visit(const void* address, FND_ReflectionVisitor& visitor) const override;
  bool Read(FND_Stream& stream, void* address) const override;
  bool Write(FND_Stream& stream, const void* address) const override;
  uint32_t MinimumEncodedSize() const override { return mySize > 0 ? mySize : 1; }
  uint32_t Size() const { return mySize; }

 private:
  uint32_t mySize;
};

// "bool": one byte. Any byte but 0 reads as true, so a file cannot put another
// value into a bool (which would be undefined behaviour to use).
class FND_ReflectionBoolType : public FND_ReflectionRawType {
 public:
  FND_ReflectionBoolType() : FND_ReflectionRawType("bool", 1) {}
  bool Read(FND_Stream& stream, void* address) const override;
};

// "FND_String": an FND_String.
class FND_ReflectionStringType : public FND_ReflectionType {
 public:
  FND_ReflectionStringType() : FND_ReflectionType("FND_String") {}
  bool Visit(const void* address, FND_ReflectionVisitor& visitor) const override;
  bool Read(FND_Stream& stream, void* address) const override;
  bool Write(FND_Stream& stream, const void* address) const override;
};

// "FND_AsciiString": an FND_AsciiString.
class FND_ReflectionAsciiStringType : public FND_ReflectionType {
 public:
  FND_ReflectionAsciiStringType() : FND_ReflectionType("FND_AsciiString") {}
  bool Visit(const void* address, FND_ReflectionVisitor& visitor) const override;
  bool Read(FND_Stream& stream, void* address) const override;
  bool Write(FND_Stream& stream, const void* address) const override;
};

struct FND_ReflectionMember {
  char* myName;                // as written in the structure: "myMod[ 0 ]"
  FND_ReflectionType* myType;  // a registered type
  uint32_t myOffset;
  uint32_t myFlags;  // selection flags
};

// A structure with named members at fixed offsets.
class FND_ReflectionCompoundType : public FND_ReflectionType {
 public:
  explicit FND_ReflectionCompoundType(const char* name) : FND_ReflectionType(name) {}
  ~FND_ReflectionCompoundType() override;

  // Fails with PLT_LOC_ERR_TYPE_NOT_RECOGNIZED_FOR_REFLECTION when the member
  // type is not registered.
  bool AddMember(const char* typeName, const char* memberName, uint32_t offset,
                 uint32_t flags = kFND_SelectAll);
  uint32_t MemberCount() const { return myMemberCount; }
  const FND_ReflectionMember& Member(uint32_t i) const { return myMembers[i]; }

  bool Visit(const void* address, FND_ReflectionVisitor& visitor) const override;
  bool Read(FND_Stream& stream, void* address) const override;
  bool Write(FND_Stream& stream, const void* address) const override;
  bool HoldsObjects(const void* address) const override;
  bool CanHoldObjects() const override;

 private:
  bool IsActive(uint32_t member) const;
  // Whether a member named again in a stream is read again (see ReadMemberTable).
  bool ReadsAgain(uint32_t member) const { return !myMembers[member].myType->CanHoldObjects(); }
  bool ReadMemberTable(FND_Stream& stream, uint32_t** map, uint32_t* count) const;
  bool ReadCurrent(FND_Stream& stream, void* address) const;
  bool ReadLegacy(FND_Stream& stream, void* address) const;

  FND_ReflectionMember* myMembers = nullptr;
  uint32_t myMemberCount = 0;
};

enum FND_ReflectionPointerFlags : uint32_t {
  kFND_PointerShared = 0x00,     // may be a back-reference to an object held elsewhere
  kFND_PointerOwning = 0x01,     // the holder deletes the pointee: never a back-reference
  kFND_PointerUntracked = 0x02,  // never uses the object table
};

// The pointer kinds without their pointee's C++ type; registered as the
// pointee's name followed by " *".
//
// Who frees: a read stores each object it creates in its pointer before
// reading the object's contents, so whatever happens every created object is
// reachable from the record, and the record's owner deletes it as it deletes
// the others. A read never deletes what a pointer held before: records are
// read into reset (empty) records. An owning pointer never takes a
// back-reference, so no object is reached through two owning pointers.
class FND_ReflectionPointerType : public FND_ReflectionType {
 public:
  bool Visit(const void* address, FND_ReflectionVisitor& visitor) const override;
  bool Read(FND_Stream& stream, void* address) const override;
  bool Write(FND_Stream& stream, const void* address) const override;
  uint32_t MinimumEncodedSize() const override { return 4; }
  bool HoldsObjects(const void* address) const override;
  bool CanHoldObjects() const override { return true; }

  FND_ReflectionType* Pointee() const { return myPointee; }
  bool IsOwning() const { return myOwning != 0; }
  bool IsUntracked() const { return myUntracked != 0; }

 protected:
  FND_ReflectionPointerType(const char* pointeeName, uint32_t flags);
  // A default-initialised pointee for tag -2 when the pointee type cannot create.
  virtual void* NewPointee() const = 0;

 private:
  FND_ReflectionType* myPointee = nullptr;
  uint8_t myUntracked = 0;
  uint8_t myOwning = 0;
};

template <typename T>
class FND_ReflectionPtrToType final : public FND_ReflectionPointerType {
 public:
  explicit FND_ReflectionPtrToType(const char* pointeeName, uint32_t flags = kFND_PointerShared)
      : FND_ReflectionPointerType(pointeeName, flags) {}

 protected:
  void* NewPointee() const override {
    T* pointee = new (std::nothrow) T();
    if (pointee == nullptr) FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return pointee;
  }
};

// The growing-array kind without its element's C++ type.
class FND_ReflectionArrayType : public FND_ReflectionType {
 public:
  bool Visit(const void* address, FND_ReflectionVisitor& visitor) const override;
  bool Read(FND_Stream& stream, void* address) const override;
  bool Write(FND_Stream& stream, const void* address) const override;
  uint32_t MinimumEncodedSize() const override { return 4; }
  bool CanHoldObjects() const override { return myElement != nullptr && myElement->CanHoldObjects(); }

  FND_ReflectionType* Element() const { return myElement; }
  uint32_t Count(const void* array) const { return ArrayCount(array); }
  const void* ItemAt(const void* array, uint32_t index) const {
    return static_cast<const unsigned char*>(ArrayItems(array)) + size_t(index) * myElementSize;
  }

 protected:
  // Registered as "FND_GrowingArray<%hs,%d>" over the element's name and step.
  FND_ReflectionArrayType(const char* elementName, uint32_t step, size_t elementSize);
  virtual uint32_t ArrayCount(const void* array) const = 0;
  virtual const void* ArrayItems(const void* array) const = 0;
  virtual bool ArrayResize(void* array, uint32_t count) const = 0;

 private:
  FND_ReflectionType* myElement = nullptr;
  size_t myElementSize = 0;
};

template <typename T, uint32_t N>
class FND_ReflectionGrowingArrayType final : public FND_ReflectionArrayType {
 public:
  explicit FND_ReflectionGrowingArrayType(const char* elementName)
      : FND_ReflectionArrayType(elementName, N, sizeof(T)) {}

 protected:
  uint32_t ArrayCount(const void* array) const override {
    return static_cast<const FND_GrowingArray<T, N>*>(array)->Count();
  }
  const void* ArrayItems(const void* array) const override {
    return static_cast<const FND_GrowingArray<T, N>*>(array)->Items();
  }
  bool ArrayResize(void* array, uint32_t count) const override {
    return static_cast<FND_GrowingArray<T, N>*>(array)->Resize(count);
  }
};

// The process-wide registry and the state of the one active reflection stream.
class FND_ReflectionRegistry {
 public:
  // Registers the primitive and library types; a second Create records
  // PLT_LOC_ERR_INTERNAL.
  static bool Create();
  // Deletes every registered type.
  static void Destroy();
  static bool IsCreated();

  // Normalises name and returns the first type registered under it. Not found:
  // optional records PLT_LOC_ERR_NOT_FOUND without trace, otherwise
  // PLT_LOC_ERR_TYPE_NOT_RECOGNIZED_FOR_REFLECTION with the name.
  static FND_ReflectionType* Find(const char* name, bool optional = false);
  static uint32_t TypeCount();
  static FND_ReflectionType* TypeAt(uint32_t index);
  static bool Contains(const FND_ReflectionType* type);

  // Visits with mask | kFND_SelectVisit.
  static bool Visit(const FND_ReflectionType* type, const void* address, uint32_t mask,
                    FND_ReflectionVisitor& visitor);
  template <typename F>
  static bool VisitWith(const FND_ReflectionType* type, const void* address, uint32_t mask, F&& f) {
    FND_ReflectionFunctionVisitor<std::remove_reference_t<F>> visitor(f);
    return Visit(type, address, mask, visitor);
  }
  // Adler-32 from 1 over the bytes of every visited leaf, in visit order.
  static uint32_t Fingerprint(const FND_ReflectionType* type, const void* address, uint32_t mask);

  // One top-level reflection stream each, with mask | kFND_SelectStream; only
  // one may be active (another one inside records PLT_LOC_ERR_ILLEGAL_REENTRY).
  static bool WriteObject(FND_Stream& stream, const FND_ReflectionType* root, const void* address,
                          uint32_t mask);
  static bool ReadObject(FND_Stream& stream, const FND_ReflectionType* root, void* address,
                         uint32_t mask);

  // Set by the reader of an old container: ReadObject then reads no version
  // word and the legacy form. The caller clears it again.
  static void SetLegacyNames(bool legacy);
  static bool LegacyNames();
  static uint32_t StreamVersion();
  static uint32_t CurrentMask();

  // The objects of the active stream, for tracked pointers; each entry keeps
  // the pointee type it was written or read as.
  static int32_t FindObject(const void* object, const FND_ReflectionType* type);
  static bool AppendObject(void* object, const FND_ReflectionType* type);
  static uint32_t ObjectCount();
  static void* ObjectAt(uint32_t index, const FND_ReflectionType** type);

 private:
  friend class FND_ReflectionType;
  friend class FND_ReflectionCompoundType;

  static bool Add(FND_ReflectionType* type);
  // The member-table cache of the active stream, one entry per type index: a
  // writer's active members or a reader's mapping of the stream's table.
  static bool CachedMemberTable(const FND_ReflectionType* type, const uint32_t** map,
                                uint32_t* count);
  static bool CacheMemberTable(const FND_ReflectionType* type, uint32_t* map, uint32_t count);
  static void EndStream();
};
