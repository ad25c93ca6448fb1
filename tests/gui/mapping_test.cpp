// The address mapping view in the real tool: opened from Tools and the
// toolbar, its cells drawn in the kind colours, the pointer read from the
// real cursor filling the information strip, project changes and languages
// followed while it stays open; screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/loc_table.h"
#include "framework/application.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"

namespace {

// The localized text of key, as the wide string the windows display.
std::wstring Loc(const char* key) { return reinterpret_cast<const wchar_t*>(FND_LocText(key)); }

// Converts a 96-dpi design size to the window's DPI: 550 at 144 dpi gives MulDiv(550, 144, 96) =
// 825.
int Scaled(HWND window, int value) { return MulDiv(value, int(WGT_Core::WindowDpi(window)), 96); }

std::u16string Fixture(const std::string& name) {
  return TempFolder::Wide(TestProgramFolder() / "fixtures" / "mapping" / (name + ".gwp"));
}

// Packs both colour forms into 0xRRGGBB so they can be compared. COLORREF keeps red in its low
// byte, hence the second overload reorders the channels.
uint32_t Rgb(const MapColour& c) { return uint32_t(c.myRed) << 16 | uint32_t(c.myGreen) << 8 | c.myBlue; }
uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

class Mapping : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session.Start()); }
  void TearDown() override {
    // Parks the real pointer in the screen corner before the session ends; the pointer outlives
    // the session.
    SetCursorPos(0, 0);
    session.End();
  }

  MappingView& View() { return session.App().myMappingView; }
  // The view's show command: a fixed base plus the view's id. The menu item and toolbar button are
  // looked up by the same number.
  UINT Command() { return 4130 + View().Id(); }
  void Open() {
    session.Command(Command());
    ASSERT_TRUE(session.PumpUntil([&] { return View().IsShown(); }));
    Redraw();
  }
  void OpenProject(const char* name) { ASSERT_TRUE(session.App().OpenFile(Fixture(name).c_str())) << name; }
  // Forces a synchronous repaint of the view and all its children, between idle passes, so screen
  // captures show the current state.
  void Redraw() {
    session.Settle();
    RedrawWindow(session.ViewWindow(View()), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    session.Settle();
  }
  MappingProperty* Area(uint32_t i) { return View().AreaComponent(i); }
  // The centre of a byte's cell as the area draws it, on the screen; false
  // when the cell is scrolled out of sight.
  bool CellCentre(uint32_t area, uint32_t offset, POINT* point) {
    MappingProperty* p = Area(area);
    // Each cell edge is scaled separately and then averaged, so the centre follows the area's own
    // rounding. The scroll offset, also scaled, moves it into client coordinates.
    const MapRect r = p->Geometry().CellRect(offset);
    const UINT dpi = p->Dpi();
    auto scale = [&](int v) { return WGT_Core::Scale(v, dpi); };
    POINT pt = {(scale(r.x) + scale(r.x + r.width)) / 2 - scale(p->ScrollX()),
                (scale(r.y) + scale(r.y + r.height)) / 2 - scale(p->ScrollY())};
    RECT client;
    GetClientRect(p->Window(), &client);
    if (!PtInRect(&client, pt)) return false;
    ClientToScreen(p->Window(), &pt);
    *point = pt;
    return true;
  }
  std::wstring Strip(int i) { return View().Info()->StripLabel(i)->Text(); }
  // Moves the real pointer and lets the view's idle passes read it.
  // Every move here changes the strip: the view's idle pass is given up to 2 s
  // to take the pointer (a busy display is slow to report it).
  void Hover(POINT screen) {
    std::vector<std::wstring> before;
    // Snapshots every strip label so that any change after the move counts as the view having read
    // the pointer.
    for (int i = 0; i < MappingInfo::kLabelCount; ++i) before.push_back(Strip(i));
    SetCursorPos(screen.x, screen.y);
    // Wine moves the pointer of the display asynchronously.
    EXPECT_TRUE(session.PumpUntil([&] {
      POINT now;
      return GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
    }));
    // The 2 s wait's result is not checked; the test's own expectations then report a strip that
    // did not follow.
    session.PumpUntil(
        [&] {
          for (int i = 0; i < MappingInfo::kLabelCount; ++i)
            if (Strip(i) != before[size_t(i)]) return true;
          return false;
        },
        2000);
    session.Settle();
  }

  TempFolder folder;
  GuiSession session{folder};
};

