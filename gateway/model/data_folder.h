#pragma once
// The tool's data folder: "Dux" beside the program, holding "type.txt" and the
// spec files in "mailbox". Folders are UTF-8 text, as the program folder is.
#include <cstddef>

// The program folder followed by "Dux" (the program folder ends in its
// separator). PLT_LOC_ERR_PATH_TOO_COMPLEX when it would exceed 510 characters.
bool DuxDataFolder(char* out, size_t capacity);

// Formats an 8-bit (UTF-8) path and widens it into out (kPLT_PathSize units).
// Longer than 510 characters: PLT_LOC_ERR_PATH_TOO_COMPLEX; text that is not
// UTF-8: PLT_LOC_ERR_FAILED_TO_CONVERT_TEXT.
bool DataFolderPath(char16_t* out, const char* format, ...);

// True when dataFolder names an existing folder; otherwise PLT_LOC_ERR_NOT_FOUND
// with the folder as detail (or the error of a path that cannot be formed).
bool DataFolderPresent(const char* dataFolder);
