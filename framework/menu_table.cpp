/*
 * Builds the rows of the main menu and the toolbar from the application's commands and views.
 * PLT_ToolEntries merges registered commands and listed views into one list ordered by position.
 * PLT_BuildMenuRows places that list inside fixed File, Edit, Online, Tools and Help rows, and
 * PLT_BuildToolbarRows appends it after fixed buttons. Both recompute enabled states from the
 * connection flag on every call. Texts are copied out of the text table at build time, so rows
 * built before a language change keep the old texts.
 */
#include "menu_table.h"

#include <algorithm>

#include "application.h"
#include "foundation/loc_table.h"

namespace {

std::u16string Text(const char* key) {
  // A null key, or one missing from the table, gives an empty string.
  const char16_t* text = key != nullptr ? FND_LocText(key) : nullptr;
  return text != nullptr ? std::u16string(text) : std::u16string();
}

PLT_MenuRow Row(const char* key, uint32_t id, int level, int32_t bitmap, bool disabled = false) {
  PLT_MenuRow row;
  row.myText = Text(key);
  // An untranslated key is shown as the key itself, with each byte widened to a char16_t.
  if (row.myText.empty() && key != nullptr) row.myText = std::u16string(key, key + std::char_traits<char>::length(key));
  row.myKey = key;
  row.myId = id;
  row.myLevel = level;
  row.myBitmap = bitmap;
  row.myDisabled = disabled;
  return row;
}

PLT_MenuRow Separator(int level = 1) {
  // A separator is a row with no text and id 0 at the given level.
  PLT_MenuRow row;
  row.myLevel = level;
  return row;
}

bool MaskAllows(uint32_t mask, bool connected) {
  return (mask & (connected ? kPLT_EnabledConnected : kPLT_EnabledDisconnected)) != 0;
}

}  // namespace

std::vector<PLT_ToolEntry> PLT_ToolEntries(const PLT_ApplicationDataManager& application, bool connected) {
  std::vector<PLT_ToolEntry> entries;
  for (uint32_t i = 0; i < application.CommandCount(); ++i) {
    const PLT_ApplicationCommand* c = application.CommandAt(i);
    PLT_ToolEntry e;
    e.myId = kPLT_CmdApplicationFirst + c->myNumber;
    e.myPosition = c->myPosition;
    e.myText = Text(c->myMenuKey);
    // Without a tip key, the tip repeats the menu text.
    e.myTip = c->myTipKey != nullptr ? Text(c->myTipKey) : e.myText;
    e.myIcon = c->myIcon;
    e.myEnabled = MaskAllows(c->myEnableMask, connected);
    entries.push_back(e);
  }
  // Commands first on equal positions: a stable sort of commands, then views
  // inserted after every entry of the same or a smaller position.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PLT_ToolEntry& a, const PLT_ToolEntry& b) { return a.myPosition < b.myPosition; });
  // Each view goes before the first entry with a larger position, i.e. after all entries of equal
  // position. With commands at 10 and 20, a view at 10 lands between them. The main view and
  // unlisted views are left out.
  PLT_ViewBase* main = application.MainView();
  for (PLT_ViewBase* v = application.FirstView(); v != nullptr; v = v->Next()) {
    if (v == main || v->Kind() == kPLT_ViewKindUnlisted) continue;
    PLT_ToolEntry e;
    e.myId = kPLT_CmdShowViewFirst + v->Id();
    e.myPosition = v->Position();
    e.myText = v->Title() != nullptr ? v->Title() : u"";
    e.myTip = v->Tooltip() != nullptr ? v->Tooltip() : e.myText;
    e.myIcon = v->ToolbarIcon();
    e.myEnabled = v->EnabledFor(connected);
    e.myIsView = true;
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&](const PLT_ToolEntry& other) { return other.myPosition > e.myPosition; });
    entries.insert(at, e);
  }
  return entries;
}

