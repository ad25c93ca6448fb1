// The tree: events, images, expansion saved and restored node by node.
#include <windows.h>

#include <commctrl.h>

#include "widgets_test_support.h"

namespace {

// Two roots; the first with two children, one of which has two children.
struct Shape {
  WGT_Tree::Node root1, child11, leaf111, leaf112, child12, root2, child21;
};

Shape Fill(WGT_Tree& tree) {
  Shape s;
  s.root1 = tree.AddNode(nullptr, L"Gateway", 1, 0);
  s.child11 = tree.AddNode(s.root1, L"Network 1", 11, 1);
  s.leaf111 = tree.AddNode(s.child11, L"Module A", 111);
  s.leaf112 = tree.AddNode(s.child11, L"Module B", 112);
  s.child12 = tree.AddNode(s.root1, L"Network 2", 12, 1);
  s.root2 = tree.AddNode(nullptr, L"Mapping", 2, 0);
  s.child21 = tree.AddNode(s.root2, L"Table", 21);
  return s;
}

}  // namespace

TEST_F(WidgetsTest, TreeExpansionIsRestoredNodeByNodeOnARebuiltTree) {
  WGT_Tree tree;
  ASSERT_TRUE(tree.Attach(dialog.get(), WGT_Rect{10, 10, 250, 300}, 0, nullptr));
  const LONG style = GetWindowLongW(tree.Window(), GWL_STYLE);
  EXPECT_EQ(style & (TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS),
            TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS);
  EXPECT_NE(GetWindowLongW(tree.Window(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);

  Shape s = Fill(tree);
  tree.Expand(s.root1, true);
  tree.Expand(s.child11, true);
  tree.Expand(s.root2, false);
  // Pre-order: root1, child11, leaf111, leaf112, child12, root2, child21.
  const std::vector<bool> saved = tree.SaveExpansion();
  EXPECT_EQ(saved, (std::vector<bool>{true, true, false, false, false, false, false}));

  tree.Clear();
  EXPECT_EQ(tree.FirstRoot(), nullptr);
  s = Fill(tree);
  EXPECT_FALSE(tree.IsExpanded(s.root1));
  tree.Expand(s.root2, true);
  tree.RestoreExpansion(saved);
  EXPECT_TRUE(tree.IsExpanded(s.root1));
  EXPECT_TRUE(tree.IsExpanded(s.child11));
  EXPECT_FALSE(tree.IsExpanded(s.root2));
  EXPECT_EQ(tree.SaveExpansion(), saved);

  // A shorter saved list leaves the nodes beyond it as they are.
  tree.Expand(s.root2, true);
  tree.RestoreExpansion(std::vector<bool>{false});
  EXPECT_FALSE(tree.IsExpanded(s.root1));
  EXPECT_TRUE(tree.IsExpanded(s.child11));
  EXPECT_TRUE(tree.IsExpanded(s.root2));
  EXPECT_TRUE(dialog->events.empty());  // restoring is not the user's doing

  tree.ExpandAll();
  EXPECT_TRUE(tree.IsExpanded(s.root1) && tree.IsExpanded(s.child11) && tree.IsExpanded(s.root2));
  EXPECT_EQ(tree.NodeText(s.leaf112), L"Module B");
  EXPECT_EQ(tree.NodeData(s.child12), 12);
  EXPECT_EQ(tree.FirstChild(s.child11), s.leaf111);
  EXPECT_EQ(tree.NextSibling(s.leaf111), s.leaf112);
  EXPECT_EQ(tree.NextSibling(s.leaf112), nullptr);
}

TEST_F(WidgetsTest, TreeSelectionRaisesAnEventOnlyForTheUser) {
  WGT_Tree tree;
  ASSERT_TRUE(tree.Attach(dialog.get(), WGT_Rect{10, 10, 250, 300}, 0, nullptr));
  std::vector<intptr_t> selected;
  tree.SetCallback([&](WGT_Component&, uint32_t event, intptr_t value) {
    if (event == kWGT_EventSelected) selected.push_back(value);
  });
  Shape s = Fill(tree);
  tree.ExpandAll();
  tree.Select(s.child11);
  EXPECT_EQ(tree.Selection(), s.child11);
  EXPECT_TRUE(selected.empty());
  tree.SelectByUser(s.child12);
  EXPECT_EQ(selected, (std::vector<intptr_t>{12}));
  // The arrow key moves the selection the way a user does.
  SetFocus(tree.Window());
  SendMessageW(tree.Window(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(tree.Selection(), s.root2);
  EXPECT_EQ(selected, (std::vector<intptr_t>{12, 2}));
  EXPECT_EQ(dialog->Count(kWGT_EventSelected), 2);
}

TEST_F(WidgetsTest, TreeImagesComeFromBitmapsAndResources) {
  WGT_Tree tree;
  ASSERT_TRUE(tree.Attach(dialog.get(), WGT_Rect{10, 10, 250, 300}, 0, nullptr));
  HBITMAP images[2] = {MakeTestImage(RGB(230, 180, 40)), MakeTestImage(RGB(60, 120, 220), 1)};
  ASSERT_TRUE(tree.SetImageBitmaps(images, 2));
  for (HBITMAP image : images) DeleteObject(image);
  auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(tree.Window(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  int width = 0, height = 0;
  ImageList_GetIconSize(list, &width, &height);
  EXPECT_EQ(width, 16);
  const int ids[] = {903, 903, 903};
  ASSERT_TRUE(tree.SetImages(GetModuleHandleW(nullptr), ids, 3));
  list = reinterpret_cast<HIMAGELIST>(SendMessageW(tree.Window(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  const int missing[] = {4242};
  EXPECT_FALSE(tree.SetImages(GetModuleHandleW(nullptr), missing, 1));
}
