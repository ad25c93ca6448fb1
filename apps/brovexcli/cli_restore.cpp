/*
 * Checks a backup file before the port is opened, and sends a backup back to the gateway through
 * the Application. CliCheckBackup only parses the file and turns the recorded error into an exit
 * code. CliRestore takes the named path, or else the first entry of the gateway's backup list, and
 * hands the restore to the caller's job runner, which waits and prints any failure.
 */
#include "cli_restore.h"

#include <cstdint>
#include <cstdio>

#include "application.h"
#include "cli.h"
#include "foundation/error.h"
#include "foundation/text.h"
#include "framework/error_text.h"
#include "gateway/comm/backups.h"
#include "gateway/comm/terminal.h"
#include "gateway/model/config_image.h"
#include "gateway/model/dux_config.h"

namespace {

// As the user's system writes the path: the foundation joins with "\".
std::string Shown(const std::u16string& path) {
  std::string text = CliUtf8(path);
#if !defined(_WIN32)
  // Outside Windows every backslash becomes a slash, so a path joined as "Backups\x" prints as
  // "Backups/x".
  for (char& c : text)
    if (c == '\\') c = '/';
#endif
  return text;
}

}  // namespace

int CliCheckBackup(const std::u16string& path, std::string* err) {
  uint8_t image[kConfigImageSize];
  DuxConfig parsed;
  if (CNX_LoadBackup(path.c_str(), image, &parsed)) return kCliOk;
  // The code is kept so the exit code can still be chosen after the message is written: a missing
  // data folder gives kCliStartup, any other failure kCliFile.
  const uint32_t error = FND_LastErrorCode();
  *err += "brovexcli: cannot restore " + Shown(path) + ": " + Shown(PLT_ErrorText(0, nullptr)) + "\n";
  return error == kCNX_ErrDataFolderMissing ? kCliStartup : kCliFile;
}

int CliRestore(Application& app, const std::u16string& named, const CliRestoreSteps& steps, std::string* out,
               std::string* err) {
  std::u16string path = named;
  if (path.empty()) {
    CNX_BackupList list;
    uint32_t serial = 0;
    if (!app.ListGatewayBackups(&list, &serial))
      return steps.failure(FND_LastErrorCode(), "cannot find the gateway's backups");
    if (list.Count() == 0) {
      char16_t folder[kPLT_PathSize] = {};
      PLT_ToolPath(kPLT_FolderLocalData, u"Backups", folder);
      char text[16];
      std::snprintf(text, sizeof text, "%08X", unsigned(serial));
      *err += "brovexcli: no backup of the gateway " + std::string(text) + " in " + Shown(folder) + "\n";
      return kCliFile;
    }
    // The first entry is used as the newest backup; an empty list was handled above.
    path = list[0].myPath;
  }
  const int code =
      steps.job("restore of " + Shown(path) + " failed", [&app, &path] { return app.Restore(path.c_str()); });
  // Only a successful job prints the file; steps.job has already printed any failure.
  if (code == kCliOk) *out += "restored " + Shown(path) + "\n";
  return code;
}
