/*
 * Builds the data folder name beside the program and turns UTF-8 folder paths into the UTF-16
 * paths the OS calls take. Each failure records an error, leaves an empty output and returns
 * false.
 */
#include "gateway/model/data_folder.h"

#include <cstdarg>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/os/os.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/folders.h"

bool DuxDataFolder(char* out, size_t capacity) {
  // A null buffer of size 0 only measures the length, so nothing is written until the text is
  // known to fit both limits.
  int length = FND_Format(static_cast<char*>(nullptr), 0, "%sDux", PLT_ProgramFolder());
  if (length < 0 || size_t(length) > kPLT_MaxPathLength || size_t(length) >= capacity) {
    if (capacity > 0) out[0] = 0;
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  FND_Format(out, capacity, "%sDux", PLT_ProgramFolder());
  return true;
}

bool DataFolderPath(char16_t* out, const char* format, ...) {
  out[0] = 0;
  // UTF-8 needs at most three bytes per UTF-16 unit, so four bytes per unit is enough for any path
  // that out can hold.
  char narrow[kPLT_PathSize * 4];
  va_list args;
  va_start(args, format);
  int length = FND_VFormat(narrow, sizeof narrow, format, args);
  va_end(args);
  if (length < 0 || size_t(length) >= sizeof narrow) {
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  long units = FND_Utf8ToUtf16(out, kPLT_PathSize, narrow);
  if (units < 0) {
    out[0] = 0;
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_CONVERT_TEXT);
    return false;
  }
  if (size_t(units) > kPLT_MaxPathLength) {
    out[0] = 0;
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  return true;
}

bool DataFolderPresent(const char* dataFolder) {
  char16_t wide[kPLT_PathSize];
  if (!DataFolderPath(wide, "%s", dataFolder != nullptr ? dataFolder : "")) return false;
  bool isFolder = false;
  // An empty path, as from a null dataFolder, is never looked up, and a file of that name also
  // counts as not found.
  if (wide[0] != 0 && FND_OsPathExists(wide, &isFolder) && isFolder) return true;
  FND_RecordError(PLT_LOC_ERR_NOT_FOUND, wide);
  return false;
}