TEST_F(Mapping, OpensFromToolsAndToolbarWithTitleSizeAndAreasInPlace) {
  const MenuEntry* item = session.MenuItem(Command());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text, Loc("LOC_ADDRESSMAPPING"));
  EXPECT_TRUE(item->enabled);
  EXPECT_EQ(View().Kind(), 7);
  EXPECT_EQ(View().Position(), 0);
  EXPECT_EQ(View().ToolbarIcon(), 124);

  Open();
  HWND window = session.ViewWindow(View());
  EXPECT_EQ(session.Text(window), Loc("LOC_ADDRESSMAPPING"));
  RECT r;
  GetWindowRect(window, &r);
  RECT work = WorkAreaOf(window);
  // The window opens at its scaled design size, shrunk to the work area when that is smaller: 550
  // × 745 at 96 dpi on a large screen.
  EXPECT_EQ(r.right - r.left, std::min(Scaled(window, 550), int(work.right - work.left)));
  EXPECT_EQ(r.bottom - r.top, std::min(Scaled(window, 745), int(work.bottom - work.top)));
  EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME, 0) << "resizable";

  // Upper input beside lower output above the splitter, upper output beside
  // lower input below it, all below the legend and the strip.
  WGT_Rect a[kMapAreaCount];
  for (uint32_t i = 0; i < kMapAreaCount; ++i) a[i] = Area(i)->Bounds();
  const WGT_Rect info = View().Info()->Bounds();
  EXPECT_GE(a[0].y, info.Bottom());
  EXPECT_EQ(a[0].y, a[1].y);
  EXPECT_EQ(a[2].y, a[3].y);
  EXPECT_GT(a[2].y, a[0].Bottom()) << "the splitter lies between";
  EXPECT_EQ(a[0].x, a[2].x);
  EXPECT_EQ(a[1].x, a[3].x);
  EXPECT_GE(a[1].x, a[0].Right());
  EXPECT_EQ(Area(0)->TitleText(), L"Upper network: No network type selec...") << "cut to 36";
  EXPECT_EQ(Area(1)->TitleText(), L"Lower network: No network type selec...");
  EXPECT_EQ(Area(2)->CaptionText(), L"Output area: 20 bytes (512)");
  EXPECT_EQ(Area(0)->ShownRowLabels(), 32);

  // Closed, then opened again with its toolbar button.
  ASSERT_TRUE(session.App().CloseView(View().Id()));
  ASSERT_FALSE(View().IsShown());
  WGT_Toolbar* toolbar = session.App().myConfigView.myContent->Toolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->Tooltip(Command()), Loc("LOC_ADDRESSMAPPING"));
  // Sent the way a toolbar button reports its click: the command id with BN_CLICKED and the
  // toolbar's window as lParam.
  SendMessageW(session.MainWindow(), WM_COMMAND, MAKEWPARAM(Command(), BN_CLICKED), LPARAM(toolbar->Window()));
  ASSERT_TRUE(session.PumpUntil([&] { return View().IsShown(); }));
}

