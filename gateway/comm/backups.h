#pragma once
// Copies of gateways' configurations, taken before every download so that the
// configuration a gateway had can be sent back. One file per copy in the tool's
// "Backups" folder under the local application data, named by the gateway's
// serial number and the time it was taken (UTC):
// "config_0001E240_20250114T093012.345Z.cfg". The newest kCNX_BackupsKept of
// each gateway are kept; files with other names are never listed or deleted.
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"
#include "framework/folders.h"

class DuxConfig;

inline constexpr uint32_t kCNX_BackupsKept = 20;
// A backup cannot be written (detail: its path).
inline constexpr uint32_t kCNX_ErrBackupStore = 23;
// A backup to restore is not a configuration image (detail: its path).
inline constexpr uint32_t kCNX_ErrBackupDamaged = 26;

struct CNX_Backup {
  char16_t myPath[kPLT_PathSize];
  int64_t myTime;  // milliseconds since 1970-01-01 UTC, from the name
  uint64_t mySize;
  uint32_t mySerial;  // the gateway's serial number
};
using CNX_BackupList = FND_GrowingArray<CNX_Backup, 8>;

// <local application data>\Zel\brovexcfg\Backups, created when missing.
bool CNX_BackupFolder(char16_t* out);

// The file name of a backup of gateway serial taken at timeMs, into out of
// capacity units; false when timeMs lies outside the years 1970 to 9999.
bool CNX_BackupFileName(uint32_t serial, int64_t timeMs, char16_t* out, size_t capacity);
// The serial number and time a backup's file name gives; false for any other name.
bool CNX_ParseBackupFileName(const char16_t* name, uint32_t* serial, int64_t* timeMs);

// The backups of gateway serial, newest first (a missing folder has none).
bool CNX_ListBackups(uint32_t serial, CNX_BackupList* list);

// Stores bytes as a new backup of gateway serial (the time now), then deletes
// that gateway's backups beyond the newest kCNX_BackupsKept; never the one just
// stored, even when the clock was set back. storedPath (kPLT_PathSize units, may
// be null) receives its path. kCNX_ErrBackupStore when it cannot be written.
bool CNX_StoreBackup(uint32_t serial, const uint8_t* bytes, size_t size, char16_t* storedPath);

// "2025-01-14 09:30:12 UTC" for a backup's time.
bool CNX_BackupTimeText(int64_t timeMs, char16_t* out, size_t capacity);

// Reads a backup for a restore: exactly the 288 bytes of a configuration image
// (else kCNX_ErrBackupDamaged) into image, parsed into project with the program's
// data folder (kCNX_ErrDataFolderMissing without it), so the download's checks
// can judge it before anything is sent.
bool CNX_LoadBackup(const char16_t* path, uint8_t* image, DuxConfig* project);
