#pragma once
// The windows of views: one window class for the main window and every other
// view, one window procedure, and the content of a shown view (PLT_Dialog).
#include <windows.h>

#include <memory>
#include <vector>

#include "framework/view.h"
#include "widgets/wgt_widgets.h"

class PLT_ApplicationDataManager;

inline constexpr const wchar_t* kPLT_ViewWindowClass = L"PelmStandaloneBaseWindow";

// Registers the class once (icon 102 of the program's module at both sizes).
bool PLT_RegisterViewWindowClass(HINSTANCE instance);

// The content of a shown view. Views create their widgets through Add, which
// keeps them until the content goes.
class PLT_Dialog : public WGT_Dialog {
 public:
  explicit PLT_Dialog(PLT_ViewBase& view) : myView(view) {}
  ~PLT_Dialog() override;
  PLT_ViewBase& View() const { return myView; }
  void OnEvent(WGT_Component& source, uint32_t event, intptr_t value) override;

  template <typename T>
  T* Add(const WGT_Rect& rect, uint32_t anchors = kWGT_AnchorLeft | kWGT_AnchorTop, uint32_t flags = 0) {
    auto widget = std::make_unique<T>();
    T* raw = widget.get();
    widget->SetAnchors(anchors);
    if (!widget->Attach(this, rect, flags, nullptr)) return nullptr;
    myWidgets.push_back(std::move(widget));
    return raw;
  }
  // The area a view lays its widgets out in: below the toolbar, above the
  // button row (logical pixels).
  WGT_Rect ContentArea() const { return myContentArea; }
  void SetContentArea(const WGT_Rect& area) { myContentArea = area; }
  // The main view's toolbar: a child of the window above the content.
  WGT_Toolbar* Toolbar() const { return myToolbar.get(); }
  void SetToolbar(std::unique_ptr<WGT_Toolbar> toolbar) { myToolbar = std::move(toolbar); }

 private:
  PLT_ViewBase& myView;
  std::vector<std::unique_ptr<WGT_Component>> myWidgets;
  WGT_Rect myContentArea;
  std::unique_ptr<WGT_Toolbar> myToolbar;
};

// The view a window belongs to (its own or its top-level window's), or null.
PLT_ViewBase* PLT_ViewOfWindow(HWND window);
// Creates the content of a view in its window: the toolbar of the main view,
// the standard and custom buttons, the help file, CreateContent, layout.
bool PLT_AttachViewContent(PLT_ViewBase& view, HWND window, bool isMain);
void PLT_DestroyViewContent(PLT_ViewBase& view);
// The content fills the window's client area again (logical pixels).
void PLT_LayoutViewContent(PLT_ViewBase& view);

// While set, window messages are dispatched but nothing acts on them (a
// user-interface thread waiting for a job).
void PLT_SetWaitingForJob(bool waiting);
bool PLT_WaitingForJob();

// The hook the main window installs for its own messages (menus, toolbar).
using PLT_MainWindowHook = bool (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
void PLT_SetMainWindowHook(PLT_MainWindowHook hook);
