/*
 * Runs the long gateway jobs over a terminal link: identifying the fitted modules from the
 * fieldbus screen and the gateway's type list, uploading the running configuration into a project,
 * downloading a project or a given image (with backup, restart and read-back) and importing an
 * image file. Upload and download each work in a freshly emptied temporary folder, which is
 * deleted again whatever the outcome. Gateway files are fetched into that folder or its subfolders
 * and then read whole from disk. A failing step returns false at once, and the last recorded error
 * is what the caller sees.
 */
#include "gateway/comm/gateway_jobs.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/os/os.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "framework/error_text.h"
#include "framework/folders.h"
#include "gateway/comm/backups.h"
#include "gateway/comm/terminal.h"
#include "gateway/comm/ymodem.h"
#include "gateway/model/config_image.h"
#include "gateway/model/data_folder.h"
#include "gateway/model/dux_config.h"
#include "gateway/model/spec_file.h"
#include "gateway/model/type_text.h"

namespace {

// The name the gateway keeps its configuration under in \cfg; the download also writes its
// outgoing image under this name in the folder it later hands to CNX_SendConfiguration.
constexpr const char* kConfigName = "config.cfg";

// The whole file in memory (the stream reads it at open).
bool ReadWholeFile(const char16_t* path, FND_Stream* file) { return file->OpenFile(path, kFND_StreamRead); }

// The chain stops at the first failing call, and the file counts as written only when Close also
// succeeds.
bool WriteWholeFile(const char16_t* path, const uint8_t* bytes, size_t size) {
  FND_Stream file;
  return file.OpenFile(path, kFND_StreamWrite) && file.Write(bytes, size) && file.Close();
}

// The process's own temporary folder, emptied: what a transfer leaves behind
// never mixes with what it fetches now.
bool FreshTemporaryFolder(char* folder, char16_t* wide) {
  // Both forms are kept: the narrow path goes to ImportConfigImage during an upload, and the wide
  // one to every file operation.
  if (!PLT_TemporaryFolder(folder) || FND_Utf8ToUtf16(wide, kPLT_PathSize, folder) < 0) return false;
  {
    // A folder that cannot be deleted, for instance because it does not exist yet, records no
    // error; the create below is the check that counts.
    FND_ErrorSilenceScope silence;
    PLT_DeleteFolderTree(wide);
  }
  if (!FND_OsCreateFolder(wide)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, wide);
    return false;
  }
  return true;
}

// This runs after the job's result is settled, so the silence keeps a failed delete from replacing
// the job's own error.
void RemoveTemporaryFolder(const char16_t* wide) {
  FND_ErrorSilenceScope silence;
  PLT_DeleteFolderTree(wide);
}

bool SubFolder(const char16_t* folder, const char16_t* name, char16_t* out) {
  // For example, folder C:\tmp and name mailbox give C:\tmp\mailbox; a negative result from
  // FND_Format is reported as a path too complex.
  if (FND_Format(out, kPLT_PathSize, u"%ls\\%ls", folder, name) < 0) {
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  if (!FND_OsCreateFolder(out)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, out);
    return false;
  }
  return true;
}

bool FilePath(const char16_t* folder, const char* name, char16_t* out) {
  if (!CNX_LocalFilePath(folder, name, out)) {
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  return true;
}

// Returns true to go on, so callers can chain it with && between steps; a cancel records a user
// abort.
bool CheckCancel(CNX_Link& link) {
  if (!link.CancelRequested()) return true;
  FND_RecordError(PLT_LOC_ERR_USER_ABORT);
  return false;
}

// The listed names as the spec-file lookup takes them.
struct ListingNames {
  // The pointers borrow the list's own name strings, so this must not outlive the listing; in both
  // uses it is declared after the DirListScope and is destroyed first. When allocation fails,
  // names is null and count stays 0.
  explicit ListingNames(const CNX_DirList& list) : names(new (std::nothrow) const char*[list.Count() + 1]) {
    if (names == nullptr) return;
    for (uint32_t i = 0; i < list.Count(); ++i) names[i] = list[i].myName;
    count = list.Count();
  }
  std::unique_ptr<const char*[]> names;
  uint32_t count = 0;
};

// Frees the listing's allocated names on every return path of the step that owns it.
class DirListScope {
 public:
  ~DirListScope() { CNX_FreeDirList(&list); }
  CNX_DirList list;
};

// Every operation has logged in once already (identifying the modules); the
// fast timing stays at the command prompt, the strict one logs in afresh.
bool LoginAndChangeDir(CNX_Link& link, const char* folder) {
  return (!CNX_StrictTiming() || CNX_LogIn(link)) && CNX_ChangeDir(link, folder);
}

}  // namespace

