// Every widget in one window, saved as a screenshot for people to review
// (build/screenshots/widgets-*.png).
#include <set>
#include <string>

#include "resource_ids.h"
#include "support/gui_screenshot_win32.h"
#include "widgets_test_support.h"

namespace {

// A 48 x 36 device drawing on the magenta key (its corners are transparent).
HBITMAP MakePicture() {
  // Creates a screen-compatible bitmap and a memory DC to draw into it.
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 48, 36);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all = {0, 0, 48, 36};
  HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
  // The whole area is first filled with the magenta key, so anything the shapes below leave
  // uncovered, such as the rounded corners, stays transparent.
  FillRect(dc, &all, key);
  DeleteObject(key);
  HBRUSH body = CreateSolidBrush(RGB(40, 90, 170));
  HPEN outline = CreatePen(PS_SOLID, 1, RGB(20, 40, 90));
  HGDIOBJ oldBrush = SelectObject(dc, body);
  HGDIOBJ oldPen = SelectObject(dc, outline);
  // Draws the body with the outline pen; the small ellipse swaps only the brush and keeps the same
  // pen.
  RoundRect(dc, 1, 1, 47, 35, 10, 10);
  HBRUSH led = CreateSolidBrush(RGB(90, 220, 90));
  SelectObject(dc, led);
  Ellipse(dc, 34, 8, 41, 15);
  // The original brush and pen are selected back before the created ones are deleted, because GDI
  // objects still selected into a DC must not be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(led);
  DeleteObject(body);
  DeleteObject(outline);
  RECT slot = {8, 22, 40, 27};
  FillRect(dc, &slot, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The bitmap is deselected before the DC is deleted, so the caller receives a bitmap it can
  // select elsewhere.
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

class Gallery {
 public:
  bool Build(HWND window) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    RECT client;
    GetClientRect(window, &client);
    // The client size is in device pixels. Unscale turns it into the logical units that every
    // WGT_Rect below uses, so the dialog fills the window at any DPI.
    const UINT dpi = WGT_Core::WindowDpi(window);
    if (!dialog.Create(window, WGT_Rect{0, 0, WGT_Core::Unscale(client.right, dpi),
                                        WGT_Core::Unscale(client.bottom, dpi)})) {
      return false;
    }
    WGT_Component* root = &dialog;
    // ok is chained with &&, so after the first failure the remaining Attach and Add calls are
    // skipped, while the plain setters between them still run.
    bool ok = toolbar.Attach(root, WGT_Rect{0, 0, 640, 26}, 0, nullptr);
    // The last argument is the initial enabled state, so Save and Disconnect start disabled.
    ok = ok && toolbar.AddButton(4097, module, IDB_TOOLBAR_NEW, L"New", true);
    ok = ok && toolbar.AddButton(4098, module, IDB_TOOLBAR_OPEN, L"Open", true);
    ok = ok && toolbar.AddButton(4100, module, IDB_TOOLBAR_SAVE, L"Save", false);
    ok = ok && toolbar.AddSeparator();
    ok = ok && toolbar.AddButton(4121, module, IDB_TOOLBAR_CONNECT, L"Connect", true);
    ok = ok && toolbar.AddButton(4122, module, IDB_TOOLBAR_DISCONNECT, L"Disconnect", false);
    ok = ok && toolbar.AddSeparator();
    ok = ok && toolbar.AddButton(4127, module, IDB_TOOLBAR_HELP, L"Help", true);

    ok = ok && tree.Attach(root, WGT_Rect{10, 34, 200, 250}, 0, nullptr);
    const int images[] = {IDB_TREE_PROJECT, IDB_TREE_GATEWAY, IDB_TREE_NETWORK, IDB_OPTIONS_VIEW};
    ok = ok && tree.SetImages(module, images, 4);
    WGT_Tree::Node project = tree.AddNode(nullptr, L"Project", 1, 0);
    WGT_Tree::Node gateway = tree.AddNode(project, L"Gateway 1", 2, 1);
    WGT_Tree::Node network = tree.AddNode(gateway, L"Network 1 (fieldbus)", 3, 2);
    tree.AddNode(network, L"Module 4 inputs", 4, 3);
    tree.AddNode(network, L"Module 8 outputs", 5, 3);
    tree.AddNode(gateway, L"Network 2 (Ethernet)", 6, 2);
    tree.AddNode(project, L"Gateway 2", 7, 1);
    // Expanding all nodes and selecting one lets the screenshot show the whole hierarchy with a
    // selection.
    tree.ExpandAll();
    tree.Select(network);

    ok = ok && splitter.Attach(root, WGT_Rect{212, 34, 5, 250}, 0, nullptr);

    // Labels start at x 226 and fields at 316, so each label is 316 - 226 - 6 = 84 units wide.
    // Rows are 21 high and spaced 27 apart, which leaves a 6-unit gap.
    const int labelX = 226, fieldX = 316, fieldWidth = 170;
    int y = 34;
    // Captures y by reference, so each label lands on the current row.
    auto labelFor = [&](WGT_Label& label, const wchar_t* text) {
      label.SetText(text);
      ok = ok && label.Attach(root, WGT_Rect{labelX, y, fieldX - labelX - 6, 21}, 0, nullptr);
    };
    labelFor(nameLabel, L"Name:");
    name.SetText(L"Gateway 1");
    ok = ok && name.Attach(root, WGT_Rect{fieldX, y, fieldWidth, 21}, 0, nullptr);
    y += 27;
    labelFor(stationLabel, L"Station:");
    // Mode, value and text are set before Attach, so each field shows its content as soon as its
    // window exists.
    ok = ok && station.SetMode(WGT_NumberField::kDecimal, 3);
    station.SetValue(7);
    ok = ok && station.Attach(root, WGT_Rect{fieldX, y, 60, 21}, 0, nullptr);
    hex.SetMode(WGT_NumberField::kHexadecimal, 4);
    hex.SetValue(0x1F40);
    ok = ok && hex.Attach(root, WGT_Rect{fieldX + 70, y, 100, 21}, 0, nullptr);
    y += 27;
    labelFor(addressLabel, L"Address:");
    address.SetAddress(0xC0A8000A);
    ok = ok && address.Attach(root, WGT_Rect{fieldX, y, fieldWidth, 21}, 0, nullptr);
    y += 27;
    labelFor(baudLabel, L"Baud rate:");
    ok = ok && baud.Attach(root, WGT_Rect{fieldX, y, fieldWidth, 21}, 0, nullptr);
    // Items are added after Attach; selection 2 is the third rate, 57600.
    for (const wchar_t* rate : {L"9600", L"19200", L"57600", L"115200"}) baud.AddItem(rate);
    baud.SetSelection(2);
    y += 27;
    labelFor(readOnlyLabel, L"Serial number:");
    serial.SetReadOnly(true);
    serial.SetText(L"SN 0042-1177");
    ok = ok && serial.Attach(root, WGT_Rect{fieldX, y, fieldWidth, 21}, 0, nullptr);
    y += 29;
    check.SetText(L"Enable diagnostics");
    ok = ok && check.Attach(root, WGT_Rect{labelX, y, 200, 20}, 0, nullptr);
    check.SetChecked(true);
    y += 24;
    unchecked.SetText(L"Read-only mode");
    ok = ok && unchecked.Attach(root, WGT_Rect{labelX, y, 200, 20}, 0, nullptr);
    y += 26;
    link.SetText(L"www.example.com/support");
    ok = ok && link.Attach(root, WGT_Rect{labelX, y, 200, 20}, 0, nullptr);
    y += 26;
    ok = ok && progress.Attach(root, WGT_Rect{labelX, y, 260, 16}, 0, nullptr);
    progress.SetRange(100);
    progress.SetValue(60);

    ok = ok && list.Attach(root, WGT_Rect{500, 34, 130, 118}, kWGT_SunkenEdge, nullptr);
    list.AddItem(L"COM1");
    list.AddItem(L"COM2 (in use)", 0, false);
    list.AddItem(L"COM3");
    list.AddItem(L"USB serial");
    list.AddItem(L"COM7");
    list.AddItem(L"COM8");
    list.AddItem(L"COM9");
    // Index 2 selects the third item, COM3.
    list.SetSelection(2);
    ok = ok && picture.Attach(root, WGT_Rect{500, 162, 130, 40}, 0, nullptr);
    // The picture gets the drawn bitmap by handle; its magenta corners show the dialog behind.
    picture.SetBitmapHandle(MakePicture());
    multi.SetText(L"A label with\ntwo lines of text");
    ok = ok && multi.Attach(root, WGT_Rect{500, 212, 130, 32}, 0, nullptr);
    bold.SetText(L"Bold heading");
    bold.SetBold(true);
    ok = ok && bold.Attach(root, WGT_Rect{500, 250, 130, 20}, 0, nullptr);

    ok = ok && parameters.Attach(root, WGT_Rect{10, 292, 620, 140}, kWGT_SunkenEdge, nullptr);
    parameters.SetLabelWidth(220);
    const int general = parameters.Group(L"General");
    const int networkGroup = parameters.Group(L"Network");
    const int hidden = parameters.Group(L"Diagnostics (collapsed)");
    // AddRow returns the editor as a base pointer. The cast follows the row kind: text gives a
    // text field, number and hexadecimal give number fields, IP address gives an IP field, and
    // selection gives a combo box.
    auto* rowName = static_cast<WGT_TextField*>(parameters.AddRow(general, L"Device name", WGT_ParameterList::kText, 1));
    auto* rowStation =
        static_cast<WGT_NumberField*>(parameters.AddRow(general, L"Station address", WGT_ParameterList::kNumber, 2));
    auto* rowIp = static_cast<WGT_IpField*>(parameters.AddRow(networkGroup, L"IP address", WGT_ParameterList::kIpAddress, 3));
    auto* rowMask =
        static_cast<WGT_NumberField*>(parameters.AddRow(networkGroup, L"Filter mask", WGT_ParameterList::kHexadecimal, 4));
    auto* rowMode =
        static_cast<WGT_ComboBox*>(parameters.AddRow(networkGroup, L"Operating mode", WGT_ParameterList::kSelection, 5));
    parameters.AddRow(hidden, L"Trace level", WGT_ParameterList::kNumber, 6);
    // Only the five rows used below are checked; the Trace level editor is not kept.
    if (rowName == nullptr || rowStation == nullptr || rowIp == nullptr || rowMask == nullptr || rowMode == nullptr) {
      return false;
    }
    rowName->SetText(L"Line 3 coupler");
    rowStation->SetValue(12);
    rowIp->SetAddress(0x0A000102);
    // The hexadecimal row is widened to 8 digits so that 0xFFFF0000 shows in full.
    rowMask->SetMode(WGT_NumberField::kHexadecimal, 8);
    rowMask->SetValue(0xFFFF0000);
    rowMode->AddItem(L"Cyclic");
    rowMode->AddItem(L"On change");
    rowMode->SetSelection(0);
    // EnableRow takes the row index, so 1 is Station address, the second row added.
    parameters.EnableRow(1, false);
    // Collapses the third group so that its single row is hidden, as its header text says.
    parameters.SetGroupExpanded(hidden, false);

    help.SetText(L"Help");
    help.SetCancelStyle(true);
    apply.SetText(L"Apply");
    cancel.SetText(L"Cancel");
    cancel.SetCancelStyle(true);
    okButton.SetText(L"OK");
    okButton.SetDefault(true);
    ok = ok && apply.Attach(root, WGT_Rect{10, 441, 100, 25}, 0, nullptr);
    // Apply is disabled after Attach so that the screenshot includes a disabled button.
    apply.Enable(false);
    ok = ok && okButton.Attach(root, WGT_Rect{310, 441, 100, 25}, 0, nullptr);
    ok = ok && cancel.Attach(root, WGT_Rect{420, 441, 100, 25}, 0, nullptr);
    ok = ok && help.Attach(root, WGT_Rect{530, 441, 100, 25}, 0, nullptr);

    // Each row gives text, command id, level (0 opens a top-level menu, 1 is an item in it) and an
    // image; the last flag greys the item, as for Undo.
    std::vector<WGT_Menu::Row> rows = {
        {L"&File", 0, 0, nullptr, false},      {L"&New", 4097, 1, nullptr, false},
        {L"&Open...", 4098, 1, nullptr, false}, {L"&Edit", 0, 0, nullptr, false},
        {L"&Undo", 4105, 1, nullptr, true},     {L"&Online", 0, 0, nullptr, false},
        {L"&Connect", 4121, 1, nullptr, false}, {L"&Help", 0, 0, nullptr, false},
        {L"&About", 4129, 1, nullptr, false},
    };
    // The menu goes on the top-level window, not on the dialog.
    ok = ok && menu.Build(rows) && menu.Attach(window);
    return ok;
  }

  RecordingDialog dialog;
  WGT_Toolbar toolbar;
  WGT_Tree tree;
  WGT_Splitter splitter;
  WGT_Label nameLabel, stationLabel, addressLabel, baudLabel, readOnlyLabel, multi, bold;
  WGT_TextField name, serial;
  WGT_NumberField station, hex;
  WGT_IpField address;
  WGT_ComboBox baud;
  WGT_CheckBox check, unchecked;
  WGT_LinkLabel link;
  WGT_ProgressBar progress;
  WGT_List list;
  WGT_Picture picture;
  WGT_ParameterList parameters;
  WGT_Button help, apply, cancel, okButton;
  WGT_Menu menu;
};

// Saves the gallery window and checks that the picture has content.
void Shoot(HWND window, const char* name) {
  // The capture must show more than 20 distinct colours, which catches a window that was never
  // painted or was painted flat; then the image is saved under the given name.
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(CaptureWindowPixels(window, &width, &height, &pixels));
  std::set<uint32_t> colours(pixels.begin(), pixels.end());
  EXPECT_GT(colours.size(), 20u) << name;
  EXPECT_TRUE(SaveWindowScreenshot(window, name)) << name;
}

}  // namespace

