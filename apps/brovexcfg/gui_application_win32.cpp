/*
 * Adds the Windows views, a restore command, and the question a download asks before it sends
 * anything. ConfirmDownload runs on the job's thread: it stores the gateway's held image, sets
 * myQuestion to kAsked and waits on myQuestionChanged. OnIdle, on the user-interface thread, shows
 * the changes and marks the question kShown. Once the view closes, it stores the answer and
 * notifies, all under myQuestionLock.
 */
#include "gui_application_win32.h"

#include <chrono>
#include <new>

#include "foundation/error.h"
#include "gateway/model/config_image.h"
#include "gateway/model/data_folder.h"
#include "gateway/pages/project_diff.h"

namespace {

inline constexpr uint32_t kRestoreCommandNumber = 2;

}  // namespace

// The restore view reaches the backup list and the restore only through the two callbacks into
// this application given below.
GuiApplication::GuiApplication()
    : myConfigView(this, &Project()),
      myMappingView(this, &Project()),
      myAboutView(this),
      mySelectConnectionView(this),
      myCommDtmView(this, &mySelectConnectionView),
      myProgressView(this),
      myInfoView(this, this),
      myOperationModeView(this, this),
      myOptionsView(this),
      myDownloadChangesView(this),
      myRestoreView(this, RestoreRequests{
                              [this](CNX_BackupList* list, uint32_t* serial) { return ListGatewayBackups(list, serial); },
                              [this](const char16_t* path) { return Restore(path); }}) {}

PLT_Application* GuiApplication::Create() { return new (std::nothrow) GuiApplication; }

bool GuiApplication::AfterCreate() {
  if (!Application::AfterCreate()) return false;
  PLT_ApplicationCommand restore{};
  restore.myMenuKey = "LOC_RESTORE_MENU";
  restore.myTipKey = nullptr;
  restore.myNumber = kRestoreCommandNumber;
  restore.myIcon = -1;
  restore.myPosition = 1;
  restore.myHandler = [](PLT_Application& application) {
    auto& gui = static_cast<GuiApplication&>(application);
    // The command counts as done when the view could be shown.
    return gui.ShowView(&gui.myRestoreView) != nullptr;
  };
  // Unlike import, restore is enabled only while a gateway is connected.
  restore.myEnableMask = kPLT_EnabledConnected;
  return RegisterCommand(restore);
}

bool GuiApplication::ConfirmDownload(const uint8_t* held, size_t size) {
  std::unique_lock<std::mutex> lock(myQuestionLock);
  // Copied so that AskAboutChanges, on the other thread, reads its own buffer.
  myHeldImage.assign(held, held + size);
  myAnswer = false;
  myQuestion = Question::kAsked;
  // Asked and answered on the user-interface thread's idle pass.
  while (myQuestion != Question::kAnswered) {
    if (myConnection.CancelRequested()) break;
    // Waking every 50 ms lets a cancel end the wait even when no notify comes, and a cancel
    // answers no.
    myQuestionChanged.wait_for(lock, std::chrono::milliseconds(50));
  }
  bool answer = myQuestion == Question::kAnswered && myAnswer;
  // Reset to kNone so OnIdle ignores the question until the next download asks.
  myQuestion = Question::kNone;
  return answer;
}

void GuiApplication::OnIdle() {
  Application::OnIdle();
  std::lock_guard<std::mutex> lock(myQuestionLock);
  if (myQuestion == Question::kAsked) {
    // AskAboutChanges runs with the lock held, so the job's thread cannot see a half-set answer.
    AskAboutChanges();
  } else if (myQuestion == Question::kShown && !myDownloadChangesView.IsShown()) {
    myAnswer = myDownloadChangesView.Confirmed();
    myQuestion = Question::kAnswered;
    myQuestionChanged.notify_all();
  }
}

void GuiApplication::AskAboutChanges() {
  // Before: what the gateway holds, read as an import would; after: the project.
  std::vector<ProjectDifference> differences;
  std::unique_ptr<DuxConfig> held(new (std::nothrow) DuxConfig);
  char dux[kPLT_PathSize * 3];
  // Any failed step leaves compared false. The view is still asked, with that flag, so the
  // engineer can decide without the list.
  bool compared = held != nullptr && DuxDataFolder(dux, sizeof dux) &&
                  ImportConfigImage(myHeldImage.data(), myHeldImage.size(), held.get(), dux) &&
                  DiffProjects(*held, Project(), &differences);
  myDownloadChangesView.Ask(std::move(differences), compared);
  if (ShowView(&myDownloadChangesView) != nullptr) {
    myQuestion = Question::kShown;
    return;
  }
  // No window for the question: nothing is sent.
  myAnswer = false;
  myQuestion = Question::kAnswered;
  myQuestionChanged.notify_all();
}
