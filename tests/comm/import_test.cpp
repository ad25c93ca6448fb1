// The import-configuration command of the tool's application: a configuration
// image chosen by the user becomes the project; anything else leaves it alone.
#include <gtest/gtest.h>

#include <vector>

#include "application.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "gateway/model/config_image.h"
#include "support/temp_folder.h"

namespace {

std::string gScratch;

class ImportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    gScratch = scratch.Path().string();
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, gScratch.c_str()) == gScratch.size();
    });
    PLT_Application* created = nullptr;
    ASSERT_EQ(PLT_Initialise(u"", Application::Create, &created), 1);
    app = static_cast<Application*>(created);
    app->SetUiHost(&host);
    ASSERT_TRUE(app->NewProject());
  }
  void TearDown() override {
    PLT_Shutdown(app);
    PLT_SetSpecialFolderSourceForTesting(nullptr);
  }
  std::filesystem::path WriteImage(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::path path = files / name;
    TempFolder::WriteBytes(path, bytes);
    return path;
  }
  // The command, then the job it started and the idle pass that takes its
  // result over; false with the job's error recorded when the job failed.
  bool Import(const std::filesystem::path& chosen) {
    host.myDialogPaths.push_back(chosen.empty() ? std::u16string() : chosen.u16string());
    if (!app->ExecuteCommand(kPLT_CmdApplicationFirst + kImportCommandNumber)) return false;
    if (chosen.empty()) return true;
    app->Connection().WaitForJob();
    app->OnIdle();
    uint32_t error = app->Connection().JobError();
    if (error == 0) return true;
    FND_RecordError(error);
    return false;
  }

  TempFolder scratch;
  TempFolder files;
  PLT_HeadlessHost host;
  Application* app = nullptr;
};

std::vector<uint8_t> ImageOfTypes(uint32_t lowerEntry, uint32_t upperEntry) {
  DuxConfig config;
  EXPECT_TRUE(config.SelectNetworkType(kSideLower, lowerEntry));
  EXPECT_TRUE(config.SelectNetworkType(kSideUpper, upperEntry));
  std::vector<uint8_t> image(kConfigImageBufferSize);
  size_t written = 0;
  EXPECT_TRUE(BuildConfigImage(config, image.data(), image.size(), &written));
  image.resize(written);
  return image;
}

}  // namespace

TEST_F(ImportCommand, AnImageBecomesTheProjectAndItsFolderIsRemembered) {
  std::vector<uint8_t> image = ImageOfTypes(1, 25);
  ASSERT_TRUE(Import(WriteImage("gateway.cfg", image))) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(app->Project().myMod[kSideUpper].myFieldbusType, kFieldbusAsi);
  EXPECT_EQ(app->Project().myMod[kSideLower].myFieldbusType, kFieldbusProfibus);
  EXPECT_TRUE(app->CanUndo());

  ASSERT_TRUE(Import({}));  // cancelled: done, nothing changed
  ASSERT_EQ(host.myDialogs.size(), 2u);
  EXPECT_EQ(host.myDialogs[1], u"open:" + files.Path().u16string()) << "starts where the last import was";
}

TEST_F(ImportCommand, AnythingButA288ByteImageLeavesTheProjectAsItWas) {
  ASSERT_TRUE(Import(WriteImage("gateway.cfg", ImageOfTypes(1, 25))));
  uint32_t before = app->ProjectFingerprint();
  std::vector<uint8_t> image = ImageOfTypes(2, 1);
  for (size_t size : {size_t(0), size_t(100), image.size() - 1, image.size() + 1}) {
    std::vector<uint8_t> bytes = image;
    bytes.resize(size);
    EXPECT_FALSE(Import(WriteImage("short.cfg", bytes))) << size;
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_CFG_NOT_VALID) << size;
    EXPECT_EQ(app->ProjectFingerprint(), before) << size;
  }
  ASSERT_EQ(host.myMessages.size(), 4u) << "the job shows why";
  EXPECT_EQ(host.myMessages[0].owner, nullptr);
}

// The import is a job: it runs beside the user-interface thread, reports its
// steps, and the project takes its result over only in the idle pass after it.
TEST_F(ImportCommand, TheImageIsReadAsAJobAndTakenOverAfterIt) {
  std::vector<std::u16string> steps;
  app->Connection().SetProgressObserver(
      [&](uint32_t, const char16_t* text, bool) { steps.emplace_back(text != nullptr ? text : u""); });
  uint32_t before = app->ProjectFingerprint();
  host.myDialogPaths.push_back(WriteImage("gateway.cfg", ImageOfTypes(1, 25)).u16string());
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdApplicationFirst + kImportCommandNumber));
  app->Connection().WaitForJob();
  EXPECT_EQ(app->ProjectFingerprint(), before) << "not before the idle pass";
  EXPECT_FALSE(app->ExecuteCommand(kPLT_CmdApplicationFirst + kImportCommandNumber)) << "its result still waits";
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL_REENTRY);
  app->OnIdle();
  EXPECT_NE(app->ProjectFingerprint(), before);
  EXPECT_EQ(app->Project().myMod[kSideUpper].myFieldbusType, kFieldbusAsi);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], FND_LocText("LOC_PROGRESS_STATUS_IMPORT"));
  EXPECT_EQ(steps[1], FND_LocText("LOC_PROGRESS_FINISHED"));
  app->Connection().SetProgressObserver(nullptr);
}
