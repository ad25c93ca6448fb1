// Connected to a simulated gateway: BROVEX_GUI_COM names the COM port that
// scripts/check-wine-gui maps to gatewaysim (skipped without it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "connections/serial/serial_types.h"
#include "gui_harness_win32.h"

namespace {

// The serial plug-in's connection data for COMn, as the settings keep it.
void StorePort(GuiApplication& app, int port) {
  const char* id = app.Connection().SelectedId();
  auto& list = app.AppSettings().myConnectionSettings;
  CNX_ConnectionData* record = nullptr;
  for (CNX_ConnectionData* data : list)
    if (std::strncmp(data->myId, id, kCNX_ConnectionIdSize) == 0) record = data;
  if (record == nullptr) {
    record = new CNX_ConnectionData;
    std::memcpy(record->myId, id, std::min<size_t>(std::strlen(id), kCNX_ConnectionIdSize));
    list.Append(record);
  }
  SerialPortSettings settings{port, kSerialAnySerial, 57600};
  std::free(record->myData);
  record->myData = static_cast<uint8_t*>(std::malloc(sizeof settings));
  std::memcpy(record->myData, &settings, sizeof settings);
  record->mySize = sizeof settings;
}

TEST(Online, MenuAndToolbarFollowTheConnection) {
  const char* com = std::getenv("BROVEX_GUI_COM");
  if (com == nullptr || std::strncmp(com, "COM", 3) != 0) GTEST_SKIP() << "no simulated gateway (BROVEX_GUI_COM)";
  TempFolder folder;
  GuiSession session(folder);
  ASSERT_TRUE(session.Start());
  StorePort(session.App(), std::atoi(com + 3));
  session.End();
  ASSERT_TRUE(session.Start());

  session.Command(4121);
  ASSERT_TRUE(session.PumpUntil([&] { return session.App().IsConnected(); }, 20000));
  session.Settle();
  WGT_Toolbar* toolbar = session.App().myConfigView.myContent->Toolbar();
  ASSERT_NE(session.MenuItem(4122), nullptr) << "Disconnect in place of Connect";
  EXPECT_EQ(session.MenuItem(4121), nullptr);
  EXPECT_FALSE(session.MenuItem(4125)->enabled) << "no other connection while connected";
  EXPECT_TRUE(session.MenuItem(4123)->enabled);
  EXPECT_TRUE(session.MenuItem(4124)->enabled);
  EXPECT_FALSE(toolbar->IsButtonEnabled(4121));
  for (uint32_t id : {4122u, 4123u, 4124u}) EXPECT_TRUE(toolbar->IsButtonEnabled(id)) << id;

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
