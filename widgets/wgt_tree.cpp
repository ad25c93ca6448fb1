// The tree: a thin wrapper over the system tree view.
#include <windows.h>

#include <commctrl.h>

#include "wgt_internal.h"
#include "wgt_widgets.h"

namespace {

// Node handles are the control's own item handles, so converting one is a cast and nothing is
// looked up.
HTREEITEM Item(WGT_Tree::Node node) { return static_cast<HTREEITEM>(node); }

// Pre-order walk over every node, collapsed or not.
template <typename Visit>
void Walk(const WGT_Tree& tree, WGT_Tree::Node node, Visit&& visit) {
  // Each sibling is visited first and its children follow recursively, so A with children B (child
  // D) and C is visited as A, B, D, C. SaveExpansion and RestoreExpansion rely on this order to
  // match their positions.
  for (; node != nullptr; node = tree.NextSibling(node)) {
    visit(node);
    Walk(tree, tree.FirstChild(node), visit);
  }
}

}  // namespace

// The image list belongs to the tree once SetImageBitmaps has installed it.
WGT_Tree::~WGT_Tree() {
  if (myImages != nullptr) ImageList_Destroy(myImages);
}

bool WGT_Tree::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // No horizontal bar: a long node text is cut and shown whole in its tooltip.
  DWORD style = WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_NOHSCROLL |
                TVS_SHOWSELALWAYS;
  if (!CreateAndBind(parent, rect, flags, font, WC_TREEVIEWW, style, WS_EX_CLIENTEDGE)) return false;
  myFocusable = true;
  // Reflected WM_NOTIFY messages from the parent reach Hook, which turns them into kWGT events.
  myMessageHook = Hook;
  WGT_Core::Instance().Subclass(myWindow);
  return true;
}

bool WGT_Tree::Hook(WGT_Component& self, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  auto& tree = static_cast<WGT_Tree&>(self);
  // Any other message is left unhandled by returning false.
  if (message != kWGT_Reflect + WM_NOTIFY) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
    case TVN_SELCHANGEDW: {
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      // myFilling is set while the program changes the tree, so selection changes from Clear,
      // AddNode or Select raise nothing. A null new item raises nothing either.
      if (!tree.myFilling && change->itemNew.hItem != nullptr) {
        tree.Raise(kWGT_EventSelected, intptr_t(tree.NodeData(change->itemNew.hItem)));
      }
      return true;
    }
    case TVN_ITEMEXPANDEDW: {
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      // The same event is raised for a collapse as for an expansion; a handler must ask
      // IsExpanded.
      if (!tree.myFilling) tree.Raise(kWGT_EventExpanded, tree.NodeData(change->itemNew.hItem));
      return true;
    }
    case TVN_ENDLABELEDITW: {
      const auto* edit = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
      if (edit->item.pszText == nullptr) return true;  // editing cancelled
      // The new text is in place before anyone hears of it.
      TVITEMW item = {};
      item.mask = TVIF_TEXT;
      item.hItem = edit->item.hItem;
      item.pszText = edit->item.pszText;
      SendMessageW(tree.myWindow, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      tree.Raise(kWGT_EventChanged, tree.NodeData(edit->item.hItem));
      *result = TRUE;
      return true;
    }
    default:
      // Other notifications return false so they stay unhandled.
      return false;
  }
}

