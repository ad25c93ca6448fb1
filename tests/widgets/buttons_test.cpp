// Buttons, check boxes, link labels and the dialog's Escape and Enter keys.
#include "widgets_test_support.h"

namespace {

// Packs client coordinates into a mouse message's LPARAM, x in the low word and y in the high
// word.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

}  // namespace

TEST_F(WidgetsTest, ButtonAnswersBmClickOnceAndNotWhenDisabled) {
  WGT_Button button;
  button.SetText(L"Apply");
  ASSERT_TRUE(button.Attach(dialog.get(), WGT_Rect{10, 10, 100, 25}, 0, nullptr));
  int calls = 0;
  // The bool comparison adds one for each clicked event and zero for any other event.
  button.SetCallback([&](WGT_Component&, uint32_t event, intptr_t) { calls += event == kWGT_EventClicked; });

  // BM_CLICK reaches the callback and the dialog once each; TakeClicked answers true once and then
  // clears, so the second call is false.
  SendMessageW(button.Window(), BM_CLICK, 0, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dialog->Count(kWGT_EventClicked), 1);
  EXPECT_TRUE(button.TakeClicked());
  EXPECT_FALSE(button.TakeClicked());

  // A press and release with the mouse is one click; a release elsewhere none.
  SendMessageW(button.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(20, 10));
  SendMessageW(button.Window(), WM_LBUTTONUP, 0, At(20, 10));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(button.TakeClicked());
  SendMessageW(button.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(20, 10));
  // The button is 100 wide, so x = 500 lies outside it and this release counts as no click.
  SendMessageW(button.Window(), WM_LBUTTONUP, 0, At(500, 10));
  EXPECT_EQ(calls, 2);

  // While the button is disabled, BM_CLICK neither calls back nor sets the clicked flag, and
  // disabling leaves the window text as it was.
  button.Enable(false);
  SendMessageW(button.Window(), BM_CLICK, 0, 0);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(button.TakeClicked());
  wchar_t text[32] = {};
  GetWindowTextW(button.Window(), text, 32);
  EXPECT_STREQ(text, L"Apply");
}

TEST_F(WidgetsTest, EscapePressesTheCancelButtonAndEnterTheDefaultOne) {
  WGT_Button ok, cancel;
  WGT_ComboBox combo;
  WGT_TextField field;
  ok.SetText(L"OK");
  ok.SetDefault(true);
  cancel.SetText(L"Cancel");
  cancel.SetCancelStyle(true);
  ASSERT_TRUE(ok.Attach(dialog.get(), WGT_Rect{380, 400, 100, 25}, 0, nullptr));
  ASSERT_TRUE(cancel.Attach(dialog.get(), WGT_Rect{490, 400, 100, 25}, 0, nullptr));
  ASSERT_TRUE(combo.Attach(dialog.get(), WGT_Rect{10, 10, 150, 21}, 0, nullptr));
  ASSERT_TRUE(field.Attach(dialog.get(), WGT_Rect{10, 40, 150, 21}, 0, nullptr));
  combo.AddItem(L"One");

  // Escape is sent as both key-down and character to the focused text field; the cancel-style
  // button is pressed and the default one is not.
  SetFocus(field.Window());
  SendMessageW(field.Window(), WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageW(field.Window(), WM_CHAR, VK_ESCAPE, 0);
  EXPECT_TRUE(cancel.TakeClicked());
  EXPECT_FALSE(ok.TakeClicked());

  // Enter in a text field commits the field; elsewhere it presses the default button.
  SendMessageW(field.Window(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(ok.TakeClicked());
  // With the focus on the combo box, Enter presses the default button only.
  SetFocus(combo.Window());
  SendMessageW(combo.Window(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(ok.TakeClicked());
  EXPECT_FALSE(cancel.TakeClicked());

  // A hidden cancel button is not pressed.
  cancel.Show(false);
  SendMessageW(combo.Window(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(cancel.TakeClicked());
}

TEST_F(WidgetsTest, TabMovesTheFocusThroughTheDialog) {
  WGT_TextField first, second;
  WGT_Button button;
  ASSERT_TRUE(first.Attach(dialog.get(), WGT_Rect{10, 10, 100, 21}, 0, nullptr));
  ASSERT_TRUE(second.Attach(dialog.get(), WGT_Rect{10, 40, 100, 21}, 0, nullptr));
  ASSERT_TRUE(button.Attach(dialog.get(), WGT_Rect{10, 70, 100, 25}, 0, nullptr));
  // The focus follows the order in which the components were attached: first, second, then the
  // button.
  SetFocus(first.Window());
  SendMessageW(first.Window(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), second.Window());
  SendMessageW(second.Window(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), button.Window());
  // The Tab character never reaches the edit.
  SendMessageW(second.Window(), WM_CHAR, VK_TAB, 0);
  EXPECT_EQ(second.Text(), L"");
}

TEST_F(WidgetsTest, CheckBoxTogglesAndLinkLabelReportsClicks) {
  WGT_CheckBox box;
  box.SetText(L"Enabled");
  ASSERT_TRUE(box.Attach(dialog.get(), WGT_Rect{10, 10, 150, 20}, 0, nullptr));
  std::vector<intptr_t> values;
  box.SetCallback([&](WGT_Component&, uint32_t, intptr_t value) { values.push_back(value); });
  // The callback value is the new check state: 1 after the first click, 0 after the mouse press
  // and release.
  SendMessageW(box.Window(), BM_CLICK, 0, 0);
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(SendMessageW(box.Window(), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(box.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageW(box.Window(), WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_FALSE(box.IsChecked());
  EXPECT_EQ(values, (std::vector<intptr_t>{1, 0}));
  box.SetChecked(true);  // the program sets it: no event
  EXPECT_EQ(values.size(), 2u);

  WGT_LinkLabel link;
  link.SetText(L"www.example.com");
  ASSERT_TRUE(link.Attach(dialog.get(), WGT_Rect{10, 40, 150, 20}, 0, nullptr));
  WNDCLASSEXW info = {};
  info.cbSize = sizeof info;
  wchar_t className[64] = {};
  GetClassNameW(link.Window(), className, 64);
  // The link label's window is of the toolkit's hand class.
  EXPECT_STREQ(className, WGT_Core::Instance().ClassName(kWGT_ClassHand));
  SendMessageW(link.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageW(link.Window(), WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_TRUE(link.TakeClicked());
  EXPECT_FALSE(link.TakeClicked());
  // The box's two toggles and the link's click make the three clicked events the dialog counted.
  EXPECT_EQ(dialog->Count(kWGT_EventClicked), 3);
}
