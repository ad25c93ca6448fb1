// Runs from a folder without any router.
#include "mod_test_support.h"

namespace {

TEST(ModNoRouter, SelectingReturns2AndLeavesNoLivePath) {
  MOD_Path* path = reinterpret_cast<MOD_Path*>(&path);
  EXPECT_EQ(MOD_SelectPath("parallel", &path), uint32_t(MOD_ERR_NO_ROUTER));
  EXPECT_EQ(path, nullptr);
  uint32_t selection = 7;
  path = reinterpret_cast<MOD_Path*>(&path);
  EXPECT_EQ(MOD_UserSelectPath(&selection, &path), uint32_t(MOD_ERR_NO_ROUTER));
  EXPECT_EQ(selection, 0u);
  EXPECT_EQ(path, nullptr);
  // Had the failure counted a path, this select would skip loading and call
  // into a router that is not there.
  EXPECT_EQ(MOD_SelectPath("serial", &path), uint32_t(MOD_ERR_NO_ROUTER));
}

}  // namespace
