#pragma once
// The one language table of the program: entries sorted by key (byte-wise),
// equal keys kept in loading order so the last one loaded wins a look-up, and
// live texts that are looked up again whenever the table changes language.
//
// Language files are parsed elsewhere and feed this table through
// FND_LocAddEntry; tests fill it directly.
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kFND_LocMaxParams = 6;

struct FND_LocParam {
  uint32_t myPosition;  // unit index of the "%n" marker in the text
  uint32_t myIndex;     // n - 1
};

struct FND_LocEntry {
  char* myKey;
  char16_t* myText;
  uint32_t myParamCount;
  FND_LocParam myParams[kFND_LocMaxParams];
  uint32_t myFile;  // index into the loaded-file list
};

// A text that keeps following its key across language changes. Registers itself
// in one global list on construction and leaves it on destruction. Used from the
// user-interface thread only.
class FND_LiveText {
 public:
  explicit FND_LiveText(const char* key = nullptr);
  ~FND_LiveText();
  FND_LiveText(const FND_LiveText&) = delete;
  FND_LiveText& operator=(const FND_LiveText&) = delete;

  // Keeps the pointer (keys are static texts) and resolves it now.
  void SetKey(const char* key);
  void Refresh();
  const char16_t* Text() const { return myText; }
  const char* Key() const { return myKey; }

 private:
  friend void FND_LocRefreshLiveTexts();
  friend void FND_LocClear();
  friend bool FND_LocRemoveFile(const char16_t* file);
  const char16_t* myText;
  const char* myKey;
  FND_LiveText* myPrev = nullptr;
  FND_LiveText* myNext = nullptr;
};

// Adds one entry after every entry whose key is smaller or equal. The text's
// "%1".."%6" markers (the first six) are its parameters; a marker above the
// marker count records PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS and adds nothing.
// file names the source (empty for texts added in code); ignored when null.
bool FND_LocAddEntry(const char* key, const char16_t* text, const char16_t* file = nullptr);
// Removes every entry and file; live texts become empty until refreshed.
void FND_LocClear();
// Removes the entries of one loaded file (path compared without case);
// PLT_LOC_ERR_LOC_TABLE_ISNT_LOADED when it is not loaded.
bool FND_LocRemoveFile(const char16_t* file);
uint32_t FND_LocEntryCount();
const FND_LocEntry* FND_LocEntryAt(uint32_t index);
uint32_t FND_LocFileCount();
const char16_t* FND_LocFileAt(uint32_t index);

// The last entry with that key, or null.
const FND_LocEntry* FND_LocFind(const char* key);

// The entry's text; unknown keys give the empty text and trace
// PLT_LOC_ERR_NOT_FOUND with the key; a text with parameters comes back with its
// markers and records PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS.
const char16_t* FND_LocText(const char* key);
// For keys that may be missing: the empty text and a silent PLT_LOC_ERR_NOT_FOUND.
const char16_t* FND_LocTextOptional(const char* key);
// The text with its single marker replaced by param, cut to capacity (always
// terminated). No marker or several: copied unchanged with
// PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS; unknown key: empty; cut:
// PLT_LOC_ERR_BUFFER_TOO_SMALL.
bool FND_LocTextWithParam(const char* key, const char16_t* param, char16_t* out, size_t capacity);

void FND_LocRefreshLiveTexts();
