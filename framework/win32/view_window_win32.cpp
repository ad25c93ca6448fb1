/*
 * Provides the window procedure shared by every view window, plus the glue between a view and its
 * widget dialog. Each window's GWLP_USERDATA holds its PLT_ViewBase, and a window without one gets
 * DefWindowProc. For the main view, a hook set by the main window code sees each message first.
 * Close requests, menu commands, dropped files and keys become queued application requests or
 * toolkit key presses, and all of them are ignored while the waiting-for-job flag is set.
 * PLT_AttachViewContent builds the toolbar, content dialog and button row, PLT_LayoutViewContent
 * refits them to the client size, and PLT_DestroyViewContent frees them and nulls the view's
 * pointers to them.
 */
#include "view_window_win32.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/application.h"
#include "html_help_win32.h"
#include "widgets/wgt_core.h"
#include "win32_text.h"

namespace {

// While this is true, drops, keys, close requests and menu or toolbar commands are ignored.
bool gWaitingForJob = false;
PLT_MainWindowHook gMainHook = nullptr;

PLT_ViewBase* ViewOf(HWND window) { return reinterpret_cast<PLT_ViewBase*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

bool IsMainView(PLT_ViewBase* view) {
  return view != nullptr && view->Application() != nullptr && view->Application()->MainView() == view;
}

void DropFiles(HWND window, HDROP drop) {
  PLT_ViewBase* view = ViewOf(window);
  if (!gWaitingForJob && view != nullptr && view->Application() != nullptr) {
    // An index of 0xFFFFFFFF asks for the number of dropped files. Names that come back empty are
    // skipped.
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::u16string> names;
    for (UINT i = 0; i < count; ++i) {
      wchar_t name[1024] = {};
      if (DragQueryFileW(drop, i, name, 1024) > 0) names.emplace_back(U(name));
    }
    // Pointers are taken only after every name is stored, because vector growth can move the
    // strings' characters.
    std::vector<const char16_t*> paths;
    for (const auto& n : names) paths.push_back(n.c_str());
    view->Application()->DropFiles(paths.data(), uint32_t(paths.size()));
  }
  // Releases the drop handle whether or not the drop was used.
  DragFinish(drop);
}

LRESULT CALLBACK ViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // This is handled before the view lookup, so the drop handle is released even for a window
  // without a view.
  if (message == WM_DROPFILES) {
    DropFiles(window, reinterpret_cast<HDROP>(wParam));
    return 0;
  }
  PLT_ViewBase* view = ViewOf(window);
  if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  PLT_ApplicationDataManager* app = view->Application();
  bool isMain = IsMainView(view);

  if (isMain && gMainHook != nullptr) {
    LRESULT result = 0;
    // A hook returning true has handled the message completely and supplied its result.
    if (gMainHook(window, message, wParam, lParam, &result)) return result;
  }
  switch (message) {
    case WM_SIZE:
      // For a visible window, redraw is suspended during the relayout, and the frame and all
      // children are repainted once afterwards, so intermediate positions are not drawn.
      if (IsWindowVisible(window)) {
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
        if (auto* cnx = dynamic_cast<CNX_Application*>(app)) cnx->ViewWindowResized(*view);
        PLT_LayoutViewContent(*view);
        SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      } else {
        if (auto* cnx = dynamic_cast<CNX_Application*>(app)) cnx->ViewWindowResized(*view);
        PLT_LayoutViewContent(*view);
      }
      return 0;
    case WM_DPICHANGED: {
      // lParam carries the window rectangle Windows suggests for the new DPI; applying it and
      // relaying out keeps the logical sizes.
      auto* suggested = reinterpret_cast<RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      PLT_LayoutViewContent(*view);
      return 0;
    }
    case WM_ACTIVATE:
      // On activation, focus returns to the dialog's remembered component, or to the dialog window
      // when none is remembered.
      if (LOWORD(wParam) != WA_INACTIVE && view->myContent != nullptr) {
        WGT_Component* focused = view->myContent->FocusedComponent();
        HWND target = focused != nullptr && focused->Window() != nullptr ? focused->Window() : view->myContent->Window();
        if (target != nullptr) SetFocus(target);
        return 0;
      }
      if (LOWORD(wParam) != WA_INACTIVE && !view->myHasContent) {
        // A window lent to a plug-in: the keyboard goes to what the plug-in put in.
        if (HWND child = GetWindow(window, GW_CHILD)) {
          SetFocus(child);
          return 0;
        }
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Keys typed while the window itself has the focus reach the handlers too.
      WGT_KeyPress press{};
      press.myKey = uint32_t(wParam);
      // GetKeyState is negative while the key is held down.
      press.myControl = GetKeyState(VK_CONTROL) < 0;
      press.myShift = GetKeyState(VK_SHIFT) < 0;
      press.myAlt = GetKeyState(VK_MENU) < 0;
      press.myTarget = window;
      if (!gWaitingForJob) WGT_Core::Instance().PushKeyPress(press);
      break;
    }
    case WM_ERASEBKGND:
      if (!view->myHasContent) {
        // Nothing of the view's own covers a window lent to a plug-in.
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
        return 1;
      }
      break;
    case WM_SETCURSOR:
      // Any nonzero wait depth shows the wait cursor over the whole window. Returning 1 stops the
      // default cursor from replacing it.
      if (app != nullptr && app->WaitDepth() != 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return 1;
      }
      break;
    case WM_HELP: {
      const char16_t* help = app != nullptr ? app->HelpFile() : u"";
      // An empty help file name means no help, and F1 then falls through to default handling.
      if (help[0] != 0) {
        PLT_OpenHtmlHelp(window, help, view->myHelpContext);
        return 1;
      }
      break;
    }
    case WM_CLOSE:
      // The window is never destroyed here. The exit or close-view request is queued for the
      // application, and returning 0 keeps DefWindowProc from destroying the window.
      if (app != nullptr && !gWaitingForJob) {
        if (isMain)
          app->QueueRequest(kPLT_RequestExit, 0, true);
        else
          app->QueueRequest(kPLT_RequestCloseView, view->Id(), true);
      }
      return 0;
    case WM_DESTROY:
      // The quit message makes PLT_RunMainLoop return.
      if (isMain) PostQuitMessage(0);
      break;
    case WM_COMMAND:
      // lParam 0 with a high word of 0 or 1 is a menu item or an accelerator. Control
      // notifications carry a window handle and fall through.
      if (isMain && lParam == 0 && (HIWORD(wParam) == 0 || HIWORD(wParam) == 1)) {
        if (app != nullptr && !gWaitingForJob) app->QueueRequest(kPLT_RequestCommand, LOWORD(wParam), false);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool PLT_RegisterViewWindowClass(HINSTANCE instance) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  // Registering twice is not an error, because an existing class is reused.
  if (GetClassInfoExW(instance, kPLT_ViewWindowClass, &existing)) return true;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ViewWindowProc;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(102), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), 0));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(102), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // There is no class background brush: WM_ERASEBKGND fills windows without content.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kPLT_ViewWindowClass;
  if (RegisterClassExW(&wc) == 0) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return false;
  }
  return true;
}

