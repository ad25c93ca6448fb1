/*
 * Registers with the framework's reflection registry every type that a project file stores for
 * DuxConfig. Each member is named with its type name and byte offset, so the serializer can read
 * and write the record field by field. Fixed texts and byte arrays become raw types of a set size,
 * and texts clear their last unit after a read. Spec blocks and alternatives are compounds reached
 * through owning pointers held in growing arrays. Reading a spec file empties it first and
 * sanitises it afterwards, and a second call of RegisterDuxConfigTypes is refused.
 */
#include "gateway/model/dux_reflection.h"

#include <cstddef>
#include <cstring>

#include "foundation/error.h"
#include "gateway/model/dux_config.h"
#include "gateway/model/spec_file.h"

namespace {

// These are the byte counts RegisterRaw gives the same names below, so a change to the string
// classes stops the build instead of shifting the stored format.
static_assert(sizeof(FND_StaticString<16>) == 32 && sizeof(FND_StaticString<32>) == 64 &&
              sizeof(FND_StaticString<64>) == 128 && sizeof(FND_StaticString<128>) == 256 &&
              sizeof(FND_StaticAsciiString<256>) == 256);
// The stored format takes bool as 1 byte and unsigned int as 4.
static_assert(sizeof(bool) == 1 && sizeof(unsigned int) == 4);

// DuxConfig has virtual operations (as its framework base will), so it is not
// standard layout; GCC and Clang still give offsetof the one meaning a class
// with a single non-virtual base can have, which is what the stored format needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr uint32_t ProjectOffset(size_t offset) { return uint32_t(offset); }
#define DUX_OFFSET(member) ProjectOffset(offsetof(DuxConfig, member))
// Type name, member name as written in the stored format, and byte offset within the owning
// record.
struct ProjectField {
  const char* type;
  const char* name;
  uint32_t offset;
};
// Array elements are listed one by one under names with spaced brackets, each one element size
// past the array's start.
const ProjectField kProjectFields[] = {
    {"FND_StaticString<32>", "myProjectName", DUX_OFFSET(myProjectName)},
    {"FND_StaticString<32>", "myProjectCreator", DUX_OFFSET(myProjectCreator)},
    {"FND_StaticString<128>", "myProjectDescription", DUX_OFFSET(myProjectDescription)},
    {"FND_StaticString<16>", "myProjectVersion", DUX_OFFSET(myProjectVersion)},
    {"ModConfig", "myMod[ 0 ]", DUX_OFFSET(myMod)},
    {"ModConfig", "myMod[ 1 ]", DUX_OFFSET(myMod) + uint32_t(sizeof(ModConfig))},
    {"SpecFile", "mySpecFile[ 0 ]", DUX_OFFSET(mySpecFile)},
    {"SpecFile", "mySpecFile[ 1 ]", DUX_OFFSET(mySpecFile) + uint32_t(sizeof(SpecFile))},
    {"NetworkTypeConfig", "myNwTypeCfg[ 0 ]", DUX_OFFSET(myNwTypeCfg)},
    {"NetworkTypeConfig", "myNwTypeCfg[ 1 ]", DUX_OFFSET(myNwTypeCfg) + uint32_t(sizeof(NetworkTypeConfig))},
    {"unsigned int", "myProductVersion", DUX_OFFSET(myProductVersion)},
    {"unsigned int", "myRebootAfterDisconnect", DUX_OFFSET(myRebootAfterDisconnect)},
    {"unsigned int", "mySerialNumber", DUX_OFFSET(mySerialNumber)},
    {"unsigned int", "myNativeVersion", DUX_OFFSET(myNativeVersion)},
    {"unsigned int", "myJavaVersion", DUX_OFFSET(myJavaVersion)},
};
#undef DUX_OFFSET
#pragma GCC diagnostic pop

#define MOD_FIELD(type, member) {type, #member, uint32_t(offsetof(ModConfig, member))}
// The stored names come from the member names through the macro, so renaming a ModConfig member
// changes the format.
const ProjectField kModFields[] = {
    MOD_FIELD("unsigned int", myBlVersion),
    MOD_FIELD("unsigned int", myControlStatus),
    MOD_FIELD("unsigned char [6]", myEtnMacId),
    MOD_FIELD("unsigned int [5]", myFieldbusSpecific),
    MOD_FIELD("unsigned int", myFieldbusType),
    MOD_FIELD("unsigned int", myFreezeClear),
    MOD_FIELD("unsigned int", myIoDataIn),
    MOD_FIELD("unsigned int", myIoDataOut),
    MOD_FIELD("unsigned int", myMasterConfigMode),
    MOD_FIELD("unsigned int", myMasterLiveList),
    MOD_FIELD("unsigned int", myMasterUcmmTimeout),
    MOD_FIELD("unsigned int", myModuleType),
    MOD_FIELD("unsigned int", myParamDataIn),
    MOD_FIELD("unsigned int", myParamDataOut),
    MOD_FIELD("unsigned int", mySerialNumber),
    MOD_FIELD("unsigned int", mySwVersion),
    MOD_FIELD("bool", myHasMacId),
    MOD_FIELD("bool", myMasterEnabled),
    MOD_FIELD("unsigned int", myCcLinkSystemAreaMode),
    MOD_FIELD("unsigned int", myCcLinkDiagLocation),
    MOD_FIELD("unsigned int", myAsiValidDataList),
    MOD_FIELD("unsigned int", myRealtimeHeader),
};
#undef MOD_FIELD

#define FIELD(record, type, member) {type, #member, uint32_t(offsetof(record, member))}
const ProjectField kAlternativeFields[] = {
    FIELD(SpecblockAlternative, "FND_StaticString<32>", myMailbox),
    FIELD(SpecblockAlternative, "FND_StaticString<32>", myName),
    FIELD(SpecblockAlternative, "unsigned int", myValue),
};
const ProjectField kBlockFields[] = {
    FIELD(Specblock, "FND_GrowingArray<SpecblockAlternative *,16>", myAlts),
    FIELD(Specblock, "unsigned int", myConfigFileOffset),
    FIELD(Specblock, "unsigned int", myDefaultValue),
    FIELD(Specblock, "unsigned int", myMessageCommand),
    FIELD(Specblock, "unsigned int", myMessageInfo),
    FIELD(Specblock, "unsigned int", myMessagePosition),
    FIELD(Specblock, "unsigned int", myMessageSize),
    FIELD(Specblock, "FND_StaticString<32>", myOptionName),
    FIELD(Specblock, "FND_StaticAsciiString<256>", myRange),
};
const ProjectField kSpecFileFields[] = {
    FIELD(SpecFile, "FND_GrowingArray<Specblock *,16>", myBlocks),
};
const ProjectField kNetworkTypeConfigFields[] = {
    FIELD(NetworkTypeConfig, "FND_StaticString<32>", myIoDataName),
    FIELD(NetworkTypeConfig, "FND_StaticString<32>", myParamDataName),
    FIELD(NetworkTypeConfig, "bool", myFixedSize),
    FIELD(NetworkTypeConfig, "bool", myUseControlStatus),
};
#undef FIELD

template <size_t N>
bool AddFields(FND_ReflectionCompoundType* type, const ProjectField (&fields)[N]) {
  // A null type means its creation failed, and the first member that cannot be added stops the
  // rest.
  if (type == nullptr) return false;
  for (const ProjectField& f : fields)
    if (!type->AddMember(f.type, f.name, f.offset)) return false;
  return true;
}

template <size_t N>
bool AddCompound(const char* name, const ProjectField (&fields)[N]) {
  return AddFields(FND_NewReflectionType<FND_ReflectionCompoundType>(name), fields);
}

// A fixed text read from a file may lack its terminator; the last unit is
// cleared so that every later use of the text stays inside its buffer.
class FixedTextReflection final : public FND_ReflectionRawType {
 public:
  FixedTextReflection(const char* name, uint32_t size, uint32_t unit)
      : FND_ReflectionRawType(name, size), myUnit(unit) {}
  bool Read(FND_Stream& stream, void* address) const override {
    if (!FND_ReflectionRawType::Read(stream, address)) return false;
    // Example: a FND_StaticString<32> is 64 bytes with unit 2, so bytes 62 and 63 are zeroed after
    // each read.
    std::memset(static_cast<uint8_t*>(address) + Size() - myUnit, 0, myUnit);
    return true;
  }