// Module names come from the fieldbus screen; the types come from \type.txt, fetched after logging
// in and changing to the root.
bool CNX_IdentifyModules(CNX_Link& link, CNX_ModuleInfo modules[2], const char16_t* localFolder) {
  if (!CNX_ReadFieldbusInfo(link, modules)) return false;
  if (!CNX_LogIn(link) || !CNX_ChangeDir(link, "\\") || !CNX_FetchFiles(link, localFolder, "type.txt")) return false;
  char16_t path[kPLT_PathSize];
  FND_Stream text;
  if (!FilePath(localFolder, "type.txt", path) || !ReadWholeFile(path, &text)) return false;
  TypeText types;
  // An unparsable list records code 18 with the gateway path as detail.
  if (!ParseTypeText(reinterpret_cast<const char*>(text.Data()), text.Size(), &types)) {
    FND_RecordError(kCNX_ErrGatewayTypeText, "\\type.txt");
    return false;
  }
  // A module counts once however many records name it (the last one wins), so
  // one module named twice never stands in for the other.
  bool matched[2] = {false, false};
  // Both sides are checked against every record, so two modules with the same name are both filled
  // from one record.
  for (const TypeDescription& record : types.myRecords) {
    char16_t name[kTypeTextNameChars + 1];
    // The record's name is copied into UTF-16 so it can be compared with the module name; the copy
    // is bounded by the buffer size.
    FND_TextCopyAscii(name, std::size(name), record.myModuleName);
    for (int side = 0; side < 2; ++side) {
      if (FND_TextCompare(name, modules[side].myName.Text()) != 0) continue;
      modules[side].myFieldbusType = record.myFieldbusType;
      modules[side].myModuleType = record.myModuleType;
      matched[side] = true;
    }
  }
  // Both sides must have been named somewhere in the list; otherwise code 8.
  if (!matched[0] || !matched[1]) {
    FND_RecordError(kCNX_ErrNetworkTypeNotFound);
    return false;
  }
  return true;
}

// --- Upload -----------------------------------------------------------------------

namespace {

// Progress runs 0, 20, then +30 per side (50, 80), 80 again and 95. The narrow folder is the one
// ImportConfigImage receives.
bool UploadSteps(CNX_Link& link, const CNX_ProgressSink& progress, const char* folder, const char16_t* wide,
                 DuxConfig* result) {
  progress(0, FND_LocText("LOC_PROGRESS_STATUS_UPLOAD_INIT"));
  CNX_ModuleInfo modules[2] = {};
  if (!CNX_IdentifyModules(link, modules, wide)) return false;
  uint32_t percent = 20;
  progress(percent, FND_LocText("LOC_PROGRESS_STATUS_UPLOAD_UPLOADING"));
  DirListScope listing;
  // The \mailbox listing supplies the spec-file names that FindSpecFile chooses from.
  if (!LoginAndChangeDir(link, "\\mailbox") || !CNX_ListDir(link, "\\mailbox", &listing.list)) return false;
  if (!CheckCancel(link)) return false;
  char16_t mailbox[kPLT_PathSize];
  if (!SubFolder(wide, u"mailbox", mailbox)) return false;
  ListingNames names(listing.list);
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    if (!CheckCancel(link)) return false;
    // The choice uses the module's type, fieldbus type and application version; when it finds
    // nothing, the side fetches nothing but still advances the progress.
    const char* name = FindSpecFile(names.names.get(), names.count, modules[side].myModuleType,
                                    modules[side].myFieldbusType, modules[side].myApplicationVersion);
    if (name != nullptr && !CNX_FetchFiles(link, mailbox, name)) return false;
    percent += 30;
    progress(percent, FND_LocText("LOC_PROGRESS_STATUS_UPLOAD_UPLOADING"));
  }
  progress(80, FND_LocText("LOC_PROGRESS_STATUS_UPLOAD_UPLOADING"));
  // The configuration is fetched into the folder root, and the link is taken back to the main menu
  // before the local checks.
  if (!CNX_ChangeDir(link, "\\cfg") || !CNX_FetchFiles(link, wide, "config.cfg") ||
      !CNX_GoTo(link, kCNX_StateMainMenu))
    return false;
  progress(95, FND_LocText("LOC_PROGRESS_STATUS_UPLOAD_UPLOADING"));
  char16_t path[kPLT_PathSize];
  FND_Stream image;
  if (!FilePath(wide, "config.cfg", path) || !ReadWholeFile(path, &image)) return false;
  // For example, a 300-byte file fails with the detail "\cfg\config.cfg: 300 bytes".
  if (image.Size() != kConfigImageSize) {
    char detail[64];
    FND_Format(detail, sizeof detail, "\\cfg\\config.cfg: %u bytes", unsigned(image.Size()));
    FND_RecordError(kCNX_ErrGatewayConfigSize, detail);
    return false;
  }
  // The fetched "type.txt" and spec files describe the gateway's own types.
  if (!ImportConfigImage(image.Data(), image.Size(), result, folder)) {
    // The job shows only the gateway message with its text: it has to name
    // the side and the file that were refused.
    if (FND_LastErrorCode() == kSpecErrUnusable) {
      // The text of the error ImportConfigImage recorded becomes the gateway message, and the code
      // becomes kCNX_ErrGatewayReport; any other import error stays as recorded.
      link.SetGatewayMessage(PLT_ErrorText(0, nullptr));
      FND_RecordError(kCNX_ErrGatewayReport);
    }
    return false;
  }
  // The imported image must name the same types on each side as the fitted modules.
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    if (result->myMod[side].myFieldbusType != modules[side].myFieldbusType ||
        result->myMod[side].myModuleType != modules[side].myModuleType) {
      link.SetGatewayMessage(FND_LocText("LOC_CONFIG_ERR_NETWORK_DIFFER"));
      FND_RecordError(kCNX_ErrGatewayReport);
      return false;
    }
  }
  return true;
}

}  // namespace