PLT_Dialog::~PLT_Dialog() {
  // Widgets go before the dialog window they live in.
  while (!myWidgets.empty()) myWidgets.pop_back();
}

void PLT_Dialog::OnEvent(WGT_Component& source, uint32_t event, intptr_t value) {
  if (event == kWGT_EventClicked) {
    // A click on a standard button sets its bit in myPressedButtons; for example, slot 3 sets
    // value 8. The event then reaches the base dialog as usual.
    for (int i = 0; i < kPLT_StandardButtonCount; ++i)
      if (myView.myButtons[i] == &source) myView.myPressedButtons |= 1u << i;
  }
  WGT_Dialog::OnEvent(source, event, value);
}

PLT_ViewBase* PLT_ViewOfWindow(HWND window) {
  // Resolves any child window to its top-level window, and reads USERDATA only from windows of the
  // view class.
  HWND top = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
  if (top == nullptr) return nullptr;
  wchar_t name[64] = {};
  GetClassNameW(top, name, 64);
  if (lstrcmpW(name, kPLT_ViewWindowClass) != 0) return nullptr;
  return ViewOf(top);
}

namespace {

// Client size of a window in logical pixels.
void LogicalClientSize(HWND window, int* width, int* height) {
  RECT client = {};
  GetClientRect(window, &client);
  // Converts to logical pixels; for example, at 144 DPI a 600 x 300 client area becomes 400 x 200.
  UINT dpi = WGT_Core::WindowDpi(window);
  *width = MulDiv(client.right, 96, int(dpi));
  *height = MulDiv(client.bottom, 96, int(dpi));
}

}  // namespace

