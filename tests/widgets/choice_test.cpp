// Combo box with its pop-up list, list, splitter.
#include "widgets_test_support.h"

namespace {

// Walks the top-level windows of this thread and returns the first visible one of the toolkit's
// panel class, or null; returning FALSE stops the walk at the match.
HWND VisiblePanel() {
  struct Search {
    HWND found = nullptr;
  } search;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (IsWindowVisible(window) && wcscmp(name, WGT_Core::Instance().ClassName(kWGT_ClassPanel)) == 0) {
          reinterpret_cast<Search*>(data)->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Records each callback event with its value, in order; the recorder keeps a pointer to this log,
// so the log has to outlive any callback that can still fire.
struct EventLog {
  std::vector<std::pair<uint32_t, intptr_t>> events;
  WGT_Component::Callback Recorder() {
    return [this](WGT_Component&, uint32_t event, intptr_t value) { events.emplace_back(event, value); };
  }
};

}  // namespace

TEST_F(WidgetsTest, ComboSelectionRaisesEventsOnlyWhenTheUserChooses) {
  WGT_ComboBox combo;
  ASSERT_TRUE(combo.Attach(dialog.get(), WGT_Rect{10, 10, 160, 21}, 0, nullptr));
  EventLog log;
  combo.SetCallback(log.Recorder());
  combo.AddItem(L"9600", 9600);
  combo.AddItem(L"19200", 19200);
  combo.AddItem(L"57600", 57600);
  EXPECT_EQ(combo.Count(), 3);
  EXPECT_STREQ(combo.ItemText(2), L"57600");
  EXPECT_EQ(combo.ItemData(1), 19200);
  EXPECT_EQ(combo.ItemText(3), nullptr);

  // SetSelection is the program's choice and raises no event.
  combo.SetSelection(1);
  EXPECT_EQ(combo.Selection(), 1);
  EXPECT_TRUE(log.events.empty());

  // A choice by the user that moves the selection from 1 to 2 raises Selected, then Changed, both
  // carrying the new index.
  combo.SelectByUser(2);
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0], std::make_pair(uint32_t(kWGT_EventSelected), intptr_t(2)));
  EXPECT_EQ(log.events[1], std::make_pair(uint32_t(kWGT_EventChanged), intptr_t(2)));
  combo.SelectByUser(2);  // no change, no event
  EXPECT_EQ(log.events.size(), 2u);

  // Arrow keys on the closed box choose like the user does.
  SetFocus(combo.Window());
  // Up from index 2 selects 1 and adds the same pair of events, four in all.
  SendMessageW(combo.Window(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(combo.Selection(), 1);
  EXPECT_EQ(log.events.size(), 4u);
}

TEST_F(WidgetsTest, ComboDropDownIsATopMostPanelThatTakesNoActivation) {
  WGT_ComboBox combo;
  WGT_Button cancel;
  cancel.SetCancelStyle(true);
  ASSERT_TRUE(cancel.Attach(dialog.get(), WGT_Rect{490, 400, 100, 25}, 0, nullptr));
  ASSERT_TRUE(combo.Attach(dialog.get(), WGT_Rect{10, 10, 160, 21}, 0, nullptr));
  EventLog log;
  combo.SetCallback(log.Recorder());
  for (const wchar_t* text : {L"None", L"Even", L"Odd", L"Mark", L"Space"}) combo.AddItem(text);
  combo.SetSelection(0);
  SetFocus(combo.Window());
  HWND active = GetActiveWindow();

  // F4 opens the list in a panel that is topmost, a tool window and not activating, so the active
  // window and the focus stay where they were.
  SendMessageW(combo.Window(), WM_KEYDOWN, VK_F4, 0);
  ASSERT_TRUE(combo.IsDroppedDown());
  HWND panel = VisiblePanel();
  ASSERT_NE(panel, nullptr);
  const LONG exStyle = GetWindowLongW(panel, GWL_EXSTYLE);
  EXPECT_NE(exStyle & WS_EX_TOPMOST, 0);
  EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0);
  EXPECT_NE(exStyle & WS_EX_NOACTIVATE, 0);
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_EQ(GetFocus(), combo.Window());
  // Below the box.
  RECT box, drop;
  GetWindowRect(combo.Window(), &box);
  GetWindowRect(panel, &drop);
  // The panel's top edge meets the box's bottom edge, and their left edges match.
  EXPECT_EQ(drop.top, box.bottom);
  EXPECT_EQ(drop.left, box.left);

  // Escape closes the list and presses nothing.
  SendMessageW(combo.Window(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(combo.IsDroppedDown());
  EXPECT_FALSE(cancel.TakeClicked());
  EXPECT_TRUE(log.events.empty());

  // A click on the third item of the list chooses it and closes the list.
  SendMessageW(combo.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ASSERT_TRUE(combo.IsDroppedDown());
  panel = VisiblePanel();
  HWND list = GetWindow(panel, GW_CHILD);
  ASSERT_NE(list, nullptr);
  // The middle of the third row is two item heights plus half of one, scaled to the window's DPI,
  // so it lands on index 2; the pointer moves over it before the release.
  const int y = combo.Scale(2 * WGT_List::kItemHeight + WGT_List::kItemHeight / 2);
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(10, y));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(10, y));
  EXPECT_FALSE(combo.IsDroppedDown());
  EXPECT_EQ(combo.Selection(), 2);
  // Choosing from the list raises two events, the first of them Selected.
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0].first, uint32_t(kWGT_EventSelected));

