#pragma once
// The rows of the main window's menu and toolbar for the application's state:
// the fixed entries, the recent files and the Tools entries merged from the
// views and the application commands. The Win32 side only draws these rows.
#include <cstdint>
#include <string>
#include <vector>

class PLT_ApplicationDataManager;

struct PLT_MenuRow {
  std::u16string myText;  // empty for a separator
  const char* myKey = nullptr;  // the localisation key behind myText, if any
  uint32_t myId = 0;            // 0 for a menu bar entry or sub-menu header
  int myLevel = 0;              // 0 menu bar entry, 1 item, 2 sub-item
  int32_t myBitmap = -1;        // bitmap resource, -1 for none
  bool myDisabled = false;
  bool IsSeparator() const { return myText.empty(); }
};

struct PLT_ToolbarRow {
  uint32_t myId = 0;       // 0 for a separator
  int32_t myBitmap = -1;
  std::u16string myTip;
  const char* myTipKey = nullptr;
  bool myEnabled = true;
  bool IsSeparator() const { return myId == 0; }
};

// A view or application command as the Tools menu and the toolbar list it.
struct PLT_ToolEntry {
  uint32_t myId = 0;
  int32_t myPosition = 0;
  std::u16string myText;
  std::u16string myTip;
  int32_t myIcon = -1;
  bool myEnabled = true;
  bool myIsView = false;
};

// Views (not the main view, not kind 8) and commands by position; on equal
// positions the command comes first.
std::vector<PLT_ToolEntry> PLT_ToolEntries(const PLT_ApplicationDataManager& application, bool connected);
std::vector<PLT_MenuRow> PLT_BuildMenuRows(const PLT_ApplicationDataManager& application, bool connected);
std::vector<PLT_ToolbarRow> PLT_BuildToolbarRows(const PLT_ApplicationDataManager& application, bool connected);
