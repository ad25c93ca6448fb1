/*
 * Keeps the list of installed languages and loads their files into the shared text table. Building
 * the list scans a folder, reads the LANGUAGE_NAME and LCID header lines of each "*.loc" file, and
 * groups files by LCID into heap-owned PLT_Language records in gLanguages. Selecting a language
 * clears the table and loads the default language's files, then the chosen ones on top. It then
 * refreshes live texts and calls the registered callbacks. gCurrent holds the result until the
 * list is rebuilt or PLT_LocFree resets it.
 */
#include "localization.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app_registry.h"
#include "folders.h"
#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/growing_array.h"
#include "foundation/loc_table.h"
#include "foundation/os/os.h"
#include "foundation/text.h"
#include "foundation/text_file.h"

namespace {

struct Callback {
  PLT_LanguageCallback function;
  void* userData;
};

// Owns every PLT_Language and its path strings, which are released only through FreeLanguage.
FND_GrowingArray<PLT_Language*, 16> gLanguages;
FND_GrowingArray<Callback, 16> gCallbacks;
uint32_t gCurrent = kPLT_DefaultLanguage;

char16_t* Duplicate(const char16_t* text) {
  size_t length = FND_TextLength(text);
  auto* copy = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (copy != nullptr) std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
  return copy;
}

void FreeLanguage(PLT_Language* language) {
  for (uint32_t i = 0; i < language->myFileCount; ++i) std::free(language->myFiles[i]);
  std::free(language->myFiles);
  std::free(language);
}

// Space and every control character, tab included, count as blank.
bool IsBlank(char16_t c) { return c <= 32; }

// Splits "KEY<tab>TEXT". The key is ASCII up to the first white space.
// Returns false for a line without a tab; an empty key leaves key empty.
bool SplitLine(char16_t* line, char* key, size_t keyCapacity, const char16_t** text) {
  char16_t* tab = line;
  while (*tab != 0 && *tab != u'\t') ++tab;
  if (*tab != u'\t') return false;
  size_t k = 0;
  // The key stops at the first blank or when the buffer is full, so "KEY X\tText" gives key "KEY"
  // and text "Text". Each character is cast to char.
  for (const char16_t* p = line; p < tab && !IsBlank(*p) && k + 1 < keyCapacity; ++p) key[k++] = char(*p);
  key[k] = 0;
  *text = tab + 1;
  return true;
}

// Reads header values of one file; false when the file ends, or has a line
// without a tab, before both were seen.
bool ReadHeader(const char16_t* path, uint32_t* lcid, char16_t* name) {
  FND_TextFile file;
  if (!file.Open(path, kFND_TextEncodingDetect, kFND_TextFileRead)) return false;
  bool haveName = false, haveLcid = false;
  char16_t line[kPLT_LocLineSize];
  // Stops as soon as both values are seen, so the rest of the file is not read here.
  while (!(haveName && haveLcid) && !file.AtEnd()) {
    if (file.ReadLine(line, kPLT_LocLineSize, kFND_ReadLineLanguageFile) == 0) break;
    char key[128];
    const char16_t* text;
    if (!SplitLine(line, key, sizeof key, &text)) break;
    if (std::strcmp(key, "LANGUAGE_NAME") == 0) {
      FND_TextCopy(name, kPLT_LanguageNameSize, text);
      haveName = true;
    } else if (std::strcmp(key, "LCID") == 0) {
      char digits[32];
      size_t n = 0;
      // The text is narrowed for strtoul, which stops at the first non-digit: "1031x" gives 1031,
      // and no digits gives 0.
      for (const char16_t* p = text; *p != 0 && n + 1 < sizeof digits; ++p) digits[n++] = char(*p);
      digits[n] = 0;
      *lcid = uint32_t(std::strtoul(digits, nullptr, 10));
      haveLcid = true;
    }
  }
  if (!(haveName && haveLcid)) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND, path);
    return false;
  }
  return true;
}

bool AddFile(PLT_Language* language, const char16_t* path) {
  char16_t* copy = Duplicate(path);
  auto** files = static_cast<char16_t**>(std::realloc(language->myFiles, (language->myFileCount + 1) * sizeof(char16_t*)));
  if (copy == nullptr || files == nullptr) {
    std::free(copy);
    if (files != nullptr) language->myFiles = files;
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  language->myFiles = files;
  uint32_t at = language->myFileCount;
  // Insertion keeps myFiles ordered by FND_TextCompare, so a language's files load in the same
  // order however the folder lists them.
  while (at > 0 && FND_TextCompare(files[at - 1], copy) > 0) {
    files[at] = files[at - 1];
    --at;
  }
  files[at] = copy;
  ++language->myFileCount;
  return true;
}

struct ListContext {
  const char16_t* folder;
};

bool EndsWithLoc(const char16_t* name) {
  size_t n = FND_TextLength(name);
  // The name must be longer than four characters, so ".loc" alone is rejected. The extension's
  // case does not matter.
  return n > 4 && FND_TextCompareNoCase(name + n - 4, u".loc") == 0;
}

void VisitLanguageFile(const char16_t* name, bool isFolder, void* context) {
  if (isFolder || !EndsWithLoc(name)) return;
  auto* list = static_cast<ListContext*>(context);
  char16_t path[kPLT_PathSize * 2];
  if (!FND_FormatBounded(path, std::size(path), u"%ls\\%ls", list->folder, name)) return;
  uint32_t lcid = 0;
  char16_t languageName[kPLT_LanguageNameSize] = {};
  if (!ReadHeader(path, &lcid, languageName)) return;
  // Files with the same LCID join one language, and the name from the first file read is kept.
  for (PLT_Language* language : gLanguages) {
    if (language->myLcid == lcid) {
      AddFile(language, path);
      return;
    }
  }
  auto* language = static_cast<PLT_Language*>(std::calloc(1, sizeof(PLT_Language)));
  if (language == nullptr || !gLanguages.Append(language)) {
    std::free(language);
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return;
  }
  language->myLcid = lcid;
  FND_TextCopy(language->myName, kPLT_LanguageNameSize, languageName);
  AddFile(language, path);
}

const PLT_Language* Find(uint32_t lcid) {
  for (const PLT_Language* language : gLanguages)
    if (language->myLcid == lcid) return language;
  return nullptr;
}

void LoadLanguage(const PLT_Language* language) {
  for (uint32_t i = 0; language != nullptr && i < language->myFileCount; ++i) PLT_LocLoadFile(language->myFiles[i]);
}

}  // namespace