bool PLT_AttachViewContent(PLT_ViewBase& view, HWND window, bool isMain) {
  // A view without content, such as a window lent to a plug-in, gets no widgets.
  if (!view.myHasContent) return true;
  int width = 0, height = 0;
  LogicalClientSize(window, &width, &height);
  // The main view's toolbar sits in the window above the content.
  std::unique_ptr<WGT_Toolbar> toolbar;
  int top = 0;
  if (isMain) {
    toolbar = std::make_unique<WGT_Toolbar>();
    // The toolbar starts 28 high, and its own height then decides where the content begins.
    if (!toolbar->AttachToWindow(window, {0, 0, width, 28}, nullptr)) return false;
    top = toolbar->Height();
    toolbar->SetBounds(0, 0, width, top);
  }
  height -= top;
  auto content = std::make_unique<PLT_Dialog>(view);
  if (!content->Create(window, {0, top, width, height})) return false;
  PLT_Dialog* dialog = content.get();
  // From here the dialog is owned through view.myContent, which PLT_DestroyViewContent deletes.
  view.myContent = content.release();
  if (toolbar != nullptr) dialog->SetToolbar(std::move(toolbar));

  // Standard buttons from the right, custom ones from the left.
  uint32_t customCount = uint32_t(view.myCustomButtons.size());
  view.myBottomMargin = PLT_ButtonRowHeight(view.myButtonMask, customCount);
  // Non-negative myButton values are standard-button indices. Negative values index custom
  // buttons: -1 is custom 0 and -2 is custom 1.
  for (const PLT_ButtonPlace& place : PLT_LayoutButtons(view.myButtonMask, customCount, width, height)) {
    const PLT_Rect& r = place.myRect;
    auto* button = dialog->Add<WGT_Button>({r.x, r.y, r.width, r.height}, kWGT_AnchorRight | kWGT_AnchorBottom);
    if (button == nullptr) return false;
    if (place.myButton >= 0) {
      button->SetText(W(FND_LocText(PLT_StandardButtonKey(place.myButton))));
      // place.myButton is a bit index, so index 3 gives the mask 8 that is compared with the
      // kPLT_Button values.
      uint32_t bit = 1u << place.myButton;
      button->SetCancelStyle(bit == kPLT_ButtonHelp || bit == kPLT_ButtonClose || bit == kPLT_ButtonCancel);
      button->SetDefault(bit == kPLT_ButtonOk);
      view.myButtons[place.myButton] = button;
    } else {
      // Custom buttons are re-anchored so they stay at the left edge when the window widens.
      button->SetAnchors(kWGT_AnchorLeft | kWGT_AnchorBottom);
      const PLT_CustomButton& custom = view.myCustomButtons[size_t(-1 - place.myButton)];
      button->SetText(W(FND_LocText(custom.myTextKey)));
      if (custom.mySlot != nullptr) *custom.mySlot = button;
    }
  }
  // The content area ends above the button row.
  dialog->SetContentArea({0, 0, width, height - view.myBottomMargin});

  PLT_ApplicationDataManager* app = view.Application();
  if (app != nullptr && app->HelpFile()[0] != 0) {
    dialog->myHelpFile = W(app->HelpFile());
    dialog->myHelpContext = view.myHelpContext;
  }
  // The view's own widgets are created last, inside the content area, and Layout then places
  // everything.
  if (!view.CreateContent(dialog)) return false;
  dialog->Layout();
  return true;
}

void PLT_DestroyViewContent(PLT_ViewBase& view) {
  // Deleting the dialog destroys its widgets, so every standard button pointer and each custom
  // slot is nulled.
  delete view.myContent;
  view.myContent = nullptr;
  for (auto*& button : view.myButtons) button = nullptr;
  for (const PLT_CustomButton& custom : view.myCustomButtons)
    if (custom.mySlot != nullptr) *custom.mySlot = nullptr;
}

void PLT_LayoutViewContent(PLT_ViewBase& view) {
  // Does nothing before content is attached or once the window is gone.
  if (view.myContent == nullptr || view.Window() == nullptr) return;
  int width = 0, height = 0;
  LogicalClientSize(static_cast<HWND>(view.Window()), &width, &height);
  int top = 0;
  if (WGT_Toolbar* toolbar = view.myContent->Toolbar()) {
    top = toolbar->Height();
    toolbar->SetBounds(0, 0, width, top);
  }
  // Uses the same split as at attach time: the toolbar on top at its own height, and the dialog
  // taking the rest.
  view.myContent->SetBounds(0, top, width, height - top);
}

void PLT_SetWaitingForJob(bool waiting) { gWaitingForJob = waiting; }
bool PLT_WaitingForJob() { return gWaitingForJob; }
void PLT_SetMainWindowHook(PLT_MainWindowHook hook) { gMainHook = hook; }
