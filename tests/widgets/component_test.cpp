// Components: bounds, anchors, DPI scaling, show/enable, events.
#include <string>

#include "foundation/error.h"
#include "widgets_test_support.h"

namespace {

// The window's rectangle in its parent's client pixels.
RECT DeviceRect(HWND window) {
  // The RECT's two corners are mapped as two POINTs from screen coordinates into the parent's
  // client area.
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

TEST_F(WidgetsTest, AnchorsKeepDistancesWhenTheDialogIsResized) {
  struct Case {
    uint32_t anchors;
    WGT_Rect expected;  // after the dialog grows from 600 x 440 to 700 x 500
  };
  const WGT_Rect start{100, 100, 80, 20};
  // The dialog grows by 100 across and 60 down: a right anchor alone moves x from 100 to 200, left
  // and right together widen 80 to 180, a bottom anchor moves y from 100 to 160, and top with
  // bottom stretch the height from 20 to 80.
  const Case cases[] = {
      {kWGT_AnchorLeft | kWGT_AnchorTop, {100, 100, 80, 20}},
      {kWGT_AnchorRight | kWGT_AnchorTop, {200, 100, 80, 20}},
      {kWGT_AnchorLeft | kWGT_AnchorRight | kWGT_AnchorTop, {100, 100, 180, 20}},
      {kWGT_AnchorRight | kWGT_AnchorBottom, {200, 160, 80, 20}},
      {kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight | kWGT_AnchorBottom, {100, 100, 180, 80}},
      {kWGT_AnchorLeft | kWGT_AnchorBottom, {100, 160, 80, 20}},
  };
  std::vector<std::unique_ptr<WGT_Label>> labels;
  for (const Case& c : cases) {
    labels.push_back(std::make_unique<WGT_Label>());
    labels.back()->SetAnchors(c.anchors);
    ASSERT_TRUE(labels.back()->Attach(dialog.get(), start, 0, nullptr));
  }
  dialog->SetBounds(0, 0, 700, 500);
  for (size_t i = 0; i < labels.size(); ++i) {
    const WGT_Rect& got = labels[i]->Bounds();
    const WGT_Rect& want = cases[i].expected;
    EXPECT_EQ(got.x, want.x) << "case " << i;
    EXPECT_EQ(got.y, want.y) << "case " << i;
    EXPECT_EQ(got.width, want.width) << "case " << i;
    EXPECT_EQ(got.height, want.height) << "case " << i;
    EXPECT_EQ(got.Right(), want.x + want.width);
  }
  // A component moved by its view keeps the new place as its reference.
  labels[1]->SetBounds(50, 50, 40, 20);
  dialog->SetBounds(0, 0, 720, 500);
  EXPECT_EQ(labels[1]->Bounds().x, 70);
  EXPECT_EQ(labels[1]->Bounds().width, 40);
}

TEST_F(WidgetsTest, LogicalRectanglesScaleWithTheWindowDpi) {
  // At 144 DPI the scale is 1.5: the 600 x 440 dialog becomes 900 x 660 and the label's 10, 20,
  // 100, 20 become 15, 30, 150, 30.
  Rebuild(144);
  WGT_Label label;
  WGT_TextField field;
  label.SetAnchors(kWGT_AnchorLeft | kWGT_AnchorRight | kWGT_AnchorTop);
  ASSERT_TRUE(label.Attach(dialog.get(), WGT_Rect{10, 20, 100, 20}, 0, nullptr));
  ASSERT_TRUE(field.Attach(dialog.get(), WGT_Rect{10, 50, 200, 21}, 0, nullptr));
  RECT client;
  GetClientRect(dialog->Window(), &client);
  EXPECT_EQ(client.right, 900);
  EXPECT_EQ(client.bottom, 660);
  RECT rect = DeviceRect(label.Window());
  EXPECT_EQ(rect.left, 15);
  EXPECT_EQ(rect.top, 30);
  EXPECT_EQ(rect.right - rect.left, 150);
  EXPECT_EQ(rect.bottom - rect.top, 30);
  // The text field gets the toolkit's font for the window's DPI.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(field.Window(), WM_GETFONT, 0, 0)), WGT_Core::Instance().Font(144));
  EXPECT_EQ(label.Scale(100), 150);

  // The DPI changes (another monitor): the same logical bounds are applied anew.
  WGT_Core::Instance().SetDpiOverride(96);
  // Setting the dialog's bounds after the override to 96 applies the same logical rectangles at
  // scale 1, and the 96 DPI font.
  dialog->SetBounds(0, 0, 600, 440);
  rect = DeviceRect(label.Window());
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right - rect.left, 100);
  rect = DeviceRect(field.Window());
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.bottom - rect.top, 21);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(field.Window(), WM_GETFONT, 0, 0)), WGT_Core::Instance().Font(96));
}