 private:
  uint32_t myUnit;
};

// The same name may already stand for the same bytes (the settings use fixed
// strings too); another size under that name would misread files. unit: the
// size of a text unit, 0 for an array that is no text.
bool RegisterRaw(const char* name, uint32_t size, uint32_t unit = 0) {
  FND_ReflectionType* existing;
  {
    // Silenced because a missing type is the expected case, not an error.
    FND_ErrorSilenceScope quiet;
    existing = FND_ReflectionRegistry::Find(name, true);
  }
  if (existing == nullptr) {
    if (unit == 0) return FND_NewReflectionType<FND_ReflectionRawType>(name, size) != nullptr;
    return FND_NewReflectionType<FixedTextReflection>(name, size, unit) != nullptr;
  }
  // A type already registered under the name is reused when its encoded size matches. It then need
  // not be a FixedTextReflection, which is why Sanitise terminates the texts again.
  if (existing->MinimumEncodedSize() == size) return true;
  FND_RecordError(PLT_LOC_ERR_ALREADY_EXISTS, name);
  return false;
}

template <size_t N>
void Terminate(FND_StaticString<N>* s) {
  s->myText[N - 1] = 0;
}

// What a file can hold that the model cannot use: null blocks or alternatives
// (a null pointer is a valid stored value) and texts without a terminator
// (when a type of that name was registered before ours).
void Sanitise(SpecFile* file) {
  auto& blocks = file->myBlocks;
  // Walks backwards so that RemoveAt never shifts an unvisited entry into the current index.
  for (uint32_t i = blocks.Count(); i-- > 0;) {
    if (blocks[i] == nullptr) {
      blocks.RemoveAt(i);
      continue;
    }
    Specblock* b = blocks[i];
    Terminate(&b->myOptionName);
    // The range is an 8-bit text, so only its last byte is cleared.
    b->myRange.myText[sizeof b->myRange.myText - 1] = 0;
    for (uint32_t j = b->myAlts.Count(); j-- > 0;) {
      SpecblockAlternative* alt = b->myAlts[j];
      if (alt == nullptr) {
        b->myAlts.RemoveAt(j);
        continue;
      }
      Terminate(&alt->myName);
      Terminate(&alt->myMailbox);
    }
  }
}

template <typename T>
bool RegisterOwningPointer(const char* pointee) {
  return FND_NewReflectionType<FND_ReflectionPtrToType<T>>(pointee, kFND_PointerOwning) != nullptr;
}

}  // namespace

