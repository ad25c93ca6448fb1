#pragma once
// The tool as the engineer runs it: the application with its views.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "application.h"
#include "framework/win32/about_view_win32.h"
#include "framework/win32/connection_views_win32.h"
#include "gateway/views/config_view_win32.h"
#include "gateway/views/download_views_win32.h"
#include "gateway/views/mapping_view_win32.h"
#include "gateway/views/online_views_win32.h"

class GuiApplication : public Application {
 public:
  GuiApplication();
  static PLT_Application* Create();

  ConfigView myConfigView;
  MappingView myMappingView;
  PLT_AboutView myAboutView;
  // Choosing and configuring the connection, following a job.
  CNX_Win32SelectConnectionView mySelectConnectionView;
  CNX_CommDtmView myCommDtmView;
  CNX_Win32ProgressView myProgressView;
  // The gateway's identity and operation mode (while connected), the language.
  InfoView myInfoView;
  OperationModeView myOperationModeView;
  OptionsView myOptionsView;
  // Around a download: what it changes on the gateway; a backup sent back.
  DownloadChangesView myDownloadChangesView;
  RestoreView myRestoreView;

  bool AfterCreate() override;
  void OnIdle() override;

 protected:
  // On the job's thread: shows the changes on this thread's side and waits
  // for the engineer's answer (a cancelled job answers no).
  bool ConfirmDownload(const uint8_t* held, size_t size) override;

 private:
  void AskAboutChanges();

  enum class Question { kNone, kAsked, kShown, kAnswered };
  std::mutex myQuestionLock;
  std::condition_variable myQuestionChanged;
  Question myQuestion = Question::kNone;
  std::vector<uint8_t> myHeldImage;
  bool myAnswer = false;
};