bool CNX_Upload(CNX_Link& link, const CNX_ProgressSink& progress, DuxConfig* result) {
  // The result is reset before the temporary folder is even made, so a failure to create that
  // folder still leaves it reset.
  result->Reset(0, false);
  char folder[kPLT_PathSize];
  char16_t wide[kPLT_PathSize];
  if (!FreshTemporaryFolder(folder, wide)) return false;
  bool ok = UploadSteps(link, progress, folder, wide, result);
  // The folder is removed whether the steps succeeded or not.
  RemoveTemporaryFolder(wide);
  return ok;
}

// --- Download ---------------------------------------------------------------------

namespace {

// An exact, case-sensitive match on the configuration's name.
bool HasConfiguration(const CNX_DirList& list) {
  for (const CNX_DirEntry& entry : list)
    if (std::strcmp(entry.myName, kConfigName) == 0) return true;
  return false;
}

// An error of a step inside backup or verify becomes that step's own code,
// with the step's text as detail; a cancel stays a cancel.
bool Wrap(uint32_t code) {
  // Example: a fetch fails with its own error and comes back as code 22 with that error's text as
  // the detail.
  if (FND_LastErrorCode() == PLT_LOC_ERR_USER_ABORT) return false;
  // The text is copied before FND_RecordError replaces the error it came from.
  std::u16string detail = PLT_ErrorText(0, nullptr);
  FND_RecordError(code, detail.c_str());
  return false;
}

// The gateway's configuration as it is now, into the backups, at the command
// prompt in \cfg. A gateway that holds none has nothing to lose.
bool BackUp(CNX_Link& link, const CNX_ProgressSink& progress, const char16_t* folder, uint32_t serial,
            const CNX_DownloadConfirm& confirm) {
  progress(60, FND_LocText("LOC_PROGRESS_STATUS_BACKUP"));
  DirListScope listing;
  if (!CNX_ListDir(link, "\\cfg", &listing.list)) return Wrap(kCNX_ErrBackupFetch);
  if (!HasConfiguration(listing.list)) {
    progress(60, FND_LocText("LOC_PROGRESS_STATUS_BACKUP_NONE"));
    return true;
  }
  char16_t backup[kPLT_PathSize];
  char16_t path[kPLT_PathSize];
  FND_Stream current;
  if (!SubFolder(folder, u"backup", backup) || !CNX_FetchFiles(link, backup, kConfigName) ||
      !FilePath(backup, kConfigName, path) || !ReadWholeFile(path, &current))
    return Wrap(kCNX_ErrBackupFetch);
  // A failed store keeps its own code rather than being wrapped.
  if (!CNX_StoreBackup(serial, current.Data(), current.Size(), nullptr)) return false;
  // An empty std::function tests false, so without confirm nothing is asked; this point is only
  // reached when the gateway holds a configuration.
  if (confirm && !confirm(current.Data(), current.Size())) {
    link.SetGatewayMessage(FND_LocText("LOC_PROGRESS_DOWNLOAD_DECLINED"));
    FND_RecordError(PLT_LOC_ERR_USER_ABORT);
    return false;
  }
  return true;
}

// The gateway has restarted: what it stores now must be what was sent.
bool Verify(CNX_Link& link, const CNX_ProgressSink& progress, const char16_t* folder, const uint8_t* image,
            size_t size) {
  // After the restart this logs in afresh and fetches into its own verify subfolder, so the file
  // that was sent, lying in the folder root, is not overwritten.
  progress(75, FND_LocText("LOC_PROGRESS_STATUS_VERIFY"));
  char16_t verify[kPLT_PathSize];
  char16_t path[kPLT_PathSize];
  FND_Stream stored;
  if (!SubFolder(folder, u"verify", verify) || !CNX_LogIn(link) || !CNX_ChangeDir(link, "\\cfg") ||
      !CNX_FetchFiles(link, verify, kConfigName) || !CNX_GoTo(link, kCNX_StateMainMenu) ||
      !FilePath(verify, kConfigName, path) || !ReadWholeFile(path, &stored)) {
    // The gateway holds the new configuration: a plain abort would hide that.
    if (FND_LastErrorCode() == PLT_LOC_ERR_USER_ABORT)
      link.SetGatewayMessage(FND_LocText("LOC_PROGRESS_USERABORT_BEFORE_VERIFY"));
    return Wrap(kCNX_ErrVerifyRead);
  }
  // A byte-for-byte match of the whole stored file.
  if (stored.Size() == size && std::memcmp(stored.Data(), image, size) == 0) return true;
  // Example: 288 bytes sent and 288 stored that first differ at byte 17 give at = 17; a 200-byte
  // stored prefix gives at = 200.
  size_t at = 0;
  while (at < size && at < stored.Size() && stored.Data()[at] == image[at]) ++at;
  char detail[96];
  FND_Format(detail, sizeof detail, "%u bytes sent, %u stored, first difference at byte %u", unsigned(size),
             unsigned(stored.Size()), unsigned(at));
  FND_RecordError(kCNX_ErrVerifyMismatch, detail);
  return false;
}

// image: the bytes to send, or null for the project's own image.
bool DownloadSteps(CNX_Link& link, const CNX_ProgressSink& progress, const char16_t* folder,
                   const DuxConfig& project, const uint8_t* given, size_t givenSize,
                   const CNX_DownloadConfirm& confirm) {
  const char16_t* status = FND_LocText("LOC_PROGRESS_STATUS_DOWNLOADING");
  progress(5, status);
  // The backups are kept per gateway.
  CNX_GatewayInfo gateway{};
  // Only the serial number is used here, to file the backup under this gateway.
  if (!CNX_ReadGatewayInfo(link, &gateway)) return false;
  CNX_ModuleInfo modules[2] = {};
  if (!CNX_IdentifyModules(link, modules, folder)) return false;
  progress(10, status);
  // Any side whose types differ from the fitted module ends the download before anything is sent
  // (code 3).
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    if (project.myMod[side].myFieldbusType != modules[side].myFieldbusType ||
        project.myMod[side].myModuleType != modules[side].myModuleType) {
      FND_RecordError(kCNX_ErrIncompatibleGateway);
      return false;
    }
  }
  progress(20, status);
  if (!LoginAndChangeDir(link, "\\mailbox")) return false;
  progress(30, status);
  DirListScope listing;
  if (!CNX_ListDir(link, "\\mailbox", &listing.list) || !CheckCancel(link)) return false;
  char16_t check[kPLT_PathSize];
  // Fetched spec files go to their own subfolder, kept apart from the image in the folder root.
  if (!SubFolder(folder, u"check", check)) return false;
  uint32_t percent = 40;
  progress(percent, status);
  ListingNames names(listing.list);
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    // Progress goes 40, 50, 60. The lookup uses the project's software version, not the gateway
    // module's application version.
    const ModConfig& mod = project.myMod[side];
    const char* name = FindSpecFile(names.names.get(), names.count, mod.myModuleType, mod.myFieldbusType,
                                    mod.mySwVersion);
    // A side with no matching spec file on the gateway is not compared.
    if (name != nullptr) {
      char16_t path[kPLT_PathSize];
      FND_Stream text;
      if (!CNX_FetchFiles(link, check, name) || !FilePath(check, name, path) || !ReadWholeFile(path, &text))
        return false;
      SpecFile gatewayFile;
      // A gateway spec file that cannot be parsed ends the download with the parser's own error.
      if (!ParseSpecText(reinterpret_cast<const char*>(text.Data()), text.Size(), &gatewayFile)) return false;
      if (!gatewayFile.Equals(project.mySpecFile[side])) {
        FND_RecordError(kCNX_ErrSpecFileDiffers);
        return false;
      }
    }
    percent += 10;
    progress(percent, status);
  }
  // The buffer stays in scope until Verify, which compares against the built image.
  uint8_t built[kConfigImageBufferSize];
  const uint8_t* image = given;
  size_t size = givenSize;
  if (image == nullptr) {
    if (!BuildConfigImage(project, built, sizeof built, &size)) return false;
    image = built;
  }
  char16_t path[kPLT_PathSize];
  // The image is written before the backup step, which fetches into its own subfolder and so
  // leaves this file in place.
  if (!FilePath(folder, kConfigName, path) || !WriteWholeFile(path, image, size)) return false;
  // The order matters: backup and confirm happen in \cfg, and the cancel check is the last point
  // at which nothing has been sent.
  if (!LoginAndChangeDir(link, "\\cfg") || !BackUp(link, progress, folder, gateway.mySerialNumber, confirm) ||
      !CheckCancel(link))
    return false;
  progress(60, status);
  // Once this succeeds, the gateway holds the new configuration.
  if (!CNX_SendConfiguration(link, folder)) return false;
  progress(75, FND_LocText("LOC_PROGRESS_STATUS_WAIT_RESTART"));
  if (!CNX_RestartAndWait(link)) {
    // The gateway holds the new configuration now: a plain abort would hide that.
    if (FND_LastErrorCode() == PLT_LOC_ERR_USER_ABORT)
      link.SetGatewayMessage(FND_LocText("LOC_PROGRESS_USERABORT_AFTER_SEND"));
    return false;
  }
  // image is either the caller's bytes or the built buffer; both are still alive here.
  return Verify(link, progress, folder, image, size);
}

