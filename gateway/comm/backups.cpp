/*
 * Stores, lists, prunes and reads configuration backups as files in one folder, each name holding
 * the gateway's serial number in hex and the UTC time to the millisecond. CNX_BackupFileName
 * writes this format and CNX_ParseBackupFileName reads it back, so listing recognizes the names
 * storing writes; Split turns a time into the name's fields and the parser rebuilds the time with
 * std::chrono calendar types. Listing walks the folder through a callback that keeps the list
 * sorted newest first, and storing relies on that order to delete the oldest files beyond the
 * limit.
 */
#include "gateway/comm/backups.h"

#include <chrono>
#include <cstring>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/os/os.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "gateway/comm/terminal.h"
#include "gateway/model/config_image.h"
#include "gateway/model/data_folder.h"

namespace {

namespace chrono = std::chrono;

constexpr const char16_t kPrefix[] = u"config_";
// Must equal the length of kPrefix without its terminator.
constexpr size_t kPrefixLength = 7;
// config_SSSSSSSS_YYYYMMDDThhmmss.mmmZ.cfg
constexpr size_t kNameLength = kPrefixLength + 8 + 1 + 8 + 1 + 6 + 1 + 3 + 1 + 4;
// A clock that stands still (or two downloads within a millisecond) moves the
// new name on by a millisecond at a time, this often at most.
constexpr int kNameTries = 1000;

struct Stamp {
  int year, month, day, hour, minute, second, millisecond;
};

// Fails for times before 1970 and after the year 9999, the range the four-digit year of a name can
// hold.
bool Split(int64_t timeMs, Stamp* stamp) {
  const chrono::sys_time<chrono::milliseconds> time{chrono::milliseconds(timeMs)};
  const chrono::sys_days day = chrono::floor<chrono::days>(time);
  const chrono::year_month_day date{day};
  const chrono::hh_mm_ss<chrono::milliseconds> clock{time - day};
  const int year = int(date.year());
  if (timeMs < 0 || year > 9999) return false;
  *stamp = {year,
            int(unsigned(date.month())),
            int(unsigned(date.day())),
            int(clock.hours().count()),
            int(clock.minutes().count()),
            int(clock.seconds().count()),
            int(clock.subseconds().count())};
  return true;
}

// Digits [at, at + count) of name as a number; -1 when one is not a digit.
int Digits(const char16_t* name, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    // A non-digit anywhere in the range gives -1, which the parser's range checks then refuse.
    if (name[i] < u'0' || name[i] > u'9') return -1;
    value = value * 10 + int(name[i] - u'0');
  }
  return value;
}

int64_t NowMs() {
  return chrono::duration_cast<chrono::milliseconds>(chrono::system_clock::now().time_since_epoch()).count();
}

bool JoinPath(const char16_t* folder, const char16_t* name, char16_t* out) {
  // The path is folder, backslash, name; one that does not fit kPLT_PathSize is recorded as too
  // complex.
  if (FND_FormatBounded(out, kPLT_PathSize, u"%ls\\%ls", folder, name)) return true;
  FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
  return false;
}

bool FileSize(const char16_t* path, uint64_t* size) {
  FND_OsFile* file = FND_OsFileOpen(path, kFND_OsFileRead);
  if (file == nullptr) return false;
  bool ok = FND_OsFileSize(file, size);
  FND_OsFileClose(file);
  return ok;
}

struct Collector {
  const char16_t* folder;
  uint32_t serial;
  CNX_BackupList* list;
  bool ok;
};

