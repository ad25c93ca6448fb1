// The grouped parameter list: header rows with a toggle, rows of label + editor.
#include <windows.h>

#include <algorithm>

#include "wgt_internal.h"
#include "wgt_widgets.h"

namespace {

// Sizes are logical pixels; Paint scales them with the window's DPI.
constexpr int kIndent = 22;        // labels start right of the toggles
constexpr int kToggleSize = 9;
constexpr int kEditorHeight = 21;
constexpr int kEditorGap = 6;      // between label column and editor, and at the right edge

// Returns a new, unattached editor for the kind, or null for a kind not listed; the caller owns
// it.
WGT_Component* MakeEditor(WGT_ParameterList::EditorKind kind) {
  switch (kind) {
    case WGT_ParameterList::kText:
      return new WGT_TextField();
    case WGT_ParameterList::kNumber: {
      auto* field = new WGT_NumberField();
      field->SetMode(WGT_NumberField::kDecimal, 0);
      return field;
    }
    case WGT_ParameterList::kHexadecimal: {
      auto* field = new WGT_NumberField();
      field->SetMode(WGT_NumberField::kHexadecimal, 0);
      return field;
    }
    case WGT_ParameterList::kIpAddress:
      return new WGT_IpField();
    case WGT_ParameterList::kSelection:
      return new WGT_ComboBox();
    case WGT_ParameterList::kReadOnlyText: {
      auto* field = new WGT_TextField();
      field->SetReadOnly(true);
      return field;
    }
    case WGT_ParameterList::kButton:
      return new WGT_Button();
  }
  return nullptr;
}

// Draws a framed box with a minus sign, plus a vertical bar when collapsed. For size 9 the box
// spans centre - 4 up to centre + 5 (exclusive), which is 9 pixels.
void DrawToggle(HDC dc, int centreX, int centreY, int size, bool expanded) {
  RECT box = {centreX - size / 2, centreY - size / 2, centreX - size / 2 + size, centreY - size / 2 + size};
  WGT_FillSolid(dc, box, GetSysColor(COLOR_WINDOW));
  FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  const int arm = std::max(size / 2 - 2, 2);
  const int thickness = std::max(size / 9, 1);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  // For size 9: arm = max(9 / 2 - 2, 2) = 2 and thickness = 1, so the bar runs from centre - 2 to
  // centre + 3 (exclusive), 5 pixels centred. An even size drops one pixel on the right so the
  // sign stays symmetric.
  RECT across = {centreX - arm, centreY - thickness / 2, centreX + arm + 1 - (size % 2 == 0 ? 1 : 0),
                 centreY - thickness / 2 + thickness};
  WGT_FillSolid(dc, across, ink);
  if (!expanded) {
    RECT down = {centreX - thickness / 2, centreY - arm, centreX - thickness / 2 + thickness,
                 centreY + arm + 1 - (size % 2 == 0 ? 1 : 0)};
    WGT_FillSolid(dc, down, ink);
  }
}

}  // namespace

// The list owns every editor it created.
WGT_ParameterList::~WGT_ParameterList() {
  for (Row& row : myRows) delete row.editor;
  myRows.clear();
}

bool WGT_ParameterList::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // Set before the base Attach, whose UpdateScrollBars reads it: the vertical bar stays visible
  // (disabled when nothing scrolls), so the view width does not change as groups open and close.
  myAlwaysVertical = true;
  if (!WGT_ScrollableComponent::Attach(parent, rect, flags, font)) return false;
  // The list is what the wheel scrolls, even while an editor in it has the focus.
  WGT_Core::Instance().SetWheelFocus(myWindow);
  Relayout();
  return true;
}

// Group indices handed out earlier are no longer valid after this.
void WGT_ParameterList::Clear() {
  for (Row& row : myRows) delete row.editor;
  myRows.clear();
  myGroups.clear();
  myLines.clear();
  myScrollY = myScrollX = 0;
  Relayout();
}

// Returns the index of the group with this name, appending a new, expanded group when none
// matches. A null name counts as the empty name, and equal names share one group.
int WGT_ParameterList::Group(const wchar_t* name) {
  const std::wstring wanted = name != nullptr ? name : L"";
  for (size_t i = 0; i < myGroups.size(); ++i) {
    if (myGroups[i].name == wanted) return int(i);
  }
  myGroups.push_back(GroupEntry{wanted, true});
  Relayout();
  return int(myGroups.size()) - 1;
}

void WGT_ParameterList::SetGroupExpanded(int group, bool expanded) {
  // Out-of-range indices and unchanged states return without a relayout.
  if (group < 0 || group >= GroupCount() || myGroups[size_t(group)].expanded == expanded) return;
  myGroups[size_t(group)].expanded = expanded;
  Relayout();
}

bool WGT_ParameterList::IsGroupExpanded(int group) const {
  return group >= 0 && group < GroupCount() && myGroups[size_t(group)].expanded;
}

// Needs an attached list and an existing group. Returns the editor, which the list owns, or null;
// the row index is its position in the order of AddRow calls.
WGT_Component* WGT_ParameterList::AddRow(int group, const wchar_t* label, EditorKind kind, intptr_t id) {
  if (group < 0 || group >= GroupCount() || myWindow == nullptr) return nullptr;
  WGT_Component* editor = MakeEditor(kind);
  if (editor == nullptr) return nullptr;
  // Placed by Relayout; hidden until then so a collapsed group never shows it.
  if (!editor->Attach(this, WGT_Rect{0, 0, 10, kEditorHeight}, 0, nullptr)) {
    delete editor;
    return nullptr;
  }
  editor->Show(false);
  Row row;
  row.label = label != nullptr ? label : L"";
  row.kind = kind;
  row.editor = editor;
  row.group = group;
  row.id = id;
  myRows.push_back(row);
  Relayout();
  return editor;
}

