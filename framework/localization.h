#pragma once
// Language files ("*.loc" in the "Languages" folder beside the program): the
// list of languages, loading them into the text table (English first, the
// chosen language on top), and the callbacks that follow a language change.
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kPLT_DefaultLanguage = 1033;
inline constexpr uint32_t kPLT_LanguageNameSize = 64;
inline constexpr uint32_t kPLT_LocLineSize = 4096;  // 4095 characters per line

struct PLT_Language {
  uint32_t myLcid;
  char16_t myName[kPLT_LanguageNameSize];
  uint32_t myFileCount;
  char16_t** myFiles;  // full paths, sorted byte-wise
};

// Lists folder (null: "Languages" beside the program) and loads the default
// language. False when the folder cannot be listed.
bool PLT_LocBuildLanguageList(const char16_t* folder = nullptr);
uint32_t PLT_LocLanguageCount();
const PLT_Language* PLT_LocLanguageAt(uint32_t index);
// The language selected last (the default one after building the list).
uint32_t PLT_LocCurrentLanguage();

// Adds every line of one file to the table; false (and none of its entries
// kept) when a line has no tab or a bad marker, or the file cannot be read.
bool PLT_LocLoadFile(const char16_t* path);
// The same for a file image already in memory, entered under name.
bool PLT_LocLoadMemory(const void* bytes, size_t size, const char16_t* name);
// Removes the entries of a loaded file; PLT_LOC_ERR_LOC_TABLE_ISNT_LOADED if not.
bool PLT_LocUnloadFile(const char16_t* path);

// The exact LCID, else the first language with the same primary language, else
// the default; reloads the table, refreshes live texts and runs the callbacks.
// Returns the LCID of the language actually chosen.
uint32_t PLT_LocSelectLanguage(uint32_t lcid);

using PLT_LanguageCallback = void (*)(uint32_t lcid, void* userData);
bool PLT_LocAddLanguageCallback(PLT_LanguageCallback callback, void* userData);
void PLT_LocRemoveLanguageCallback(PLT_LanguageCallback callback, void* userData);

// Frees the language list and the text table (framework stop).
void PLT_LocFree();
