// The toolkit singleton: class names, fonts per DPI, key presses.
#include <string>

#include "foundation/error.h"
#include "widgets_test_support.h"

namespace {

// Looks the class up by name under the given module instance and reports only whether it exists;
// cbSize must be set before any GetClassInfoExW call, and the filled structure is thrown away.
bool ClassExists(HINSTANCE instance, const wchar_t* name) {
  WNDCLASSEXW info = {};
  info.cbSize = sizeof info;
  return GetClassInfoExW(instance, name, &info) != FALSE;
}

}  // namespace

// Each name prefix takes its number from the first one free in the process. Component and
// ComponentFace share the COMPONENT prefix, so the first copy gives them _1 and _2 and the second
// copy _3 and _4. The second dialog class skips _2 because the blocker registered below already
// holds it.
TEST_F(WidgetsTest, ClassesTakeTheFirstFreeNumberAndASecondCopyTheNext) {
  WGT_Core& core = WGT_Core::Instance();
  struct Expected {
    WGT_ClassId id;
    const wchar_t* first;
    const wchar_t* second;  // a second copy of the toolkit in the same process
  };
  const Expected table[] = {
      {kWGT_ClassView, L"ZELGUI_VIEW_1", L"ZELGUI_VIEW_2"},
      {kWGT_ClassDialog, L"ZELGUI_DIALOG_1", L"ZELGUI_DIALOG_3"},  // _2 is taken below
      {kWGT_ClassPanel, L"ZELGUI_PANEL_1", L"ZELGUI_PANEL_2"},
      {kWGT_ClassComponent, L"ZELGUI_COMPONENT_1", L"ZELGUI_COMPONENT_3"},
      {kWGT_ClassComponentFace, L"ZELGUI_COMPONENT_2", L"ZELGUI_COMPONENT_4"},
      {kWGT_ClassHollow, L"ZELGUI_COMPONENT_HOLLOW_1", L"ZELGUI_COMPONENT_HOLLOW_2"},
      {kWGT_ClassHand, L"ZELGUI_COMPONENT_HAND_1", L"ZELGUI_COMPONENT_HAND_2"},
      {kWGT_ClassHSize, L"ZELGUI_COMPONENT_HSIZE_1", L"ZELGUI_COMPONENT_HSIZE_2"},
      {kWGT_ClassVSize, L"ZELGUI_COMPONENT_VSIZE_1", L"ZELGUI_COMPONENT_VSIZE_2"},
  };
  // The singleton registered its classes under the executable's own module, so the first names
  // must exist under that instance.
  HINSTANCE program = GetModuleHandleW(nullptr);
  for (const Expected& e : table) {
    // ClassName returns a wide C string; wrapping it in std::wstring compares the text, not the
    // pointers.
    EXPECT_EQ(std::wstring(core.ClassName(e.id)), e.first);
    EXPECT_TRUE(ClassExists(program, e.first));
  }
  // The cursors of the class table: hand for links, sizing arrows for splitters.
  WNDCLASSEXW hand = {};
  hand.cbSize = sizeof hand;
  // ASSERT rather than EXPECT because the cursor comparison would otherwise read an unfilled
  // structure. LoadCursorW with a null instance returns the shared system cursor, so the handles
  // can be compared directly.
  ASSERT_TRUE(GetClassInfoExW(program, core.ClassName(kWGT_ClassHand), &hand));
  EXPECT_EQ(hand.hCursor, LoadCursorW(nullptr, IDC_HAND));
  WNDCLASSEXW vsize = {};
  vsize.cbSize = sizeof vsize;
  ASSERT_TRUE(GetClassInfoExW(program, core.ClassName(kWGT_ClassVSize), &vsize));
  EXPECT_EQ(vsize.hCursor, LoadCursorW(nullptr, IDC_SIZEWE));

  // A global class of another owner holds one of the names the next copy would take.
  WNDCLASSEXW blocker = {};
  blocker.cbSize = sizeof blocker;
  // CS_GLOBALCLASS makes the name visible to every module in the process, so the second copy
  // cannot take this dialog name for its own instance and must move on to the next number.
  blocker.style = CS_GLOBALCLASS;
  blocker.lpfnWndProc = DefWindowProcW;
  blocker.hInstance = program;
  blocker.lpszClassName = L"ZELGUI_DIALOG_2";
  ASSERT_NE(RegisterClassExW(&blocker), 0);

  // A second copy (a plug-in module) in the same process.
  HINSTANCE plugin = GetModuleHandleW(L"comctl32.dll");
  ASSERT_NE(plugin, nullptr);
  // A separate object, not the singleton, so its Start and Stop are independent of the first copy.
  WGT_Core second;
  ASSERT_TRUE(second.Start(plugin));
  for (const Expected& e : table) {
    EXPECT_EQ(std::wstring(second.ClassName(e.id)), e.second);
    EXPECT_TRUE(ClassExists(plugin, e.second));
  }
  // Stop unregisters this copy's classes only: the check below finds one of them gone, and the
  // next check finds the first copy's classes still present.
  second.Stop();
  EXPECT_FALSE(ClassExists(plugin, L"ZELGUI_VIEW_2"));
  // The first copy keeps its classes.
  EXPECT_TRUE(ClassExists(program, L"ZELGUI_VIEW_1"));
  // Frees the blocked name again for later tests in the same process.
  UnregisterClassW(L"ZELGUI_DIALOG_2", program);
  // Starting again is harmless.
  EXPECT_TRUE(core.Start(program));
  EXPECT_EQ(std::wstring(core.ClassName(kWGT_ClassView)), L"ZELGUI_VIEW_1");
}