TEST_F(Mapping, CellCentresShowTheKindColours) {
  for (const char* project : {"ethernet-ip-profibus", "asi-master-canopen", "crafted-sizes"}) {
    SCOPED_TRACE(project);
    OpenProject(project);
    // Opening a project can leave the view closed, so it is reopened when needed.
    if (!View().IsShown()) Open();
    Redraw();
    HWND window = session.ViewWindow(View());
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(CaptureWindowPixels(window, &width, &height, &pixels));
    RECT frame;
    GetWindowRect(window, &frame);
    int sampled = 0, wrong = 0;
    for (uint32_t i = 0; i < kMapAreaCount; ++i) {
      const MapArea& area = View().Map().myAreas[i];
      EXPECT_EQ(Area(i)->Area().myUsed, area.myUsed);
      for (uint32_t b = 0; b < area.mySize; ++b) {
        POINT pt;
        if (!CellCentre(i, b, &pt)) continue;
        const MapKindInfo* kind = MapKindInfoOf(area.myKinds[b]);
        // Bytes whose kind has no entry are expected in the window background colour.
        const uint32_t expected = kind != nullptr ? Rgb(kind->myColour) : Rgb(GetSysColor(COLOR_WINDOW));
        // The capture covers the whole window frame, so screen points are made relative to its
        // top-left corner.
        const int x = pt.x - frame.left, y = pt.y - frame.top;
        ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height);
        const uint32_t seen = pixels[size_t(y) * size_t(width) + size_t(x)];
        ++sampled;
        // Every mismatch is counted, but only the first three are reported, to keep the output
        // short.
        if (seen != expected && ++wrong <= 3)
          ADD_FAILURE() << "area " << i << " byte " << b << ": " << std::hex << seen << " instead of " << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(sampled, 4 * 64) << "the first rows of every area are in sight";
  }
  // The crafted sizes stay inside their areas.
  EXPECT_EQ(Area(kMapUpperOutput)->CaptionText(), L"Output area: 512 bytes (512)");
  EXPECT_EQ(Area(kMapUpperOutput)->Area().myKinds[511], kMapParam);
}

TEST_F(Mapping, ThePointerOverAByteFillsTheStripAndOffTheGridClearsIt) {
  OpenProject("ethernet-ip-profibus");
  Open();
  POINT pt;
  ASSERT_TRUE(CellCentre(kMapUpperOutput, 0, &pt));
  Hover(pt);
  EXPECT_EQ(Strip(0), Loc("LOC_MAPPING_ADDRESS"));
  EXPECT_EQ(Strip(1), L"0x000");
  EXPECT_EQ(Strip(2), Loc("LOC_MAPPING_TYPE"));
  EXPECT_EQ(Strip(3), L"Run/idle header");
  for (int i = 4; i < MappingInfo::kLabelCount; ++i) EXPECT_EQ(Strip(i), L"") << i;
  // The pairs sit left to right, each as wide as its text.
  WGT_Rect label = View().Info()->StripLabel(0)->Bounds(), value = View().Info()->StripLabel(1)->Bounds();
  EXPECT_EQ(label.x, 4);
  EXPECT_EQ(value.x, label.Right());
  EXPECT_EQ(View().Info()->StripLabel(2)->Bounds().x, value.Right());

  ASSERT_TRUE(CellCentre(kMapUpperOutput, 0x25, &pt));
  Hover(pt);
  EXPECT_EQ(Strip(1), L"0x025");
  EXPECT_EQ(Strip(3), L"Parameter data");
  // The same address in the next area is another byte.
  ASSERT_TRUE(CellCentre(kMapLowerInput, 0x25, &pt));
  Hover(pt);
  EXPECT_EQ(Strip(1), L"0x025");
  EXPECT_EQ(Strip(3), L"I/O data");
  ASSERT_TRUE(CellCentre(kMapLowerInput, 0x40, &pt));
  Hover(pt);
  EXPECT_EQ(Strip(1), L"0x040");
  EXPECT_EQ(Strip(2), L"") << "a byte without data has no content";

  // Off the grid (the row labels) clears the strip; back on fills it again.
  RECT client;
  GetClientRect(Area(kMapLowerInput)->Window(), &client);
  // A point at design offset (20, 70) in the area's client space, which lies over the row labels
  // and not over a cell.
  POINT labels = {WGT_Core::Scale(20, Area(kMapLowerInput)->Dpi()), WGT_Core::Scale(70, Area(kMapLowerInput)->Dpi())};
  ClientToScreen(Area(kMapLowerInput)->Window(), &labels);
  Hover(labels);
  for (int i = 0; i < MappingInfo::kLabelCount; ++i) EXPECT_EQ(Strip(i), L"") << i;
  Hover(pt);
  EXPECT_EQ(Strip(1), L"0x040");
}

TEST_F(Mapping, AnEditWhileOpenRedrawsTheMapAndItsCaption) {
  OpenProject("ethernet-ip-profibus");
  Open();
  EXPECT_EQ(Area(kMapUpperInput)->CaptionText(), L"Input area: 30 bytes (512)");
  POINT pt;
  ASSERT_TRUE(CellCentre(kMapUpperInput, 0x20, &pt));
  Hover(pt);
  EXPECT_EQ(Strip(2), L"") << "beyond the used bytes";

  // An I/O size changed as the configuration view changes it.
  session.App().Project().myMod[kSideUpper].myIoDataIn = 40;
  ASSERT_TRUE(session.App().OnProjectChanged(kPLT_ProjectChangedAll));
  // Recorded after the change is applied, so Undo has a state to return to.
  session.App().RecordSnapshot(kPLT_ProjectChangedAll);
  ASSERT_TRUE(session.PumpUntil([&] { return Area(kMapUpperInput)->CaptionText() == L"Input area: 46 bytes (512)"; }))
      << std::string(Area(kMapUpperInput)->CaptionText().begin(), Area(kMapUpperInput)->CaptionText().end());
  session.Settle();
  EXPECT_EQ(Area(kMapUpperInput)->Area().myKinds[0x20], kMapIoData);
  EXPECT_EQ(Strip(3), L"I/O data") << "the strip reads the new map";
  Redraw();
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  HWND window = session.ViewWindow(View());
  ASSERT_TRUE(CaptureWindowPixels(window, &width, &height, &pixels));
  RECT frame;
  GetWindowRect(window, &frame);
  // The same screen point as before the edit, now expected in the I/O data colour.
  EXPECT_EQ(pixels[size_t(pt.y - frame.top) * size_t(width) + size_t(pt.x - frame.left)],
            Rgb(MapKindInfoOf(kMapIoData)->myColour));

  // Undo is a project change too.
  ASSERT_TRUE(session.App().Undo());
  ASSERT_TRUE(session.PumpUntil([&] { return Area(kMapUpperInput)->CaptionText() == L"Input area: 30 bytes (512)"; }));
}

TEST_F(Mapping, TheWheelScrollsAnArea) {
  Open();
  MappingProperty* area = Area(kMapUpperInput);
  ASSERT_TRUE(area->ScrollBarShown()) << "512 bytes do not fit";
  POINT pt;
  ASSERT_TRUE(CellCentre(kMapUpperInput, 0, &pt));
  // The pointer entering the area gives it the wheel.
  POINT client = pt;
  ScreenToClient(area->Window(), &client);
  SendMessageW(area->Window(), WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  // WM_MOUSEWHEEL carries screen coordinates, hence pt and not client. Two notches down: 2 × 22 =
  // 44.
  SendMessageW(area->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-2 * WHEEL_DELTA)), MAKELPARAM(pt.x, pt.y));
  EXPECT_EQ(area->ScrollY(), 44) << "22 pixels a notch";
  // One notch back up: 44 − 22 = 22.
  SendMessageW(area->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
  EXPECT_EQ(area->ScrollY(), 22);
}

TEST_F(Mapping, ScreenshotsInEnglishAndGerman) {
  for (const char* project : {"ethernet-ip-profibus", "asi-master-canopen"}) {
    OpenProject(project);
    // 1033 selects English and 1031 German.
    session.App().SelectLanguage(1033);
    if (!View().IsShown()) Open();
    session.Settle();
    HWND window = session.ViewWindow(View());
    // The DPI goes into the file name, so runs at different scales keep separate screenshots.
    const std::string dpi = std::to_string(WGT_Core::WindowDpi(window));
    POINT pt;
    ASSERT_TRUE(CellCentre(kMapLowerInput, 4, &pt));
    Hover(pt);
    Redraw();
    EXPECT_TRUE(SaveWindowScreenshot(window, ("mapping-" + std::string(project) + "-en-" + dpi).c_str()));

    session.App().SelectLanguage(1031);
    Redraw();
    EXPECT_EQ(Area(kMapLowerInput)->TitleText().rfind(L"Unteres Netzwerk: ", 0), 0u) << "re-labelled";
    EXPECT_EQ(Area(kMapLowerInput)->CaptionText().rfind(L"Eingangsbereich: ", 0), 0u);
    EXPECT_EQ(session.Text(window), L"Adresszuordnung");
    Hover(pt);
    EXPECT_EQ(Strip(0), L"Adresse:");
    Redraw();
    EXPECT_TRUE(SaveWindowScreenshot(window, ("mapping-" + std::string(project) + "-de-" + dpi).c_str()));
  }
  // Puts English back for whatever runs next in this process.
  session.App().SelectLanguage(1033);
}

}  // namespace