void Collect(const char16_t* name, bool isFolder, void* context) {
  auto* c = static_cast<Collector*>(context);
  CNX_Backup backup{};
  // Folders, files named otherwise and backups of other gateways are skipped without an error, as
  // are files whose path does not fit.
  if (isFolder || !CNX_ParseBackupFileName(name, &backup.mySerial, &backup.myTime) || backup.mySerial != c->serial)
    return;
  if (!FND_FormatBounded(backup.myPath, kPLT_PathSize, u"%ls\\%ls", c->folder, name)) return;
  if (!FileSize(backup.myPath, &backup.mySize)) return;  // gone meanwhile
  // Newest first; the folder lists in no particular order.
  uint32_t at = 0;
  while (at < c->list->Count() && (*c->list)[at].myTime >= backup.myTime) ++at;
  // The insert runs before ok is read, so one failed insert makes the result false while later
  // files are still collected; a time equal to one already listed goes after it.
  c->ok = c->list->InsertAt(backup, at) && c->ok;
}

}  // namespace

bool CNX_BackupFolder(char16_t* out) {
  if (!PLT_EnsureToolFolder(kPLT_FolderLocalData) || !PLT_ToolPath(kPLT_FolderLocalData, u"Backups", out))
    return false;
  if (!FND_OsCreateFolder(out)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, out);
    return false;
  }
  return true;
}

bool CNX_BackupFileName(uint32_t serial, int64_t timeMs, char16_t* out, size_t capacity) {
  Stamp s{};
  if (!Split(timeMs, &s)) return false;
  // %08X writes the serial as eight upper-case hex digits, the only form the parser accepts:
  // serial 255 at time 0 gives "config_000000FF_19700101T000000.000Z.cfg".
  return FND_FormatBounded(out, capacity, u"%ls%08X_%04d%02d%02dT%02d%02d%02d.%03dZ.cfg", kPrefix, unsigned(serial),
                           s.year, s.month, s.day, s.hour, s.minute, s.second, s.millisecond);
}

bool CNX_ParseBackupFileName(const char16_t* name, uint32_t* serial, int64_t* timeMs) {
  // A name of any length other than 40 units is refused before its characters are read, so the
  // fixed offsets below stay inside it.
  if (name == nullptr || FND_TextLength(name) != kNameLength) return false;
  for (size_t i = 0; i < kPrefixLength; ++i)
    if (name[i] != kPrefix[i]) return false;
  uint32_t value = 0;
  for (size_t i = kPrefixLength; i < kPrefixLength + 8; ++i) {
    const char16_t c = name[i];
    // Lower-case hex digits are refused, matching only what %08X produces.
    int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | uint32_t(digit);
  }
  const char16_t* t = name + kPrefixLength + 8;  // "_YYYYMMDDThhmmss.mmmZ.cfg"
  // With t after the serial, offsets 1 to 4, 5 to 6 and 7 to 8 hold the date, 10 to 15 the time of
  // day and 17 to 19 the milliseconds.
  if (t[0] != u'_' || t[9] != u'T' || t[16] != u'.' || FND_TextCompare(t + 20, u"Z.cfg") != 0) return false;
  const int year = Digits(t, 1, 4), month = Digits(t, 5, 2), day = Digits(t, 7, 2);
  const int hour = Digits(t, 10, 2), minute = Digits(t, 12, 2), second = Digits(t, 14, 2);
  const int millisecond = Digits(t, 17, 3);
  // Months and days out of range, including 0, are left to date.ok(), which also refuses dates
  // such as February 30; years before 1970 are refused so no time is negative.
  if (year < 1970 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || millisecond < 0)
    return false;
  const chrono::year_month_day date{chrono::year(year), chrono::month(unsigned(month)), chrono::day(unsigned(day))};
  if (!date.ok()) return false;
  const chrono::sys_time<chrono::milliseconds> time = chrono::sys_days(date) + chrono::hours(hour) +
                                                     chrono::minutes(minute) + chrono::seconds(second) +
                                                     chrono::milliseconds(millisecond);
  *serial = value;
  *timeMs = time.time_since_epoch().count();
  return true;
}

