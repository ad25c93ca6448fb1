#pragma once
// Reflection registration of the project record.
#include "foundation/reflection.h"

// Registers the project record types into the registry and adds the project
// fields to projectType, the compound "PLT_Config" that the framework registered
// (the application's RegisterProjectTypes calls this once at start-up). In
// order, stopping at the first failure: "FND_StaticString<16>", "<128>", "<32>",
// "<64>", "FND_StaticAsciiString<256>", "unsigned char [6]", "unsigned int [5]",
// "unsigned char [16]" (each reused when a raw type of that name and size is
// already registered), "ModConfig", "SpecblockAlternative" and its owning
// pointer and growing array, "Specblock" with the same, "SpecFile" (read by
// SpecFileReflection), "NetworkTypeConfig", the owning pointers "SpecFile *" and
// "NetworkTypeConfig *"; then the fields of PLT_Config from myProjectName to
// myJavaVersion. A second call records PLT_LOC_ERR_ALREADY_EXISTS.
bool RegisterDuxConfigTypes(FND_ReflectionCompoundType* projectType);

// The reflection type of SpecFile: reading first frees the blocks the file
// holds, so reading a project replaces its spec files instead of adding to them;
// afterwards null blocks and alternatives are dropped and texts terminated.
// (The fixed-text types registered here terminate what they read as well.)
class SpecFileReflection final : public FND_ReflectionCompoundType {
 public:
  SpecFileReflection() : FND_ReflectionCompoundType("SpecFile") {}
  bool Read(FND_Stream& stream, void* address) const override;
};
