// Runs beside a router that lacks TP_SerialGetInAmount.
#include "mod_test_support.h"

namespace {

TEST(ModPartialRouter, ARouterWithoutARequiredFunctionIsRefused) {
  for (const char* selector : {"parallel", "serial"}) {
    MOD_Path* path = reinterpret_cast<MOD_Path*>(&path);
    EXPECT_EQ(MOD_SelectPath(selector, &path), uint32_t(MOD_ERR_NO_ROUTER)) << "although it is never called";
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(ResidentRouter(), nullptr) << "unloaded again";
  }
}

}  // namespace