// Font and BoldFont hand out shared handles per DPI; the test reads them back through GetObjectW
// and then through a screen DC.
TEST_F(WidgetsTest, SharedFontsFollowTheDpi) {
  WGT_Core& core = WGT_Core::Instance();
  LOGFONTW normal96 = {}, normal144 = {}, bold96 = {};
  ASSERT_NE(core.Font(96), nullptr);
  GetObjectW(core.Font(96), sizeof normal96, &normal96);
  GetObjectW(core.Font(144), sizeof normal144, &normal144);
  GetObjectW(core.BoldFont(96), sizeof bold96, &bold96);
  EXPECT_NE(normal96.lfHeight, 0);
  // lfHeight can be negative, which gives the character height rather than the cell height, so
  // magnitudes are compared. 144 DPI is 1.5 times 96: a height of 13 at 96 gives 19, and one unit
  // either way is allowed for rounding.
  EXPECT_NEAR(std::abs(normal144.lfHeight), std::abs(normal96.lfHeight) * 3 / 2, 1);
  EXPECT_EQ(std::wstring(normal96.lfFaceName), std::wstring(normal144.lfFaceName));
  EXPECT_GE(bold96.lfWeight, FW_BOLD);
  LOGFONTW bold144 = {};
  GetObjectW(core.BoldFont(144), sizeof bold144, &bold144);
  EXPECT_GE(bold144.lfWeight, FW_BOLD);
  // Bold keeps the height of the normal font at the same DPI; only the weight differs.
  EXPECT_EQ(bold144.lfHeight, normal144.lfHeight);
  // The bold face really is heavier on the screen.
  HDC dc = GetDC(nullptr);
  TEXTMETRICW normalMetrics = {}, boldMetrics = {};
  // With the font selected into the screen DC, GetTextMetricsW reports the font actually realised.
  // The old object is put back before ReleaseDC so the DC is returned as it was received.
  HGDIOBJ old = SelectObject(dc, core.Font(144));
  GetTextMetricsW(dc, &normalMetrics);
  SelectObject(dc, core.BoldFont(144));
  GetTextMetricsW(dc, &boldMetrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_GE(boldMetrics.tmWeight, FW_BOLD);
  // On failure the face name is streamed so the realised font can be seen.
  EXPECT_GT(boldMetrics.tmAveCharWidth, normalMetrics.tmAveCharWidth) << normal144.lfFaceName;
  // Equal handles on repeated calls show that the font is cached per DPI and not created on each
  // call.
  EXPECT_EQ(core.Font(144), core.Font(144));  // made once per DPI
  EXPECT_NE(core.Font(144), core.Font(96));
}

TEST_F(WidgetsTest, DpiArithmeticAndTheRealWindowDpi) {
  struct Case {
    int logical;
    UINT dpi;
    int device;
  };
  // Scale multiplies by dpi/96 and rounds to the nearest value. 25 at 120 is 31.25 and gives 31, 7
  // at 144 is 10.5 and gives 11, and -10 at 144 is exactly -15.
  const Case cases[] = {{100, 96, 100}, {100, 144, 150}, {25, 120, 31}, {7, 144, 11}, {-10, 144, -15}, {0, 192, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(WGT_Core::Scale(c.logical, c.dpi), c.device) << c.logical << " at " << c.dpi;
  }
  EXPECT_EQ(WGT_Core::Unscale(150, 144), 100);
  // Without an override a window reports what the system gives it.
  HDC screen = GetDC(nullptr);
  UINT system = UINT(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  // host is the fixture's window; with no override, WindowDpi must equal the screen's LOGPIXELSY.
  EXPECT_EQ(WGT_Core::WindowDpi(host), system);
  // Once the singleton holds an override, WindowDpi answers with it instead of the system value.
  WGT_Core::Instance().SetDpiOverride(144);
  EXPECT_EQ(WGT_Core::WindowDpi(host), 144u);
}

TEST_F(WidgetsTest, KeyPressesAreCollectedWithModifiersAndTarget) {
  WGT_Core& core = WGT_Core::Instance();
  WGT_TextField field;
  ASSERT_TRUE(field.Attach(dialog.get(), WGT_Rect{10, 10, 200, 21}, 0, nullptr));
  SetFocus(field.Window());

  BYTE keys[256] = {};
  // Starts from the thread's real key state so that only Control changes; the high bit 0x80 marks
  // a key as down for GetKeyState.
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  // SendMessageW handles the key synchronously, so the modifiers read during handling are the ones
  // just set. Control is cleared before the second press.
  SendMessageW(field.Window(), WM_KEYDOWN, 'N', 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  SendMessageW(field.Window(), WM_KEYDOWN, 'S', 0);

  WGT_KeyPress press = {};
  // Presses come out oldest first, each with its key, its modifiers and the window that had the
  // focus.
  ASSERT_TRUE(core.TakeKeyPress(&press));
  EXPECT_EQ(press.myKey, uint32_t('N'));
  EXPECT_TRUE(press.myControl);
  EXPECT_FALSE(press.myShift);
  EXPECT_EQ(press.myTarget, field.Window());
  ASSERT_TRUE(core.TakeKeyPress(&press));
  EXPECT_EQ(press.myKey, uint32_t('S'));
  EXPECT_FALSE(press.myControl);
  EXPECT_FALSE(core.TakeKeyPress(&press));

  // A flood keeps the oldest presses.
  for (uint32_t i = 0; i < 40; ++i) core.PushKeyPress(WGT_KeyPress{0x30 + i, false, false, false, nullptr});
  int taken = 0;
  while (core.TakeKeyPress(&press)) {
    EXPECT_EQ(press.myKey, 0x30u + uint32_t(taken));
    ++taken;
  }
  EXPECT_EQ(taken, 32);
}

TEST_F(WidgetsTest, MouseWheelGoesToTheWheelFocus) {
  WGT_ParameterList list;
  ASSERT_TRUE(list.Attach(dialog.get(), WGT_Rect{10, 10, 300, 100}, kWGT_SunkenEdge, nullptr));
  int group = list.Group(L"Group");
  WGT_Component* first = nullptr;
  for (int i = 0; i < 12; ++i) {
    WGT_Component* editor = list.AddRow(group, L"Row", WGT_ParameterList::kText, i);
    if (first == nullptr) first = editor;
  }
  // By this point the list has become the wheel focus, and its 12 rows do not fit in its 100-unit
  // height, so it has room to scroll.
  ASSERT_EQ(WGT_Core::Instance().WheelFocus(), list.Window());
  // The wheel over an editor scrolls the list, not the editor.
  SendMessageW(first->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_GT(list.ScrollY(), 0);
}