bool SpecFileReflection::Read(FND_Stream& stream, void* address) const {
  auto* file = static_cast<SpecFile*>(address);
  // Emptied first, so a read never adds to blocks already present.
  file->Empty();
  bool ok = FND_ReflectionCompoundType::Read(stream, address);
  // Sanitised even when the read failed, so a partly read file still holds no null entries or
  // unterminated texts.
  Sanitise(file);
  return ok;
}

bool RegisterDuxConfigTypes(FND_ReflectionCompoundType* projectType) {
  // The project type must already be in the registry, because its members are added here rather
  // than the type being created.
  if (projectType == nullptr || !FND_ReflectionRegistry::Contains(projectType)) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  bool registered;
  {
    FND_ErrorSilenceScope quiet;
    // ModConfig being present marks an earlier registration, so a second call is refused with
    // PLT_LOC_ERR_ALREADY_EXISTS.
    registered = FND_ReflectionRegistry::Find("ModConfig", true) != nullptr;
  }
  if (registered) {
    FND_RecordError(PLT_LOC_ERR_ALREADY_EXISTS, "ModConfig");
    return false;
  }
  // Each type is registered before the compound, pointer or array that names it, and the project
  // members come last. Text types use unit 2, or 1 for the ASCII range. The chain stops at the
  // first failure, and types registered before it stay registered.
  return RegisterRaw("FND_StaticString<16>", 32, 2) && RegisterRaw("FND_StaticString<128>", 256, 2) &&
         RegisterRaw("FND_StaticString<32>", 64, 2) && RegisterRaw("FND_StaticString<64>", 128, 2) &&
         RegisterRaw("FND_StaticAsciiString<256>", 256, 1) && RegisterRaw("unsigned char [6]", 6) &&
         RegisterRaw("unsigned int [5]", 20) && RegisterRaw("unsigned char [16]", 16) &&
         AddCompound("ModConfig", kModFields) && AddCompound("SpecblockAlternative", kAlternativeFields) &&
         RegisterOwningPointer<SpecblockAlternative>("SpecblockAlternative") &&
         FND_NewReflectionType<FND_ReflectionGrowingArrayType<SpecblockAlternative*, 16>>("SpecblockAlternative *") &&
         AddCompound("Specblock", kBlockFields) && RegisterOwningPointer<Specblock>("Specblock") &&
         FND_NewReflectionType<FND_ReflectionGrowingArrayType<Specblock*, 16>>("Specblock *") &&
         AddFields(FND_NewReflectionType<SpecFileReflection>(), kSpecFileFields) &&
         AddCompound("NetworkTypeConfig", kNetworkTypeConfigFields) && RegisterOwningPointer<SpecFile>("SpecFile") &&
         RegisterOwningPointer<NetworkTypeConfig>("NetworkTypeConfig") && AddFields(projectType, kProjectFields);
}