void WGT_Tree::Clear() {
  if (myWindow == nullptr) return;
  // Deleting TVI_ROOT removes every node. If the selected node goes, the control sends a selection
  // change, which the flag keeps silent.
  myFilling = true;
  SendMessageW(myWindow, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  myFilling = false;
}

WGT_Tree::Node WGT_Tree::AddNode(Node parent, const wchar_t* text, intptr_t data, int image) {
  if (myWindow == nullptr) return nullptr;
  TVINSERTSTRUCTW insert = {};
  // A null parent makes a root node, and TVI_LAST appends, so siblings keep the order in which
  // they were added.
  insert.hParent = parent != nullptr ? Item(parent) : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<wchar_t*>(text != nullptr ? text : L"");
  insert.item.lParam = data;
  // A negative image becomes I_IMAGENONE. The same index is used selected and unselected, so the
  // icon never changes on selection.
  insert.item.iImage = insert.item.iSelectedImage = image >= 0 ? image : I_IMAGENONE;
  myFilling = true;
  // A failed insert returns null.
  auto node = reinterpret_cast<HTREEITEM>(SendMessageW(myWindow, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  myFilling = false;
  return node;
}

bool WGT_Tree::SetImageBitmaps(const HBITMAP* bitmaps, int count) {
  if (myWindow == nullptr) return false;
  const int size = Scale(16);
  HIMAGELIST images = WGT_CreateImageList(size, count);
  if (images == nullptr) return false;
  HDC screen = GetDC(nullptr);
  for (int i = 0; i < count; ++i) {
    // Scaled copy with the magenta key kept exact.
    HBITMAP scaled = CreateCompatibleBitmap(screen, size, size);
    // Each source is stretched onto a new screen-compatible bitmap; the caller's bitmaps are only
    // read.
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, bitmaps[i]);
    HGDIOBJ oldTo = SelectObject(to, scaled);
    BITMAP info = {};
    GetObjectW(bitmaps[i], sizeof info, &info);
    // COLORONCOLOR drops or repeats pixels instead of averaging them, so no blended near-magenta
    // colours appear at the edges.
    SetStretchBltMode(to, COLORONCOLOR);
    // A top-down DIB reports a negative height, so -16 is read as 16 rows.
    StretchBlt(to, 0, 0, size, size, from, 0, 0, info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight,
               SRCCOPY);
    // The original objects go back into both DCs before the DCs are deleted.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    // Pixels exactly RGB(255, 0, 255) become the mask. Image index i is bitmaps[i].
    ImageList_AddMasked(images, scaled, RGB(255, 0, 255));
    DeleteObject(scaled);
  }
  ReleaseDC(nullptr, screen);
  // The new list is installed before the old one is destroyed, so the control never holds a
  // destroyed list.
  SendMessageW(myWindow, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  if (myImages != nullptr) ImageList_Destroy(myImages);
  myImages = images;
  return true;
}

bool WGT_Tree::SetImages(HINSTANCE module, const int* resourceIds, int count) {
  std::vector<HBITMAP> bitmaps;
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    auto bitmap = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(resourceIds[i]), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // The first resource that fails to load stops the loop, and no images are set.
    if (bitmap == nullptr) {
      ok = false;
      break;
    }
    bitmaps.push_back(bitmap);
  }
  if (ok) ok = SetImageBitmaps(bitmaps.data(), int(bitmaps.size()));
  // Loaded bitmaps are deleted on success and failure alike, because SetImageBitmaps keeps only
  // scaled copies.
  for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
  return ok;
}

void WGT_Tree::Expand(Node node, bool expand) {
  if (myWindow == nullptr || node == nullptr) return;
  // The program's own expansion is no user event.
  const bool filling = myFilling;
  myFilling = true;
  SendMessageW(myWindow, TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(node));
  myFilling = filling;
}

void WGT_Tree::ExpandAll() {
  myFilling = true;
  Walk(*this, FirstRoot(), [this](Node node) {
    // Walk also reaches nodes under collapsed parents, so every level opens. Childless nodes are
    // skipped.
    if (FirstChild(node) != nullptr) Expand(node, true);
  });
  myFilling = false;
}

void WGT_Tree::Select(Node node) {
  if (myWindow == nullptr) return;
  myFilling = true;
  // TVGN_CARET makes the node the focused selection, as a click would.
  SendMessageW(myWindow, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
  myFilling = false;
}

void WGT_Tree::SelectByUser(Node node) {
  Select(node);
  // Select raises nothing, so the event is raised here. A null node clears the selection and
  // raises nothing.
  if (node != nullptr) Raise(kWGT_EventSelected, NodeData(node));
}

WGT_Tree::Node WGT_Tree::Selection() const {
  if (myWindow == nullptr) return nullptr;
  return reinterpret_cast<Node>(SendMessageW(myWindow, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

intptr_t WGT_Tree::NodeData(Node node) const {
  if (myWindow == nullptr || node == nullptr) return 0;
  TVITEMW item = {};
  item.mask = TVIF_PARAM;
  item.hItem = Item(node);
  // A failed lookup returns 0, the same as a node whose data is 0.
  if (!SendMessageW(myWindow, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

std::wstring WGT_Tree::NodeText(Node node) const {
  if (myWindow == nullptr || node == nullptr) return std::wstring();
  // Longer labels come back cut to 511 characters.
  wchar_t buffer[512] = {};
  TVITEMW item = {};
  item.mask = TVIF_TEXT;
  item.hItem = Item(node);
  item.pszText = buffer;
  item.cchTextMax = int(sizeof buffer / sizeof buffer[0]);
  if (!SendMessageW(myWindow, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return std::wstring();
  return std::wstring(item.pszText != nullptr ? item.pszText : L"");
}

WGT_Tree::Node WGT_Tree::FirstRoot() const {
  if (myWindow == nullptr) return nullptr;
  return reinterpret_cast<Node>(SendMessageW(myWindow, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

WGT_Tree::Node WGT_Tree::FirstChild(Node node) const {
  if (myWindow == nullptr || node == nullptr) return nullptr;
  return reinterpret_cast<Node>(SendMessageW(myWindow, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(node)));
}

WGT_Tree::Node WGT_Tree::NextSibling(Node node) const {
  if (myWindow == nullptr || node == nullptr) return nullptr;
  return reinterpret_cast<Node>(SendMessageW(myWindow, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(node)));
}

bool WGT_Tree::IsExpanded(Node node) const {
  if (myWindow == nullptr || node == nullptr) return false;
  auto state = SendMessageW(myWindow, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(node), TVIS_EXPANDED);
  return (state & TVIS_EXPANDED) != 0;
}

std::vector<bool> WGT_Tree::SaveExpansion() const {
  std::vector<bool> state;
  // There is one entry per node in Walk order, and childless nodes store false. For A(B(D), C)
  // with A and B open, this gives [true, true, false, false].
  Walk(*this, FirstRoot(), [&](Node node) { state.push_back(FirstChild(node) != nullptr && IsExpanded(node)); });
  return state;
}

void WGT_Tree::RestoreExpansion(const std::vector<bool>& state) {
  size_t index = 0;
  myFilling = true;
  Walk(*this, FirstRoot(), [&](Node node) {
    // index advances for every node, leaves included, so positions line up with SaveExpansion.
    // Nodes past the end of state are left alone.
    if (index < state.size() && FirstChild(node) != nullptr) Expand(node, state[index]);
    ++index;
  });
  myFilling = false;
}

bool WGT_Tree::OnKey(UINT message, WPARAM key, LPARAM) {
  // F2 starts label editing on the selected node. Returning true consumes the key.
  if (message == WM_KEYDOWN && key == VK_F2 && Selection() != nullptr) {
    SendMessageW(myWindow, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(Selection()));
    return true;
  }
  return false;
}