TEST_F(WidgetsTest, GalleryScreenshots) {
  // The fixture's host is destroyed and cleared because each shot makes its own top-level window.
  DestroyWindow(host);
  host = nullptr;
  struct Shot {
    UINT dpi;
    bool classic;
    const char* name;
  };
  // Two shots at the default DPI, one of them with classic drawing, and one with a 144 override.
  // Both settings are set on the singleton before each window is built.
  for (const Shot& shot : {Shot{0, false, "widgets-96"}, Shot{0, true, "widgets-96-classic"},
                           Shot{144, false, "widgets-144"}}) {
    WGT_Core::Instance().SetDpiOverride(shot.dpi);
    WGT_Core::Instance().SetClassicDrawing(shot.classic);
    // At the screen's corner so that the 144 DPI window fits the 1024 x 768 desktop.
    HWND window = CreateHostWindow(640, 474, L"Widget gallery", true, 0, 0);
    auto gallery = std::make_unique<Gallery>();
    ASSERT_TRUE(gallery->Build(window));
    // The focus on the combo box shows its focused look; the tree keeps its selection.
    SetFocus(gallery->baud.Window());
    // Lets the window process its paint messages before the capture.
    Pump();
    Shoot(window, shot.name);
    // The open drop-down on its own picture.
    if (shot.dpi == 0 && !shot.classic) {
      // Only the first configuration gets the drop-down shot, and the list is closed again before
      // teardown.
      gallery->baud.ShowDropDown(true);
      Pump();
      Shoot(window, "widgets-96-dropdown");
      gallery->baud.ShowDropDown(false);
    }
    // The widgets are destroyed before their host window.
    gallery.reset();
    DestroyWindow(window);
  }
}