// Greys the label at the next paint and disables the editor itself.
void WGT_ParameterList::EnableRow(int row, bool enable) {
  if (row < 0 || row >= RowCount()) return;
  myRows[size_t(row)].enabled = enable;
  myRows[size_t(row)].editor->Enable(enable);
  Invalidate();
}

void WGT_ParameterList::SetContentSize(int width, int height) {
  WGT_ScrollableComponent::SetContentSize(width, height);
}

// Each selection editor's drop-down is closed before the content moves.
void WGT_ParameterList::ScrollTo(int x, int y) {
  // An open drop-down would be left floating where its field was.
  for (Row& row : myRows) {
    if (row.kind == kSelection) static_cast<WGT_ComboBox*>(row.editor)->ShowDropDown(false);
  }
  WGT_ScrollableComponent::ScrollTo(x, y);
}

// Relayout runs only when the width changed, since editor widths depend on it; a change of height
// alone keeps the layout.
void WGT_ParameterList::ApplyPosition() {
  WGT_ScrollableComponent::ApplyPosition();
  if (myWindow != nullptr && ViewWidth() != myLaidOutWidth) Relayout();
}

// Rebuilds myLines in logical content coordinates: each group's header, followed by its rows in
// insertion order when it is expanded. Editors of collapsed groups are hidden, the others are
// moved into place. The content width passed is 0, so the list never scrolls sideways.
void WGT_ParameterList::Relayout() {
  if (myWindow == nullptr) return;
  const int width = ViewWidth();
  myLaidOutWidth = width;
  const int editorX = myLabelWidth + kEditorGap;
  // View 300 with label width 100: editors start at 106 and are 300 - 106 - 6 = 188 wide, never
  // below 20.
  const int editorWidth = std::max(width - editorX - kEditorGap, 20);
  myLines.clear();
  int y = 0;
  for (size_t g = 0; g < myGroups.size(); ++g) {
    myLines.push_back(Line{int(g), -1, y});
    y += kHeaderHeight;
    for (size_t r = 0; r < myRows.size(); ++r) {
      Row& row = myRows[r];
      if (row.group != int(g)) continue;
      if (!myGroups[g].expanded) {
        if (row.editor->IsVisible()) row.editor->Show(false);
        continue;
      }
      myLines.push_back(Line{int(g), int(r), y});
      // The editor is centred vertically in its row.
      row.editor->SetBounds(editorX, y + (kRowHeight - kEditorHeight) / 2, editorWidth, kEditorHeight);
      if (!row.editor->IsVisible()) row.editor->Show(true);
      y += kRowHeight;
    }
  }
  // SetContentSize also pulls the scroll offset back into range for a shorter list.
  SetContentSize(0, y);
  Invalidate();
}

// Line tops and bottoms are scaled separately from logical y, so adjacent lines meet without
// rounding gaps.
void WGT_ParameterList::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  WGT_FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
  const UINT dpi = Dpi();
  const int offset = WGT_Core::Scale(myScrollY, dpi);
  WGT_Core& core = WGT_Core::Instance();
  const bool usable = IsEnabled() && core.GlobalEnable();
  for (const Line& line : myLines) {
    const int top = WGT_Core::Scale(line.y, dpi) - offset;
    const int height = line.row < 0 ? kHeaderHeight : kRowHeight;
    const int bottom = WGT_Core::Scale(line.y + height, dpi) - offset;
    // Lines are in increasing y, so the loop skips lines above the view and stops at the first one
    // below it.
    if (bottom <= 0) continue;
    if (top >= client.bottom) break;
    if (line.row < 0) {
      const GroupEntry& group = myGroups[size_t(line.group)];
      // The header band leaves its last pixel row for the shadow-coloured rule.
      RECT band = {0, top, client.right, bottom - 1};
      WGT_FillSolid(dc, band, GetSysColor(COLOR_BTNFACE));
      RECT rule = {0, bottom - 1, client.right, bottom};
      WGT_FillSolid(dc, rule, GetSysColor(COLOR_BTNSHADOW));
      // The |1 turns an even size into the next odd one, e.g. 14 becomes 15.
      int toggle = WGT_Core::Scale(kToggleSize, dpi) | 1;  // odd: the sign sits on the centre pixel
      DrawToggle(dc, WGT_Core::Scale(kIndent / 2, dpi), (top + bottom - 1) / 2, toggle, group.expanded);
      RECT text = {WGT_Core::Scale(kIndent, dpi), top, client.right - WGT_Core::Scale(4, dpi), bottom - 1};
      WGT_DrawText(dc, core.BoldFont(dpi), group.name.c_str(), text,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                   GetSysColor(usable ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      continue;
    }
    const Row& row = myRows[size_t(line.row)];
    // The label is clipped at myLabelWidth; the editor starts kEditorGap to the right of it.
    RECT text = {WGT_Core::Scale(kIndent, dpi), top, WGT_Core::Scale(myLabelWidth, dpi), bottom};
    WGT_DrawText(dc, CurrentFont(), row.label.c_str(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                 GetSysColor(usable && row.enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
}

// A left click anywhere on a group header flips that group's state and raises kWGT_EventExpanded;
// clicks on rows are left to the editors.
void WGT_ParameterList::OnMouse(UINT message, int, int y, WPARAM) {
  if (message != WM_LBUTTONDOWN) return;
  const int contentY = y + myScrollY;
  for (const Line& line : myLines) {
    if (line.row >= 0 || contentY < line.y || contentY >= line.y + kHeaderHeight) continue;
    const bool expanded = !IsGroupExpanded(line.group);
    SetGroupExpanded(line.group, expanded);
    Raise(kWGT_EventExpanded, line.group);
    return;
  }
}
