#pragma once
// The layers of the application object. Each layer adds what its name says;
// this file holds what start-up and the idle loop need, and the document,
// connection and view operations join the same classes as they are built.
#include <cstdint>

#include "error_text.h"
#include "foundation/strings.h"

class PLT_ViewContainer {
 public:
  virtual ~PLT_ViewContainer() = default;
};

class PLT_ApplicationDataManager : public PLT_ViewContainer {
 public:
  // The application's own error table; the foundation table is added to it.
  virtual bool GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) = 0;

  // Builds both error tables (the application's and the foundation's).
  bool BuildErrorTables();
  const PLT_ErrorTables* ErrorTables() const { return &myErrorTables; }

  // Resolves the help file from the "HELPFILE" text: a file beside the loaded
  // language file that defines it. Empty when there is none.
  bool ResolveHelpFile();
  const char16_t* HelpFile() const { return myHelpFile.Text() ? myHelpFile.Text() : u""; }

  // Queued requests (commands, view closes) run from the idle pass.
  virtual void ProcessQueuedRequests() {}

 protected:
  PLT_ErrorTables myErrorTables;
  FND_String myHelpFile;
};

class CNX_Application : public PLT_ApplicationDataManager {};

class PLT_Application : public CNX_Application {
 public:
  // The command line; false makes start-up end quietly.
  virtual bool HandleCommandLine(const char16_t* commandLine);
  // Runs once the object is built and its tables exist.
  virtual bool AfterCreate();
  // The application's share of every idle pass.
  virtual void OnIdle();
};