std::vector<PLT_MenuRow> PLT_BuildMenuRows(const PLT_ApplicationDataManager& application, bool connected) {
  std::vector<PLT_MenuRow> rows;
  rows.push_back(Row("PLT_LOC_MENU_FILE", 0, 0, -1));
  rows.push_back(Row("PLT_LOC_MENU_NEW", kPLT_CmdNew, 1, 903));
  rows.push_back(Row("PLT_LOC_MENU_OPEN", kPLT_CmdOpen, 1, 904));
  rows.push_back(Row("PLT_LOC_MENU_SAVE", kPLT_CmdSave, 1, 905));
  rows.push_back(Row("PLT_LOC_MENU_SAVEAS", kPLT_CmdSaveAs, 1, 906));
  rows.push_back(Separator());
  auto* recent = application.RecentFiles();
  uint32_t recentCount = recent != nullptr ? recent->Count() : 0;
  // Recent files is disabled when the list is empty. Its entries sit one level deeper, with
  // consecutive ids from kPLT_CmdRecentFirst.
  rows.push_back(Row("PLT_LOC_MENU_RECENTFILES", 0, 1, -1, recentCount == 0));
  for (uint32_t i = 0; i < recentCount; ++i) {
    PLT_MenuRow row;
    row.myText = (*recent)[i].myText;
    row.myId = kPLT_CmdRecentFirst + i;
    row.myLevel = 2;
    rows.push_back(row);
  }
  rows.push_back(Separator());
  rows.push_back(Row("PLT_LOC_MENU_EXIT", kPLT_CmdExit, 1, 908));

  rows.push_back(Row("PLT_LOC_MENU_EDIT", 0, 0, -1));
  rows.push_back(Row("PLT_LOC_MENU_UNDO", kPLT_CmdUndo, 1, 901, !application.CanUndo()));
  rows.push_back(Row("PLT_LOC_MENU_REDO", kPLT_CmdRedo, 1, 902, !application.CanRedo()));

  rows.push_back(Row("PLT_LOC_MENU_ONLINE", 0, 0, -1));
  // Selecting a connection is disabled while connected, and Connect is replaced by Disconnect.
  rows.push_back(Row("PLT_LOC_MENU_SELECTCON", kPLT_CmdSelectConnection, 1, 909, connected));
  rows.push_back(Separator());
  rows.push_back(connected ? Row("PLT_LOC_MENU_DISCONNECT", kPLT_CmdDisconnect, 1, 911)
                           : Row("PLT_LOC_MENU_CONNECT", kPLT_CmdConnect, 1, 910));
  rows.push_back(Separator());
  rows.push_back(Row("PLT_LOC_MENU_UPLOAD", kPLT_CmdUpload, 1, 913, !connected));
  rows.push_back(Row("PLT_LOC_MENU_DOWNLOAD", kPLT_CmdDownload, 1, 912, !connected));

  rows.push_back(Row("PLT_LOC_MENU_TOOLS", 0, 0, -1));
  std::vector<PLT_ToolEntry> tools = PLT_ToolEntries(application, connected);
  for (size_t i = 0; i < tools.size(); ++i) {
    // A separator is inserted wherever the position changes between neighbouring tool entries.
    if (i > 0 && tools[i].myPosition != tools[i - 1].myPosition) rows.push_back(Separator());
    PLT_MenuRow row;
    row.myText = tools[i].myText;
    row.myId = tools[i].myId;
    row.myLevel = 1;
    row.myBitmap = tools[i].myIcon;
    row.myDisabled = !tools[i].myEnabled;
    rows.push_back(row);
  }

  rows.push_back(Row("PLT_LOC_MENU_HELP", 0, 0, -1));
  // The Help menu and its item use the same key.
  rows.push_back(Row("PLT_LOC_MENU_HELP", kPLT_CmdHelp, 1, 917));
  rows.push_back(Separator());
  rows.push_back(Row("PLT_LOC_MENU_ABOUT", kPLT_CmdAbout, 1, 916));
  return rows;
}

std::vector<PLT_ToolbarRow> PLT_BuildToolbarRows(const PLT_ApplicationDataManager& application, bool connected) {
  struct Fixed {
    uint32_t id;
    int32_t bitmap;
    const char* key;
    int enable;  // 0 always, 1 only connected, 2 only disconnected
  };
  // Rows with id 0, bitmap -1 and a null key act as separators, and their tip is empty.
  static const Fixed fixed[] = {
      {kPLT_CmdNew, 903, "PLT_LOC_TOOLBAR_NEW", 0},
      {kPLT_CmdOpen, 904, "PLT_LOC_TOOLBAR_OPEN", 0},
      {kPLT_CmdSave, 905, "PLT_LOC_TOOLBAR_SAVE", 0},
      {kPLT_CmdSaveAs, 906, "PLT_LOC_TOOLBAR_SAVEAS", 0},
      {0, -1, nullptr, 0},
      {kPLT_CmdConnect, 910, "PLT_LOC_TOOLBAR_CONNECT", 2},
      {kPLT_CmdDisconnect, 911, "PLT_LOC_TOOLBAR_DISCONNECT", 1},
      {0, -1, nullptr, 0},
      {kPLT_CmdUpload, 913, "PLT_LOC_TOOLBAR_UPLOAD", 1},
      {kPLT_CmdDownload, 912, "PLT_LOC_TOOLBAR_DOWNLOAD", 1},
      {0, -1, nullptr, 0},
  };
  std::vector<PLT_ToolbarRow> rows;
  for (const Fixed& f : fixed) {
    PLT_ToolbarRow row;
    row.myId = f.id;
    row.myBitmap = f.bitmap;
    row.myTipKey = f.key;
    row.myTip = Text(f.key);
    // Code 0 is always enabled, 1 needs a connection and 2 needs none. For example, code 2 while
    // disconnected compares false with false and gives true.
    row.myEnabled = f.enable == 0 || (f.enable == 1) == connected;
    rows.push_back(row);
  }
  for (const PLT_ToolEntry& e : PLT_ToolEntries(application, connected)) {
    // Tool entries without an icon are left off the toolbar. Tool rows keep myTipKey at its
    // default.
    if (e.myIcon < 0) continue;
    PLT_ToolbarRow row;
    row.myId = e.myId;
    row.myBitmap = e.myIcon;
    row.myTip = e.myTip;
    row.myEnabled = e.myEnabled;
    rows.push_back(row);
  }
  return rows;
}
