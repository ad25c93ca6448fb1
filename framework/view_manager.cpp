// Showing, polling and closing views: the decisions are made here, the UI host
// creates, moves and destroys the windows.
#include <cstring>

#include "application.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"

// --- The list of views ------------------------------------------------------------

PLT_ViewContainer::~PLT_ViewContainer() {
  // Views that outlive their application must not unlink themselves later.
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext) v->myApplication = nullptr;
}

// Kinds below 5 should each have one view: a duplicate records an error but is still linked.
// Identifiers only grow, so they are never reused.
void PLT_ViewContainer::LinkView(PLT_ViewBase* view) {
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext) {
    if (v->myKind == view->myKind && view->myKind < 5) FND_RecordError(PLT_LOC_ERR_INTERNAL);
  }
  view->myId = ++myLargestViewId;
  // The new view goes after every view of equal or lower position. The list stays sorted by
  // position, and views of equal position keep construction order.
  PLT_ViewBase** link = &myFirstView;
  while (*link != nullptr && (*link)->myPosition <= view->myPosition) link = &(*link)->myNext;
  view->myNext = *link;
  *link = view;
}

// Removes the view from both the position list and the list of shown views. A view that is in
// neither list is ignored.
void PLT_ViewContainer::UnlinkView(PLT_ViewBase* view) {
  for (PLT_ViewBase** link = &myFirstView; *link != nullptr; link = &(*link)->myNext) {
    if (*link == view) {
      *link = view->myNext;
      break;
    }
  }
  for (size_t i = 0; i < myOpenViews.size(); ++i) {
    if (myOpenViews[i] == view) {
      myOpenViews.erase(myOpenViews.begin() + long(i));
      break;
    }
  }
}

// An unknown id records an internal error; CloseView treats the null result as a view that is
// already closed.
PLT_ViewBase* PLT_ViewContainer::FindView(uint32_t id) const {
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext)
    if (v->myId == id) return v;
  FND_RecordError(PLT_LOC_ERR_INTERNAL);
  return nullptr;
}

// When no view has kind 0, the first view by position serves as the main view; the result is null
// only for an empty list.
PLT_ViewBase* PLT_ViewContainer::MainView() const {
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext)
    if (v->myKind == kPLT_ViewKindMain) return v;
  return myFirstView;
}

// --- Blocking ------------------------------------------------------------------------

void PLT_ApplicationDataManager::BlockViews(PLT_ViewBase* except, int delta) {
  // Every view except the given one gets delta added. A decrement on a count already at zero is
  // refused for that view with an internal error, so counts never go negative even when blocks and
  // unblocks do not pair up.
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext) {
    if (v == except) continue;
    if (delta < 0 && v->myBlockCount <= 0) {
      FND_RecordError(PLT_LOC_ERR_INTERNAL);
      continue;
    }
    v->myBlockCount += delta;
  }
}

// --- Show ------------------------------------------------------------------------------

