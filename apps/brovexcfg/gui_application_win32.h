#pragma once
// The tool as the engineer runs it: the application with its views.
#include "application.h"
#include "framework/win32/about_view_win32.h"
#include "framework/win32/connection_views_win32.h"
#include "gateway/views/config_view_win32.h"
#include "gateway/views/mapping_view_win32.h"
#include "gateway/views/online_views_win32.h"

class GuiApplication : public Application {
 public:
  GuiApplication();
  static PLT_Application* Create();

  ConfigView myConfigView;
  MappingView myMappingView;
  PLT_AboutView myAboutView;
  // Choosing and configuring the connection, following a job.
  CNX_Win32SelectConnectionView mySelectConnectionView;
  CNX_CommDtmView myCommDtmView;
  CNX_Win32ProgressView myProgressView;
  // The gateway's identity and operation mode (while connected), the language.
  InfoView myInfoView;
  OperationModeView myOperationModeView;
  OptionsView myOptionsView;
};
