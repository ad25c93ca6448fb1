#pragma once
// The configuration tool's own application object.
#include <memory>

#include "framework/application.h"
#include "gateway/comm/backups.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/model/dux_config.h"

class ApplicationSettings : public CNX_ApplicationSettings {};

inline constexpr uint32_t kImportCommandNumber = 1;

class Application : public PLT_Application, public CNX_GatewayRequests {
 public:
  Application();
  bool GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) override;
  bool RegisterProjectTypes(FND_ReflectionCompoundType* projectType,
                            FND_ReflectionCompoundType* settingsType) override;

  static PLT_Application* Create();

  DuxConfig& Project() { return myProjectRecord; }
  ApplicationSettings& AppSettings() { return myApplicationSettings; }

  // Upload and download start a job on their own record: upload fills a new
  // one that the project takes over when the job has ended (FinishJob, from the
  // idle pass), download sends a copy of the project as it was at the start.
  // Registers the import-configuration command (number 1, always enabled).
  bool AfterCreate() override;
  // Applies the terminal timing of the settings, read just before this step.
  bool SelectConnectionAtStart() override;
  bool Upload() override;
  bool Download() override;
  void OnIdle() override;
  // On the user-interface thread once the job has ended: the project takes
  // over an upload's or an import's result; a failed upload leaves it reset
  // with the failure in its status, a failed import as it was.
  void FinishJob();
  // Sends a stored backup (gateway/comm/backups.h) to the gateway as a download
  // does, after the same checks and with the same backup and verify; the
  // project stays as it is. A backup that is not a configuration image is
  // refused before the job starts (kCNX_ErrBackupDamaged).
  bool Restore(const char16_t* backupPath);
  // The connected gateway's backups, newest first (reads its serial number on
  // this thread, like the information requests; serial may be null).
  bool ListGatewayBackups(CNX_BackupList* list, uint32_t* serial = nullptr);
  // The image file chosen by the user becomes the project (no gateway
  // involved): the dialog here, reading and parsing as a job.
  bool ImportConfiguration();

  // The information and operation-mode requests (user-interface thread, wait cursor).
  bool ReadGatewayInfo(CNX_GatewayInfo* info) override;
  bool ReadFieldbusInfo(CNX_ModuleInfo modules[2]) override;
  bool ReadOperationModes(CNX_OperationModeList* modes, CNX_OperationMode* current) override;
  bool SetOperationMode(const char16_t* wanted) override;

 protected:
  // On the job's thread, once a download has backed up what the gateway holds
  // and before it sends anything: false sends nothing. The command-line tool
  // downloads without asking; the configurator shows the changes first.
  virtual bool ConfirmDownload(const uint8_t* /*held*/, size_t /*size*/) { return true; }

 private:
  bool RequireNoJob();
  bool RequireIdleConnection();
  void ProjectReplaced();

  enum class JobKind { kUpload, kDownload, kImport };
  std::unique_ptr<DuxConfig> myJobProject;
  JobKind myJobKind = JobKind::kDownload;
  FND_StaticString<512> myLastImportFolder{};

  ApplicationSettings myApplicationSettings;
  DuxConfig myProjectRecord;
};
