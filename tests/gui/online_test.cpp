// Connected to a simulated gateway: BROVEX_GUI_COM names the COM port that
// scripts/check-wine-gui maps to gatewaysim (skipped without it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "connections/serial/serial_types.h"
#include "gui_harness_win32.h"

namespace {

TEST(Online, MenuAndToolbarFollowTheConnection) {
  // Skipped when no gateway port is configured, since the test needs a real connection.
  if (SimulatedGatewayPort() == 0) GTEST_SKIP() << "no simulated gateway (BROVEX_GUI_COM)";
  TempFolder folder;
  GuiSession session(folder);
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(ConnectToSimulatedGateway(session));
  session.Settle();
  WGT_Toolbar* toolbar = session.App().myConfigView.myContent->Toolbar();
  // While connected, item 4122 is in the menu and 4121 is not; after disconnecting, the two swap.
  ASSERT_NE(session.MenuItem(4122), nullptr) << "Disconnect in place of Connect";
  EXPECT_EQ(session.MenuItem(4121), nullptr);
  EXPECT_FALSE(session.MenuItem(4125)->enabled) << "no other connection while connected";
  EXPECT_TRUE(session.MenuItem(4123)->enabled);
  EXPECT_TRUE(session.MenuItem(4124)->enabled);
  EXPECT_FALSE(toolbar->IsButtonEnabled(4121));
  for (uint32_t id : {4122u, 4123u, 4124u}) EXPECT_TRUE(toolbar->IsButtonEnabled(id)) << id;

  // Queued as the menu would send it, then pumped until the connection is gone. Settle afterwards
  // lets the idle passes update the menu and toolbar state.
  session.Command(4122);
  ASSERT_TRUE(session.PumpUntil([&] { return !session.App().IsConnected(); }));
  session.Settle();
  ASSERT_NE(session.MenuItem(4121), nullptr);
  EXPECT_EQ(session.MenuItem(4122), nullptr);
  EXPECT_TRUE(session.MenuItem(4125)->enabled);
  EXPECT_FALSE(session.MenuItem(4123)->enabled);
  EXPECT_TRUE(toolbar->IsButtonEnabled(4121));
  for (uint32_t id : {4122u, 4123u, 4124u}) EXPECT_FALSE(toolbar->IsButtonEnabled(id)) << id;
}

}  // namespace