PLT_Window PLT_ApplicationDataManager::ShowView(PLT_ViewBase* view) {
  if (view == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return nullptr;
  }
  // An already shown view is brought forward instead of being opened a second time. A shown view
  // with content that is missing from myOpenViews means the two lists disagree, and it is refused.
  if (view->myWindow != nullptr) {
    bool listed = false;
    for (PLT_ViewBase* open : myOpenViews) listed = listed || open == view;
    if (!listed && view->myHasContent) {
      FND_RecordError(PLT_LOC_ERR_INTERNAL);
      return nullptr;
    }
    if (myHost != nullptr) myHost->ActivateWindow(view->myWindow);
    return view->myWindow;
  }
  if (myHost == nullptr) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return nullptr;
  }

  // Without a main window rectangle, the reference is 800 x 600 at the origin; it is set again on
  // failure, whatever the host left in it.
  PLT_Rect reference{0, 0, 800, 600};
  if (!myHost->MainWindowRect(&reference)) reference = {0, 0, 800, 600};
  PLT_Rect work{0, 0, 1024, 768};
  // A 1 x 1 rectangle at the stored or expected top-left corner picks the monitor. The 20/30
  // offsets are unscaled here, unlike in PLT_ViewOpenRect, and only decide which monitor is used.
  PLT_Rect guess{view->myViewX == kPLT_PlacementNotSet ? reference.x + 20 : view->myViewX,
                 view->myViewY == kPLT_PlacementNotSet ? reference.y + 30 : view->myViewY, 1, 1};
  if (!myHost->WorkArea(guess, &work)) work = {0, 0, 1024, 768};
  PLT_Rect rect = PLT_ViewOpenRect(*view, reference, work, myHost->Dpi());

  // A modal view blocks every other view; a non-modal one its parent chain.
  PLT_Window owner = nullptr;
  // The counts are raised and UpdateWindowStates runs before the window exists. Every failure path
  // below lowers the counts the same way.
  if (view->IsModal()) {
    owner = view->myParent != nullptr && view->myParent->myWindow != nullptr ? view->myParent->myWindow
                                                                              : myHost->MainWindow();
    BlockViews(view, +1);
  } else {
    for (PLT_ViewBase* p = view->myParent; p != nullptr; p = p->myParent) ++p->myBlockCount;
  }
  UpdateWindowStates();

  PLT_Window window = myHost->CreateViewWindow(*view, rect, owner);
  if (window != nullptr) {
    view->myWindow = window;
    myOpenViews.push_back(view);
    // On attach failure the steps are undone in reverse: the content, the list entry, the window
    // field, then the window itself.
    if (myHost->AttachView(*view)) return window;
    // What failed is the caller's to report, not what the clean-up records.
    FND_ErrorSilenceScope silence;
    myHost->DetachView(*view);
    myOpenViews.pop_back();
    view->myWindow = nullptr;
    myHost->DestroyWindow(window);
  }
  // Reached after either failure. The unblocking mirrors the blocking above and is silenced like
  // the clean-up.
  FND_ErrorSilenceScope silence;
  if (view->IsModal()) {
    BlockViews(view, -1);
  } else {
    for (PLT_ViewBase* p = view->myParent; p != nullptr; p = p->myParent) --p->myBlockCount;
  }
  UpdateWindowStates();
  return nullptr;
}

// This path is for a main window the host created itself, so there is no placement or blocking. On
// attach failure the window is unlisted but not destroyed, which leaves it to the caller.
bool PLT_ApplicationDataManager::AdoptMainWindow(PLT_Window window) {
  PLT_ViewBase* main = MainView();
  if (main == nullptr || myHost == nullptr) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return false;
  }
  main->myWindow = window;
  myOpenViews.push_back(main);
  if (myHost->AttachView(*main)) return true;
  myOpenViews.pop_back();
  main->myWindow = nullptr;
  return false;
}

// --- Close --------------------------------------------------------------------------------

bool PLT_ApplicationDataManager::CloseView(uint32_t id) {
  // Unknown ids and views that are not shown count as closed, so closing twice returns true, even
  // though FindView records an error for an unknown id.
  PLT_ViewBase* view = FindView(id);
  if (view == nullptr) return true;
  if (view->myWindow == nullptr) return true;
  PLT_ViewBase* main = MainView();

  // This undoes ShowView's blocking. For a non-modal view, a parent already at zero records an
  // error instead of going negative, and focus returns to the main window or the parent.
  if (view->IsModal()) {
    BlockViews(view, -1);
    if (myHost != nullptr && main != nullptr && main != view && main->myWindow != nullptr)
      myHost->ActivateWindow(main->myWindow);
  } else {
    for (PLT_ViewBase* p = view->myParent; p != nullptr; p = p->myParent) {
      if (p->myBlockCount <= 0)
        FND_RecordError(PLT_LOC_ERR_INTERNAL);
      else
        --p->myBlockCount;
    }
    if (myHost != nullptr && view->myParent != nullptr && view->myParent->myWindow != nullptr)
      myHost->ActivateWindow(view->myParent->myWindow);
  }
  UpdateWindowStates();

  // The placement is read while the window still exists, so it is kept for the next ShowView and
  // for the settings block. A fixed-size view stores only its position and reopens at its default
  // size.
  PLT_Rect placement;
  if (myHost != nullptr && myHost->WindowPlacement(view->myWindow, &placement)) {
    view->myViewX = placement.x;
    view->myViewY = placement.y;
    view->myViewWidth = view->IsResizable() ? placement.width : kPLT_PlacementNotSet;
    view->myViewHeight = view->IsResizable() ? placement.height : kPLT_PlacementNotSet;
  }

  // OnClose runs while the content still exists. After it, the handlers, content, button pointers
  // and pending presses are cleared, because DetachView destroys the widgets they refer to.
  view->OnClose();
  view->myKeyHandlers.clear();
  if (myHost != nullptr) myHost->DetachView(*view);
  view->myContent = nullptr;
  for (auto*& button : view->myButtons) button = nullptr;
  view->myPressedButtons = 0;
  PLT_Window window = view->myWindow;
  view->myWindow = nullptr;
  for (size_t i = 0; i < myOpenViews.size(); ++i) {
    if (myOpenViews[i] == view) {
      myOpenViews.erase(myOpenViews.begin() + long(i));
      break;
    }
  }
  // Only the windows of other views are destroyed here; the main view's window is handed to
  // PostQuit's path instead.
  if (view == main) {
    // The main window goes with the program; the loop ends now.
    if (myHost != nullptr) myHost->PostQuit(0);
  } else if (myHost != nullptr) {
    myHost->DestroyWindow(window);
  }
  return true;
}

