// The grouped parameter list: groups, rows, collapse, scrolling.
#include "widgets_test_support.h"

namespace {

constexpr int kHeader = WGT_ParameterList::kHeaderHeight;
constexpr int kRow = WGT_ParameterList::kRowHeight;

// Reads only the vertical range; nMax is the last scrollable unit, so content N high gives N - 1.
int ScrollMax(HWND window) {
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  GetScrollInfo(window, SB_VERT, &info);
  return info.nMax;
}

// Maps the window's screen rectangle into its parent's client coordinates. A RECT is two POINTs,
// so both corners are mapped; only the top is returned, in device pixels.
int DeviceTop(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect.top;
}

}  // namespace

TEST_F(WidgetsTest, ParameterGroupsAreFoundByNameAndCollapseTheirRows) {
  WGT_ParameterList list;
  ASSERT_TRUE(list.Attach(dialog.get(), WGT_Rect{10, 10, 500, 400}, kWGT_SunkenEdge, nullptr));
  // Group finds an existing group by its exact name or appends a new one, and returns its index.
  const int general = list.Group(L"General");
  const int network = list.Group(L"Network");
  EXPECT_EQ(list.Group(L"General"), general);
  // The lower-case name makes a different group, which is why three groups exist afterwards.
  EXPECT_NE(list.Group(L"general"), general);  // exact comparison
  EXPECT_EQ(list.GroupCount(), 3);

  struct RowSpec {
    int group;
    const wchar_t* label;
    WGT_ParameterList::EditorKind kind;
  };
  const RowSpec rows[] = {
      {general, L"Name", WGT_ParameterList::kText},
      {general, L"Station", WGT_ParameterList::kNumber},
      {general, L"Serial number", WGT_ParameterList::kReadOnlyText},
      {network, L"Address", WGT_ParameterList::kIpAddress},
      {network, L"Mask", WGT_ParameterList::kHexadecimal},
      {network, L"Baud rate", WGT_ParameterList::kSelection},
  };
  std::vector<WGT_Component*> editors;
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Row ids are 100 plus the index, so RowAt(4) reports 104.
    editors.push_back(list.AddRow(rows[i].group, rows[i].label, rows[i].kind, intptr_t(100 + i)));
    ASSERT_NE(editors.back(), nullptr);
    EXPECT_EQ(editors.back()->Parent(), &list);
  }
  // The row kind decides the editor's type; kNumber and kHexadecimal both give a number field and
  // differ only in mode.
  EXPECT_NE(dynamic_cast<WGT_IpField*>(editors[3]), nullptr);
  EXPECT_NE(dynamic_cast<WGT_ComboBox*>(editors[5]), nullptr);
  auto* station = dynamic_cast<WGT_NumberField*>(editors[1]);
  auto* mask = dynamic_cast<WGT_NumberField*>(editors[4]);
  ASSERT_TRUE(station != nullptr && mask != nullptr);
  EXPECT_EQ(station->GetMode(), WGT_NumberField::kDecimal);
  EXPECT_EQ(mask->GetMode(), WGT_NumberField::kHexadecimal);
  EXPECT_NE(GetWindowLongW(editors[2]->Window(), GWL_STYLE) & ES_READONLY, 0);
  EXPECT_EQ(list.RowAt(4).id, 104);

  // Every group header counts, even the empty third one: 3 headers plus 6 rows.
  const int full = 3 * kHeader + 6 * kRow;
  EXPECT_EQ(list.ContentHeight(), full);
  EXPECT_EQ(ScrollMax(list.Window()), full - 1);
  const int addressY = editors[3]->Bounds().y;

  // Collapsing hides the group's three editors and shortens the content by three rows; editors of
  // later groups move up by the same amount.
  list.SetGroupExpanded(general, false);
  EXPECT_FALSE(list.IsGroupExpanded(general));
  EXPECT_EQ(list.ContentHeight(), full - 3 * kRow);
  EXPECT_EQ(ScrollMax(list.Window()), full - 3 * kRow - 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(editors[size_t(i)]->IsVisible());
    EXPECT_FALSE(IsWindowVisible(editors[size_t(i)]->Window()));
  }
  EXPECT_TRUE(IsWindowVisible(editors[3]->Window()));
  EXPECT_EQ(editors[3]->Bounds().y, addressY - 3 * kRow);

  // A click on a header row toggles its group and tells the dialog.
  const int headerY = list.Scale(kHeader / 2);
  SendMessageW(list.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, headerY));
  EXPECT_TRUE(list.IsGroupExpanded(general));
  EXPECT_EQ(list.ContentHeight(), full);
  EXPECT_TRUE(IsWindowVisible(editors[0]->Window()));
  EXPECT_EQ(dialog->Count(kWGT_EventExpanded), 1);

  // Index 1 is the Station row; its editor's window is disabled too.
  list.EnableRow(1, false);
  EXPECT_FALSE(list.RowAt(1).enabled);
  EXPECT_FALSE(IsWindowEnabled(editors[1]->Window()));
}

TEST_F(WidgetsTest, ParameterEditorsMoveWhenTheListScrolls) {
  // Rebuilds the fixture at 144 DPI so that logical and device positions differ by a factor of
  // 1.5.
  Rebuild(144);
  WGT_ParameterList list;
  ASSERT_TRUE(list.Attach(dialog.get(), WGT_Rect{10, 10, 400, 120}, kWGT_SunkenEdge, nullptr));
  const int group = list.Group(L"Rows");
  std::vector<WGT_Component*> editors;
  for (int i = 0; i < 10; ++i) editors.push_back(list.AddRow(group, L"Row", WGT_ParameterList::kText, i));
  const int rowY = editors[4]->Bounds().y;
  EXPECT_EQ(DeviceTop(editors[4]->Window()), WGT_Core::Scale(rowY, 144));

  // Scrolling moves only the windows and leaves Bounds in content coordinates; at 144 DPI, 30
  // units are 45 device pixels.
  list.ScrollTo(0, 30);
  EXPECT_EQ(list.ScrollY(), 30);
  EXPECT_EQ(editors[4]->Bounds().y, rowY);  // logical place in the content is kept
  EXPECT_EQ(DeviceTop(editors[4]->Window()), WGT_Core::Scale(rowY, 144) - WGT_Core::Scale(30, 144));

  // Never past the end.
  list.ScrollTo(0, 100000);
  // Positions past the end are clamped to the content height minus the view height.
  EXPECT_EQ(list.ScrollY(), list.ContentHeight() - list.ViewHeight());
  // Collapsing shortens the content: the scroll position follows.
  list.SetGroupExpanded(group, false);
  // With only the header left, the content no longer exceeds the view, so the scroll position
  // falls back to 0.
  EXPECT_EQ(list.ScrollY(), 0);
  EXPECT_EQ(list.ContentHeight(), kHeader);

  // Clear removes groups and rows together and leaves no content.
  list.Clear();
  EXPECT_EQ(list.GroupCount(), 0);
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_EQ(list.ContentHeight(), 0);
}
