#pragma once
// A gateway on a line for the terminal tests: gatewaysim (or an lrzsz peer) on a
// pty, reached as a COM link in a private folder through the staged serial
// plug-in, behind a CNX_Link that the tests drive like the host does.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/os/os.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/connection_link.h"
#include "framework/folders.h"
#include "framework/localization.h"
#include "gateway/model/config_image.h"
#include "gatewaysim/sim_harness.h"
#include "serial/plugin_loader.h"
#include "support/temp_folder.h"

namespace commtest {

namespace fs = simtest::fs;

// The plug-in bound directly, with port COM<n> open.
class PluginLink : public CNX_Link {
 public:
  PluginLink() = default;
  ~PluginLink() override { Close(); }
  // Names device as COM<portNumber> in a private folder and opens it.
  bool Open(const fs::path& device, int32_t portNumber = 5, uint32_t baud = 57600);
  void Close();

  bool Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer, uint32_t* answerLength) override;
  bool CancelRequested() override { return myCancel.load(); }
  void SetGatewayMessage(const char16_t* text) override;
  bool SetDrainAllowed(bool allowed) override { return myDrain.exchange(allowed); }

  std::atomic<bool> myCancel{false};
  std::atomic<bool> myDrain{true};
  std::u16string myGatewayMessage;
  // Cancel after this many exchanges (negative: never).
  std::atomic<int64_t> myCancelAfter{-1};
  std::atomic<int64_t> myExchanges{0};

 private:
  SerialPlugin myPlugin;
  void* myHandle = nullptr;
  simtest::TempDir myComFolder;
};

// gatewaysim on its own pty, with a plug-in link to it.
struct SimGateway {
  explicit SimGateway(const std::vector<std::string>& args = {}, bool fast = true) : sim(args, fast) {}
  bool Open() { return sim.Started() && link.Open(sim.Link()); }
  simtest::Simulator sim;
  PluginLink link;
};

// A pty pair made by socat: the plug-in opens one end, an lrzsz command runs
// on the other through socat pipes (lrzsz loses bytes on a pty directly).
class LrzszPeer {
 public:
  LrzszPeer();
  ~LrzszPeer();
  // Starts command (e.g. "rb --ymodem -q") in folder, attached to the far end;
  // it is stopped after timeoutSeconds.
  bool Start(const fs::path& folder, const std::string& command, int timeoutSeconds = 60);
  // Waits for the command to end; its exit status (-1 when it left none).
  int Wait();
  const fs::path& Near() const { return myNear; }

 private:
  simtest::TempDir myDir;
  fs::path myNear;
  fs::path myFar;
  simtest::Background myPair;
  std::thread myRunner;
  int myStatus = -1;
};

std::u16string ToUtf16(const std::string& text);

// A test whose tool folders (temporary files, backups) all lie below common,
// with the program folder and the languages as the tool has them.
// The configuration image the tool would send for project.
inline std::vector<uint8_t> ImageOf(const DuxConfig& project) {
  std::vector<uint8_t> image(kConfigImageBufferSize);
  size_t written = 0;
  EXPECT_TRUE(BuildConfigImage(project, image.data(), image.size(), &written));
  image.resize(written);
  return image;
}

inline std::string gToolFolders;  // one test at a time

class ToolFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gToolFolders = common.Path().string();
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, gToolFolders.c_str()) == gToolFolders.size();
    });
    char program[4096];
    ASSERT_TRUE(FND_OsModulePath(program, sizeof program));
    PLT_SetProgramFolderFromPath(program);
    ASSERT_TRUE(PLT_LocBuildLanguageList());
  }
  void TearDown() override {
    PLT_SetSpecialFolderSourceForTesting(nullptr);
    PLT_LocFree();
  }
  TempFolder common;
};

}  // namespace commtest