TEST_F(WidgetsTest, HidingOrDisablingTheFocusedComponentMovesTheFocus) {
  WGT_TextField first, second;
  ASSERT_TRUE(first.Attach(dialog.get(), WGT_Rect{10, 10, 100, 21}, 0, nullptr));
  ASSERT_TRUE(second.Attach(dialog.get(), WGT_Rect{10, 40, 100, 21}, 0, nullptr));
  SetFocus(first.Window());
  // Hiding the focused field takes the focus away from it and leaves it inactive.
  first.Show(false);
  EXPECT_FALSE(first.IsVisible());
  EXPECT_FALSE(IsWindowVisible(first.Window()));
  EXPECT_EQ(GetFocus() == first.Window(), false);
  EXPECT_FALSE(first.IsActive());

  // With kWGT_FocusOnShow, showing the field gives it the focus.
  second.SetStyleFlags(kWGT_FocusOnShow);
  second.Show(false);
  second.Show(true);
  EXPECT_EQ(GetFocus(), second.Window());
  // Disabling the focused field likewise moves the focus off it.
  second.Enable(false);
  EXPECT_FALSE(IsWindowEnabled(second.Window()));
  EXPECT_NE(GetFocus(), second.Window());
  EXPECT_FALSE(second.IsActive());

  // While the toolkit-wide enable is off nothing is effectively enabled.
  WGT_Core::Instance().SetGlobalEnable(false);
  // The component's own flag turns on, yet its window stays disabled while the global switch is
  // off; Enable(true) after turning the switch back on enables the window.
  second.Enable(true);
  EXPECT_TRUE(second.IsEnabled());
  EXPECT_FALSE(IsWindowEnabled(second.Window()));
  WGT_Core::Instance().SetGlobalEnable(true);
  second.Enable(true);
  EXPECT_TRUE(IsWindowEnabled(second.Window()));
}

TEST_F(WidgetsTest, EventsReachTheCallbackThenTheDialogAndDataQueryAnswersByFlags) {
  WGT_Button button;
  ASSERT_TRUE(button.Attach(dialog.get(), WGT_Rect{10, 10, 100, 25}, 0, nullptr));
  std::vector<std::string> order;
  // The callback checks that it gets the button and the clicked event, and records how many events
  // the dialog held when it ran.
  button.SetCallback([&](WGT_Component& source, uint32_t event, intptr_t) {
    EXPECT_EQ(&source, &button);
    EXPECT_EQ(event, uint32_t(kWGT_EventClicked));
    order.push_back("callback:" + std::to_string(dialog->events.size()));
  });
  button.Click();
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], "callback:0");  // the dialog had not heard of it yet
  ASSERT_EQ(dialog->events.size(), 1u);
  EXPECT_EQ(dialog->events[0].source, &button);
  EXPECT_EQ(button.Container(), dialog.get());
  EXPECT_EQ(WGT_Component::FromWindow(button.Window()), &button);
  // FindChild(nullptr) answers the component itself.
  EXPECT_EQ(button.FindChild(nullptr), &button);

  button.SetUserValue(77);
  // With style flags 0x41, queries 0x01 and 0x41 give the user value 77, while 0x02, a bit not
  // among the flags, gives 0.
  button.SetStyleFlags(0x40 | 0x01);
  EXPECT_EQ(button.DataQuery(0x01), 77);
  EXPECT_EQ(button.DataQuery(0x41), 77);
  EXPECT_EQ(button.DataQuery(0x02), 0);
}

TEST_F(WidgetsTest, AComponentOutsideAnyContainerIsRefused) {
  WGT_Toolbar loose;  // attached to a plain window: no container above it
  ASSERT_TRUE(loose.AttachToWindow(host, WGT_Rect{0, 0, 200, 26}, nullptr));
  WGT_Label label;
  // The last error is cleared first so the code checked below comes from this Attach.
  FND_ClearLastError();
  // The toolbar has no container above it, so attaching a child to it fails with an internal error
  // and creates no window.
  EXPECT_FALSE(label.Attach(&loose, WGT_Rect{0, 0, 50, 20}, 0, nullptr));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
  EXPECT_EQ(label.Window(), nullptr);
}

TEST_F(WidgetsTest, ChildrenOutlivingTheirDialogDoNotReachBack) {
  auto label = std::make_unique<WGT_Label>();
  ASSERT_TRUE(label->Attach(dialog.get(), WGT_Rect{10, 10, 50, 20}, 0, nullptr));
  EXPECT_EQ(dialog->ChildCount(), 1);
  dialog.reset();  // destroys the windows; the label object stays
  // Destroying the dialog clears the label's window and container, so NotifyParent finds no parent
  // and does nothing.
  EXPECT_EQ(label->Window(), nullptr);
  EXPECT_EQ(label->Container(), nullptr);
  label->NotifyParent(kWGT_EventClicked, 0);  // nowhere to go, no crash
  label.reset();
}