  // Opened again, the list closes when the box loses the focus.
  SendMessageW(combo.Window(), WM_KEYDOWN, VK_F4, 0);
  ASSERT_TRUE(combo.IsDroppedDown());
  // Moving the focus to another control closes the list and hides its panel.
  SetFocus(cancel.Window());
  EXPECT_FALSE(combo.IsDroppedDown());
  EXPECT_EQ(VisiblePanel(), nullptr);
}

TEST_F(WidgetsTest, ListSelectsByClickAndKeysSkippingDisabledItems) {
  WGT_List list;
  ASSERT_TRUE(list.Attach(dialog.get(), WGT_Rect{10, 10, 200, 100}, kWGT_SunkenEdge, nullptr));
  EventLog log;
  list.SetCallback(log.Recorder());
  // COM2 at index 1 is added disabled; nine more items make twelve, and ContentHeight is their
  // count times the item height.
  list.AddItem(L"COM1", 1);
  list.AddItem(L"COM2", 2, false);
  list.AddItem(L"COM3", 3);
  for (int i = 4; i <= 12; ++i) list.AddItem(L"COMx", i);
  EXPECT_FALSE(list.ItemEnabled(1));
  EXPECT_EQ(list.ContentHeight(), 12 * WGT_List::kItemHeight);

  list.SetSelection(0);
  EXPECT_TRUE(log.events.empty());
  SetFocus(list.Window());
  // Down from index 0 skips the disabled index 1 and lands on 2, with one Selected event.
  SendMessageW(list.Window(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(list.Selection(), 2);  // COM2 is disabled
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0], std::make_pair(uint32_t(kWGT_EventSelected), intptr_t(2)));

  // A click on the disabled item changes nothing.
  const int y = list.Scale(WGT_List::kItemHeight + 5);
  SendMessageW(list.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, y));
  EXPECT_EQ(list.Selection(), 2);
  EXPECT_EQ(log.events.size(), 1u);

  // End scrolls the last item into view.
  SendMessageW(list.Window(), WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(list.Selection(), 11);
  EXPECT_GT(list.ScrollY(), 0);
  EXPECT_LE(list.ScrollY(), list.ContentHeight() - list.ViewHeight());
}

TEST_F(WidgetsTest, SplitterDragStaysWithinItsLimits) {
  WGT_Splitter splitter;
  ASSERT_TRUE(splitter.Attach(dialog.get(), WGT_Rect{200, 0, 6, 440}, 0, nullptr));
  // Limits for the splitter's left edge: a drag is clamped to 100..400.
  splitter.SetLimits(100, 400);
  std::vector<intptr_t> positions;
  splitter.SetCallback([&](WGT_Component&, uint32_t event, intptr_t value) {
    if (event == kWGT_EventSplitter) positions.push_back(value);
  });
  wchar_t name[64] = {};
  GetClassNameW(splitter.Window(), name, 64);
  EXPECT_STREQ(name, WGT_Core::Instance().ClassName(kWGT_ClassVSize));

  SendMessageW(splitter.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 100));
  // Pressed at x = 3 and moved to 53, a 50-pixel drag moves the left edge from 200 to 250.
  SendMessageW(splitter.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(53, 100));
  EXPECT_EQ(splitter.Bounds().x, 250);
  // The window moved with it; the next point is relative to the new place.
  SendMessageW(splitter.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-497), 100));
  EXPECT_EQ(splitter.Bounds().x, 100);
  SendMessageW(splitter.Window(), WM_LBUTTONUP, 0, MAKELPARAM(3, 100));
  // After the release, moving the pointer drags nothing.
  SendMessageW(splitter.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(80, 100));
  EXPECT_EQ(splitter.Bounds().x, 100);
  // Each drag step reports its clamped position as a splitter event.
  EXPECT_EQ(positions, (std::vector<intptr_t>{250, 100}));
}