// --- Polling -------------------------------------------------------------------------------

void PLT_ApplicationDataManager::ProcessViewButtons(PLT_ViewBase* view) {
  // Keys typed since the last pass were collected by the host; each goes to
  // the handlers of the view that holds the widget it was typed into.
  view->OnIdle();
  // OnIdle may close the view; a closed view that is not pending has no buttons to act on.
  if (view->myWindow == nullptr && (view->myFlags & kPLT_ViewPending) == 0) return;
  // The presses are taken and cleared at once, so each press acts in one pass only.
  uint32_t pressed = view->myPressedButtons;
  view->myPressedButtons = 0;
  // Unless the view handles its own buttons, OK, Cancel and Close all simply close it, and Apply
  // has no default action. A press that combines Help with one of these only closes the view.
  if ((view->myFlags & kPLT_ViewOwnButtons) == 0 &&
      (pressed & (kPLT_ButtonOk | kPLT_ButtonCancel | kPLT_ButtonClose)) != 0) {
    CloseView(view->myId);
    return;
  }
  // A failed help open is reported through the view with code 0.
  if ((pressed & kPLT_ButtonHelp) != 0 && !OpenHelp(view->myHelpContext)) view->ReportError(0);
}

void PLT_ApplicationDataManager::ProcessAllViewButtons() {
  if (myHost != nullptr) {
    PLT_KeyPress press;
    // All key presses collected since the last pass are handled before any view's idle processing.
    // A press whose view is no longer in the list is skipped.
    while (myHost->TakeKeyPress(&press)) {
      PLT_ViewBase* view = press.myView;
      bool known = false;
      for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext) known = known || v == view;
      if (!known) continue;
      // A copy: a handler may close the view and clear its handlers.
      std::vector<PLT_KeyHandler> handlers = view->myKeyHandlers;
      for (const PLT_KeyHandler& handler : handlers) {
        // Every modifier the handler asks for must be held, and extra held modifiers are allowed.
        // A handler with none matches Control+key, while a Control handler skips a plain key.
        if (handler.myKey != press.myKey || (handler.myModifiers & ~press.myModifiers) != 0) continue;
        if (handler.myTarget != nullptr && handler.myTarget != press.myTarget) continue;
        if (handler.myCallback != nullptr) handler.myCallback(*view, handler);
      }
    }
  }
  // A view closed by another's buttons leaves the list of shown views.
  std::vector<PLT_ViewBase*> views;
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext)
    if (v->myWindow != nullptr || (v->myFlags & kPLT_ViewPending) != 0) views.push_back(v);
  for (PLT_ViewBase* v : views) {
    // Views closed earlier in this same pass are skipped.
    bool stillThere = v->myWindow != nullptr || (v->myFlags & kPLT_ViewPending) != 0;
    if (stillThere) ProcessViewButtons(v);
  }
}

