/*
 * Holds the localization table. Entries are kept sorted by key for binary search, and each entry
 * refers to its source file by index into a list of file names. Live texts form an intrusive
 * doubly linked list and cache pointers to entry texts. Adding inserts an entry at its sorted
 * place. Removing a file or clearing frees entries, so the live texts are blanked first and show
 * the table again only after FND_LocRefreshLiveTexts.
 */
#include "loc_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "error.h"
#include "growing_array.h"
#include "text.h"

namespace {

// Owned pointers to entries, sorted by key; equal keys keep their insertion order.
FND_GrowingArray<FND_LocEntry*, 256> gEntries;
// Owned copies of file names; an entry's myFile indexes this list.
FND_GrowingArray<char16_t*, 16> gFiles;
// Head of the live text list; each FND_LiveText links itself in when constructed and out when
// destroyed.
FND_LiveText* gLiveTexts = nullptr;

// Returns a malloc copy including the terminator, or null when allocation fails; the caller frees
// it.
char* DuplicateAscii(const char* text) {
  size_t length = FND_TextLength(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

char16_t* DuplicateWide(const char16_t* text) {
  size_t length = FND_TextLength(text);
  char16_t* copy = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (copy != nullptr) std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
  return copy;
}

void FreeEntry(FND_LocEntry* entry) {
  std::free(entry->myKey);
  std::free(entry->myText);
  std::free(entry);
}

// Finds the markers; false when one names a parameter beyond the marker count.
bool ScanMarkers(const char16_t* text, FND_LocEntry* entry) {
  entry->myParamCount = 0;
  for (uint32_t i = 0; text[i] != 0 && entry->myParamCount < kFND_LocMaxParams; ++i) {
    if (text[i] == u'%' && text[i + 1] >= u'1' && text[i + 1] <= u'6') {
      entry->myParams[entry->myParamCount++] = {i, uint32_t(text[i + 1] - u'1')};
      ++i;
    }
  }
  for (uint32_t p = 0; p < entry->myParamCount; ++p)
    if (entry->myParams[p].myIndex >= entry->myParamCount) return false;
  return true;
}

// Index of the file in the file list, adding it when new; -1 on memory failure.
long FileIndex(const char16_t* file) {
  // Names compare without regard to case, so differently cased paths share one index.
  for (uint32_t i = 0; i < gFiles.Count(); ++i)
    if (FND_TextCompareNoCase(gFiles[i], file) == 0) return long(i);
  char16_t* copy = DuplicateWide(file);
  if (copy == nullptr || !gFiles.Append(copy)) {
    std::free(copy);
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return -1;
  }
  return long(gFiles.Count() - 1);
}

// First index whose key is greater than key (or, with orEqual, not smaller).
uint32_t Bound(const char* key, bool upper) {
  // Binary search over the sorted entries. With upper, equal keys move lo past them, so the result
  // is one past the last match; without upper, it is the first match or the insertion point.
  uint32_t lo = 0, hi = gEntries.Count();
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    int c = std::strcmp(gEntries[mid]->myKey, key);
    if (c < 0 || (upper && c == 0))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

// Links itself at the head of the list; the text starts empty and is looked up at once when a key
// is given.
FND_LiveText::FND_LiveText(const char* key) : myText(u""), myKey(key) {
  myNext = gLiveTexts;
  if (gLiveTexts != nullptr) gLiveTexts->myPrev = this;
  gLiveTexts = this;
  if (myKey != nullptr) Refresh();
}

// Unlinks from its neighbours or from the head, so live texts may be destroyed in any order.
FND_LiveText::~FND_LiveText() {
  if (myPrev != nullptr)
    myPrev->myNext = myNext;
  else
    gLiveTexts = myNext;
  if (myNext != nullptr) myNext->myPrev = myPrev;
}

void FND_LiveText::SetKey(const char* key) {
  myKey = key;
  Refresh();
}

// Caches the entry's text pointer, which stays valid only until the entry is freed; a missing key
// gives the empty text and records not found.
void FND_LiveText::Refresh() { myText = myKey != nullptr ? FND_LocText(myKey) : u""; }

bool FND_LocAddEntry(const char* key, const char16_t* text, const char16_t* file) {
  FND_LocEntry probe{};
  // Markers are checked before anything is allocated, so a bad text leaves the entry list
  // unchanged.
  if (!ScanMarkers(text, &probe)) {
    FND_RecordError(PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS, key);
    return false;
  }
  long fileIndex = FileIndex(file != nullptr ? file : u"");
  if (fileIndex < 0) return false;
  auto* entry = static_cast<FND_LocEntry*>(std::calloc(1, sizeof(FND_LocEntry)));
  if (entry != nullptr) {
    *entry = probe;
    entry->myKey = DuplicateAscii(key);
    entry->myText = DuplicateWide(text);
    entry->myFile = uint32_t(fileIndex);
  }
  if (entry == nullptr || entry->myKey == nullptr || entry->myText == nullptr ||
      !gEntries.InsertAt(entry, Bound(key, true))) {
    if (entry != nullptr) FreeEntry(entry);
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  return true;
}

// Frees every entry and file name, then blanks the live texts, which keep their keys for a later
// refresh.
void FND_LocClear() {
  for (FND_LocEntry* entry : gEntries) FreeEntry(entry);
  gEntries.Clear();
  for (char16_t* file : gFiles) std::free(file);
  gFiles.Clear();
  for (FND_LiveText* live = gLiveTexts; live != nullptr; live = live->myNext) live->myText = u"";
}

bool FND_LocRemoveFile(const char16_t* file) {
  uint32_t index = 0;
  while (index < gFiles.Count() && FND_TextCompareNoCase(gFiles[index], file) != 0) ++index;
  if (index == gFiles.Count()) {
    FND_RecordError(PLT_LOC_ERR_LOC_TABLE_ISNT_LOADED, file);
    return false;
  }
  // Live texts may point into the removed entries; park them until refreshed.
  for (FND_LiveText* live = gLiveTexts; live != nullptr; live = live->myNext) live->myText = u"";
  // Compacts in place and keeps key order, so no re-sort is needed.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < gEntries.Count(); ++i) {
    FND_LocEntry* entry = gEntries[i];
    if (entry->myFile == index) {
      FreeEntry(entry);
      continue;
    }
    // File indices above the removed one move down with the file list.
    if (entry->myFile > index) --entry->myFile;
    gEntries[kept++] = entry;
  }
  gEntries.Resize(kept);  // shrinking keeps or reallocates a smaller block
  std::free(gFiles[index]);
  // The name is removed last, so index stays valid while the loop above compares against it.
  gFiles.RemoveAt(index);
  return true;
}

uint32_t FND_LocEntryCount() { return gEntries.Count(); }
const FND_LocEntry* FND_LocEntryAt(uint32_t index) {
  return index < gEntries.Count() ? gEntries[index] : nullptr;
}
uint32_t FND_LocFileCount() { return gFiles.Count(); }
const char16_t* FND_LocFileAt(uint32_t index) {
  return index < gFiles.Count() ? gFiles[index] : nullptr;
}

const FND_LocEntry* FND_LocFind(const char* key) {
  if (key == nullptr) return nullptr;
  uint32_t after = Bound(key, true);
  // Checks the entry just before the upper bound, which is the last one equal to key if any; an
  // empty table gives 0 and null.
  if (after == 0 || std::strcmp(gEntries[after - 1]->myKey, key) != 0) return nullptr;
  return gEntries[after - 1];
}

const char16_t* FND_LocText(const char* key) {
  const FND_LocEntry* entry = FND_LocFind(key);
  if (entry == nullptr) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND, key);
    return u"";
  }
  // A text with markers is still returned, markers included, but the unfilled parameters are
  // recorded.
  if (entry->myParamCount > 0) FND_RecordError(PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS, key);
  return entry->myText;
}

const char16_t* FND_LocTextOptional(const char* key) {
  const FND_LocEntry* entry = FND_LocFind(key);
  if (entry == nullptr) {
    // The key is widened to UTF-16 in a local buffer for the silent record.
    char16_t wide[kFND_ErrorDetailSize];
    FND_TextCopyAscii(wide, kFND_ErrorDetailSize, key != nullptr ? key : "");
    FND_RecordErrorSilently(PLT_LOC_ERR_NOT_FOUND, wide);
    return u"";
  }
  return entry->myText;
}

// Fills the one marker of a one-parameter text with param, clipping to capacity while still
// computing the full length. "Open %1?" with "a.txt" needs 5 + 5 + 1 = 11 units, so capacity 11
// fails and 12 succeeds.
bool FND_LocTextWithParam(const char* key, const char16_t* param, char16_t* out, size_t capacity) {
  if (capacity == 0) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  out[0] = 0;
  const FND_LocEntry* entry = FND_LocFind(key);
  if (entry == nullptr) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND, key);
    return false;
  }
  size_t needed;
  // A text without exactly one marker is copied unchanged but still reported as a failure.
  if (entry->myParamCount != 1) {
    needed = FND_TextLength(entry->myText);
    FND_TextCopy(out, capacity, entry->myText);
    FND_RecordError(PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS, key);
    if (needed >= capacity) FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  const char16_t* text = entry->myText;
  size_t marker = entry->myParams[0].myPosition;
  size_t used = 0;
  // Stops one unit short of capacity so the terminator always fits.
  auto put = [&](const char16_t* from, size_t count) {
    for (size_t i = 0; i < count && used + 1 < capacity; ++i) out[used++] = from[i];
  };
  const char16_t* safeParam = param != nullptr ? param : u"";
  put(text, marker);
  put(safeParam, FND_TextLength(safeParam));
  // Skips the two units of the marker; with one marker it is always %1, since ScanMarkers rejects
  // higher indices.
  put(text + marker + 2, FND_TextLength(text + marker + 2));
  out[used] = 0;
  needed = marker + FND_TextLength(safeParam) + FND_TextLength(text + marker + 2);
  if (needed >= capacity) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  return true;
}

void FND_LocRefreshLiveTexts() {
  // Looks up every live text again; this is needed after entries are added, cleared or removed.
  for (FND_LiveText* live = gLiveTexts; live != nullptr; live = live->myNext) live->Refresh();
}
