#include "gui_application_win32.h"

#include <new>

GuiApplication::GuiApplication()
    : myConfigView(this, &Project()),
      myMappingView(this, &Project()),
      myAboutView(this),
      mySelectConnectionView(this),
      myCommDtmView(this, &mySelectConnectionView),
      myProgressView(this),
      myInfoView(this, this),
      myOperationModeView(this, this),
      myOptionsView(this) {}

PLT_Application* GuiApplication::Create() { return new (std::nothrow) GuiApplication; }