// With no host, help counts as opened. The help file is used only when it exists and is not a
// folder, since isFolder starts true; otherwise the support address is opened.
bool PLT_ApplicationDataManager::OpenHelp(uint32_t context) {
  if (myHost == nullptr) return true;
  const char16_t* help = HelpFile();
  bool isFolder = true;
  if (help[0] != 0 && FND_OsPathExists(help, &isFolder) && !isFolder) return myHost->OpenHelpFile(help, context);
  return myHost->ShellOpen(kPLT_SupportAddress);
}

// --- Settings blocks and types -----------------------------------------------------

std::vector<FND_PersistentBlock> PLT_ApplicationDataManager::ViewBlocks() {
  // Only views that RegisterViewTypes gave a type contribute. Each block pairs that type with the
  // view as the object it reads and writes.
  std::vector<FND_PersistentBlock> blocks;
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext)
    if (v->myPlacementType != nullptr) blocks.push_back({v->myPlacementType, v});
  return blocks;
}

bool PLT_ApplicationDataManager::RegisterViewTypes() {
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext) {
    // A type already registered under the class name is reused as it is. Only a newly made type
    // gets the four placement members and the view's own fields.
    auto* type = static_cast<FND_ReflectionCompoundType*>(FND_ReflectionRegistry::Find(v->ClassName(), true));
    if (type != nullptr) {
      v->myPlacementType = type;
      continue;
    }
    type = FND_NewReflectionType<FND_ReflectionCompoundType>(v->ClassName());
    // Any failure stops the whole registration with false, which leaves the later views without a
    // type.
    if (type == nullptr) return false;
    if (!type->AddMember("signed int", "myViewX", PLT_MemberOffset(&PLT_ViewBase::myViewX)) ||
        !type->AddMember("signed int", "myViewY", PLT_MemberOffset(&PLT_ViewBase::myViewY)) ||
        !type->AddMember("signed int", "myViewWidth", PLT_MemberOffset(&PLT_ViewBase::myViewWidth)) ||
        !type->AddMember("signed int", "myViewHeight", PLT_MemberOffset(&PLT_ViewBase::myViewHeight)))
      return false;
    v->myPlacementType = type;
    if (!v->RegisterViewFields(type)) return false;
  }
  return true;
}

// Without a host, only the application title is set. Otherwise every shown view hears of the
// language change, and all but the main view get their own title again; the main view's title
// comes from SetTitle.
void PLT_ApplicationDataManager::RefreshTitles() {
  SetTitle();
  if (myHost == nullptr) return;
  myHost->RebuildCommandBars();
  PLT_ViewBase* main = MainView();
  for (PLT_ViewBase* v : myOpenViews) {
    v->OnLanguageChanged();
    if (v != main) myHost->SetWindowTitle(v->myWindow, v->Title());
  }
}

PLT_ViewBase* PLT_ApplicationDataManager::FindViewOfClass(const char* className) const {
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext)
    if (std::strcmp(v->ClassName(), className) == 0) return v;
  return nullptr;
}

// The first view of the class in position order is shown. When no view has that class,
// not-implemented is recorded.
bool PLT_ApplicationDataManager::ShowViewOfClass(const char* className) {
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext)
    if (std::strcmp(v->ClassName(), className) == 0) return ShowView(v) != nullptr;
  FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED);
  return false;
}

bool PLT_ApplicationDataManager::RegisterSummaryCommand() {
  // Registration happens only once: if a command with the summary number already exists, the
  // result is true and nothing is added.
  for (const PLT_ApplicationCommand& c : myCommands)
    if (c.myNumber == kPLT_CmdProjectSummary - kPLT_CmdApplicationFirst) return true;
  PLT_ApplicationCommand summary{};
  summary.myMenuKey = "PLT_LOC_MENU_PROJECTSUMMARY";
  summary.myTipKey = "PLT_LOC_MENU_PROJECTSUMMARY";
  summary.myNumber = kPLT_CmdProjectSummary - kPLT_CmdApplicationFirst;
  summary.myIcon = 918;
  summary.myPosition = 99;
  summary.myHandler = nullptr;
  summary.myEnableMask = kPLT_EnabledConnected | kPLT_EnabledDisconnected;
  return RegisterCommand(summary);
}