bool CNX_ListBackups(uint32_t serial, CNX_BackupList* list) {
  // The list is emptied first, so after a failure or with no folder it is empty.
  list->Resize(0);
  char16_t folder[kPLT_PathSize];
  // The folder path is only computed here, not created; a missing folder is no error and yields an
  // empty list.
  if (!PLT_ToolPath(kPLT_FolderLocalData, u"Backups", folder)) return false;
  bool isFolder = false;
  if (!FND_OsPathExists(folder, &isFolder)) return true;
  if (!isFolder) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, folder);
    return false;
  }
  Collector collector{folder, serial, list, true};
  if (!FND_OsListFolder(folder, Collect, &collector)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, folder);
    return false;
  }
  return collector.ok;
}

bool CNX_StoreBackup(uint32_t serial, const uint8_t* bytes, size_t size, char16_t* storedPath) {
  char16_t folder[kPLT_PathSize];
  char16_t name[kPLT_PathSize];
  char16_t path[kPLT_PathSize];
  if (!CNX_BackupFolder(folder)) {
    FND_RecordError(kCNX_ErrBackupStore, FND_LastErrorDetail());
    return false;
  }
  int64_t time = NowMs();
  bool named = false;
  // Each try moves the time on by a millisecond; named stays false when all kNameTries names exist
  // or none can be built, and the store then fails with the folder as detail.
  for (int i = 0; i < kNameTries && !named; ++i, ++time) {
    bool isFolder = false;
    named = CNX_BackupFileName(serial, time, name, kPLT_PathSize) && JoinPath(folder, name, path) &&
           !FND_OsPathExists(path, &isFolder);
  }
  FND_Stream file;
  if (!named || !file.OpenFile(path, kFND_StreamWrite) || !file.Write(bytes, size) || !file.Close()) {
    FND_RecordError(kCNX_ErrBackupStore, named ? path : folder);
    return false;
  }
  if (storedPath != nullptr) FND_TextCopy(storedPath, kPLT_PathSize, path);

  // What is beyond the newest ones of this gateway goes; a delete that fails
  // leaves one backup too many, which the next download tries again.
  CNX_BackupList list;
  // Errors while pruning are silenced, and a listing that fails still leaves the store a success.
  FND_ErrorSilenceScope silence;
  if (!CNX_ListBackups(serial, &list)) return true;
  uint32_t kept = 1;  // the one just stored
  // The list is newest first, so the first kCNX_BackupsKept - 1 other files survive: with 25
  // listed including the new one, 19 others are kept and 5 deleted. Skipping by path keeps the new
  // file out of the count wherever its time sorts it.
  for (const CNX_Backup& backup : list) {
    if (FND_TextCompare(backup.myPath, path) == 0) continue;
    if (kept < kCNX_BackupsKept)
      ++kept;
    else
      FND_OsDeleteFile(backup.myPath);
  }
  return true;
}

bool CNX_BackupTimeText(int64_t timeMs, char16_t* out, size_t capacity) {
  Stamp s{};
  if (!Split(timeMs, &s)) return false;
  // Milliseconds are left out, so two backups taken within one second read the same.
  return FND_FormatBounded(out, capacity, u"%04d-%02d-%02d %02d:%02d:%02d UTC", s.year, s.month, s.day, s.hour,
                           s.minute, s.second);
}

bool CNX_LoadBackup(const char16_t* path, uint8_t* image, DuxConfig* project) {
  uint64_t size = 0;
  if (!FileSize(path, &size)) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND, path);
    return false;
  }
  FND_Stream file;
  // The size is checked on disk and again on the opened stream, so a file changed between the two
  // is still refused.
  if (size != kConfigImageSize || !file.OpenFile(path, kFND_StreamRead) || file.Size() != kConfigImageSize) {
    FND_RecordError(kCNX_ErrBackupDamaged, path);
    return false;
  }
  char dux[kPLT_PathSize];
  if (!DuxDataFolder(dux, sizeof dux) || !DataFolderPresent(dux)) {
    FND_RecordError(kCNX_ErrDataFolderMissing);
    return false;
  }
  if (!ImportConfigImage(file.Data(), file.Size(), project, dux)) return false;
  // The image is copied only after the import succeeds, so a failed parse leaves image untouched.
  std::memcpy(image, file.Data(), kConfigImageSize);
  return true;
}
