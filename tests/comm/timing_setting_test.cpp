// The tool's terminal timing comes from its settings file at start-up.
#include <gtest/gtest.h>

#include <string>

#include "application.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "gateway/comm/terminal.h"
#include "support/temp_folder.h"

namespace {

std::string gScratch;

Application* Start() {
  PLT_Application* created = nullptr;
  EXPECT_EQ(PLT_Initialise(u"", Application::Create, &created), 1);
  return static_cast<Application*>(created);
}

}  // namespace

// The setting as the tool saves it, then a fresh start: the timing follows it,
// whatever the process held before. No settings file at all is the fast timing.
TEST(TimingSetting, TheToolStartsWithTheTimingItsSettingsAsk) {
  TempFolder scratch;
  gScratch = scratch.Path().string();
  PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
    return FND_TextCopy(out, capacity, gScratch.c_str()) == gScratch.size();
  });
  CNX_SetStrictTiming(true);
  Application* app = Start();
  ASSERT_NE(app, nullptr);
  EXPECT_FALSE(CNX_StrictTiming()) << "first start, no settings file";
  for (bool strict : {true, false}) {
    app->AppSettings().myStrictTiming = strict;
    ASSERT_TRUE(app->SaveSettings());
    PLT_Shutdown(app);
    CNX_SetStrictTiming(!strict);
    app = Start();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(CNX_StrictTiming(), strict);
  }
  PLT_Shutdown(app);
  CNX_SetStrictTiming(false);
  PLT_SetSpecialFolderSourceForTesting(nullptr);
}