namespace {

// Takes every line of an opened language file; a broken file contributes nothing.
bool LoadLines(FND_TextFile& file, const char16_t* path) {
  char16_t line[kPLT_LocLineSize];
  bool ok = true;
  while (!file.AtEnd() && file.ReadLine(line, kPLT_LocLineSize, kFND_ReadLineLanguageFile) > 0) {
    char key[kPLT_LocLineSize];
    const char16_t* text;
    if (!SplitLine(line, key, sizeof key, &text)) {
      FND_RecordError(PLT_LOC_ERR_NOT_FOUND, path);
      ok = false;
      break;
    }
    // Lines whose text before the tab is empty or starts with a blank are skipped.
    if (key[0] == 0) continue;
    if (!FND_LocAddEntry(key, text, path)) {
      ok = false;
      break;
    }
  }
  // On failure, the entries this file already added are removed. The silence scope keeps the
  // recorded error as the one that stopped the load.
  if (!ok && FND_LocFileCount() > 0) {
    // Keep the file's own error, not the clean-up's.
    FND_ErrorSilenceScope silence;
    FND_LocRemoveFile(path);
  }
  return ok;
}

}  // namespace

bool PLT_LocLoadFile(const char16_t* path) {
  FND_TextFile file;
  if (!file.Open(path, kFND_TextEncodingDetect, kFND_TextFileRead)) return false;
  return LoadLines(file, path);
}

bool PLT_LocLoadMemory(const void* bytes, size_t size, const char16_t* name) {
  FND_TextFile file;
  if (!file.OpenMemory(bytes, size, kFND_TextEncodingDetect)) return false;
  return LoadLines(file, name);
}

bool PLT_LocUnloadFile(const char16_t* path) { return FND_LocRemoveFile(path); }

bool PLT_LocBuildLanguageList(const char16_t* folder) {
  // The old list is freed first, so pointers from PLT_LocLanguageAt are invalid after a rebuild.
  for (PLT_Language* language : gLanguages) FreeLanguage(language);
  gLanguages.Clear();
  char16_t defaultFolder[kPLT_PathSize];
  if (folder == nullptr) {
    if (!PLT_ProgramRelativePath(u"Languages", defaultFolder)) return false;
    folder = defaultFolder;
  }
  ListContext context{folder};
  // If listing fails, the list stays empty but the text table and gCurrent are left as they were.
  if (!FND_OsListFolder(folder, VisitLanguageFile, &context)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, folder);
    return false;
  }
  FND_LocClear();
  LoadLanguage(Find(kPLT_DefaultLanguage));
  gCurrent = kPLT_DefaultLanguage;
  FND_LocRefreshLiveTexts();
  return true;
}

uint32_t PLT_LocLanguageCount() { return gLanguages.Count(); }
const PLT_Language* PLT_LocLanguageAt(uint32_t index) {
  return index < gLanguages.Count() ? gLanguages[index] : nullptr;
}
uint32_t PLT_LocCurrentLanguage() { return gCurrent; }

uint32_t PLT_LocSelectLanguage(uint32_t lcid) {
  const PLT_Language* chosen = Find(lcid);
  for (uint32_t i = 0; chosen == nullptr && i < gLanguages.Count(); ++i)
    if ((gLanguages[i]->myLcid & 0x3FF) == (lcid & 0x3FF)) chosen = gLanguages[i];
  const PLT_Language* fallback = Find(kPLT_DefaultLanguage);
  if (chosen == nullptr) chosen = fallback;

  FND_LocClear();
  // The default is loaded first so keys missing from the chosen language keep their default texts.
  // The default is not loaded twice.
  LoadLanguage(fallback);
  if (chosen != fallback) LoadLanguage(chosen);
  // With no match and no default language installed, gCurrent reports the default LCID while the
  // table stays empty.
  gCurrent = chosen != nullptr ? chosen->myLcid : kPLT_DefaultLanguage;
  FND_LocRefreshLiveTexts();
  // Callbacks receive the LCID that was asked for, which can differ from the returned one.
  for (uint32_t i = 0; i < gCallbacks.Count(); ++i) gCallbacks[i].function(lcid, gCallbacks[i].userData);
  return gCurrent;
}

bool PLT_LocAddLanguageCallback(PLT_LanguageCallback callback, void* userData) {
  return gCallbacks.Append(Callback{callback, userData});
}

void PLT_LocRemoveLanguageCallback(PLT_LanguageCallback callback, void* userData) {
  for (uint32_t i = 0; i < gCallbacks.Count(); ++i) {
    if (gCallbacks[i].function == callback && gCallbacks[i].userData == userData) {
      // Only the first registration with the same function and user data is removed.
      gCallbacks.RemoveAt(i);
      return;
    }
  }
}

void PLT_LocFree() {
  for (PLT_Language* language : gLanguages) FreeLanguage(language);
  gLanguages.Clear();
  gCallbacks.Clear();
  FND_LocClear();
  gCurrent = kPLT_DefaultLanguage;
}