bool RunDownload(CNX_Link& link, const CNX_ProgressSink& progress, const DuxConfig& project, const uint8_t* image,
                 size_t size, const CNX_DownloadConfirm& confirm = nullptr) {
  char folder[kPLT_PathSize];
  char16_t wide[kPLT_PathSize];
  if (!FreshTemporaryFolder(folder, wide)) return false;
  bool ok = DownloadSteps(link, progress, wide, project, image, size, confirm);
  RemoveTemporaryFolder(wide);
  return ok;
}

}  // namespace

bool CNX_Download(CNX_Link& link, const CNX_ProgressSink& progress, const DuxConfig& project,
                  const CNX_DownloadConfirm& confirm) {
  // A null image makes DownloadSteps build the project's own image.
  return RunDownload(link, progress, project, nullptr, 0, confirm);
}

bool CNX_DownloadImage(CNX_Link& link, const CNX_ProgressSink& progress, const DuxConfig& project,
                       const uint8_t* image, size_t size) {
  // A given image must be exactly kConfigImageSize bytes.
  if (image == nullptr || size != kConfigImageSize) {
    FND_RecordError(PLT_LOC_ERR_CFG_NOT_VALID);
    return false;
  }
  return RunDownload(link, progress, project, image, size);
}

// --- Import -----------------------------------------------------------------------

bool CNX_ImportImageFile(const char16_t* path, DuxConfig* result) {
  FND_Stream image;
  // The whole file is read before the data folder is checked.
  if (!ReadWholeFile(path, &image)) return false;
  char dux[kPLT_PathSize];
  char16_t wide[kPLT_PathSize];
  bool isFolder = false;
  // A path that cannot be found or converted, or that is not a folder, is reported alike as
  // kCNX_ErrDataFolderMissing.
  if (!DuxDataFolder(dux, sizeof dux) || FND_Utf8ToUtf16(wide, kPLT_PathSize, dux) < 0 ||
      !FND_OsPathExists(wide, &isFolder) || !isFolder) {
    FND_RecordError(kCNX_ErrDataFolderMissing);
    return false;
  }
  // The narrow data-folder path is passed along for the import's lookups.
  return ImportConfigImage(image.Data(), image.Size(), result, dux);
}
