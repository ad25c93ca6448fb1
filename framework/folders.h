#pragma once
// The folders the tool works in. Paths are at most 511 characters.
#include <cstddef>

enum PLT_FolderIndex : int {
  kPLT_FolderDesktop = 0,
  kPLT_FolderCommonData = 1,     // "default.lng", the temporary folder
  kPLT_FolderLocalData = 2,      // "settings.dat"
  kPLT_FolderCommonDocuments = 3,
  kPLT_FolderDocuments = 4,      // projects, the communication log
};

inline constexpr size_t kPLT_PathSize = 512;
inline constexpr size_t kPLT_MaxPathLength = 510;
// The tool's own folder below a special folder.
inline constexpr const char* kPLT_ToolFolder = "Zel\\brovexcfg";

// <special folder>\Zel\brovexcfg[\relative with "/" turned into "\"]. Falls back
// to the program-relative path when the special folder is unknown. Longer than
// 510 characters: PLT_LOC_ERR_PATH_TOO_COMPLEX, empty result, false.
bool PLT_ToolPath(int index, const char16_t* relative, char16_t* out);
// Index 0: the program folder and the relative name; 1..4: the special folder,
// "\" and the name; the program folder when the special folder is unknown;
// 5 and above: PLT_LOC_ERR_INTERNAL.
bool PLT_SpecialPath(int index, const char* relative, char* out);
// "/" become "\"; absolute names stay as they are; others go below the program folder.
bool PLT_ProgramRelativePath(const char16_t* name, char16_t* out);
// Creates <special folder>\Zel\brovexcfg one level at a time.
bool PLT_EnsureToolFolder(int index);
// <common data>\Zel\brovexcfg\Temp\<process>: created when missing. Each process
// has its own, so instances that empty it never delete each other's files.
bool PLT_TemporaryFolder(char* out);

// Cuts path before its last "\" or "/" (empty when it has none).
void PLT_CutToFolder(char16_t* path);
// Where a file dialog starts: remembered while it still is a folder; otherwise
// the tool's folder in the user's documents (a remembered folder that is gone
// is recorded silently as PLT_LOC_ERR_NOT_FOUND).
void PLT_DialogStartFolder(const char16_t* remembered, char16_t* out);

// Deletes a folder with everything in it; false when something stays.
bool PLT_DeleteFolderTree(const char16_t* folder);

// The special folder behind an index, UTF-8; false when unknown. Tests may
// replace it (null restores the system's).
using PLT_SpecialFolderSource = bool (*)(int index, char* out, size_t capacity);
void PLT_SetSpecialFolderSourceForTesting(PLT_SpecialFolderSource source);
