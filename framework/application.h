#pragma once
// The layers of the application object. Each layer adds what its name says;
// this file holds what start-up and the idle loop need, and the document,
// connection and view operations join the same classes as they are built.
#include <cstdint>

#include "error_text.h"
#include "foundation/reflection.h"
#include "foundation/strings.h"
#include "settings.h"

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

  // Selects the language of the texts and re-resolves the help file.
  virtual void SelectLanguage(uint32_t lcid);
  // The project record's and the settings' own members, added to the
  // framework's root types when the first application registers them.
  virtual bool RegisterProjectTypes(FND_ReflectionCompoundType* projectType,
                                    FND_ReflectionCompoundType* settingsType) = 0;
  virtual bool RegisterSettingsTypes(FND_ReflectionCompoundType* settingsType);
  // Registers the framework's types and then the application's.
  bool RegisterTypes();
  // Registered types, found again by name for a later application.
  bool FindTypes();

  // "settings.dat" below the local application-data folder; a missing or
  // unreadable file leaves the defaults (and "default.lng" may choose the language).
  bool LoadSettings();
  // Written at a normal end; a failure leaves the previous file as it was.
  bool SaveSettings();
  PLT_ApplicationSettingsBase* Settings() const { return mySettings; }
  const FND_ReflectionCompoundType* SettingsType() const { return mySettingsType; }
  const FND_ReflectionCompoundType* ProjectType() const { return myProjectType; }

 protected:
  PLT_ErrorTables myErrorTables;
  FND_String myHelpFile;
  PLT_ApplicationSettingsBase* mySettings = nullptr;  // the application's own object
  FND_ReflectionCompoundType* myProjectType = nullptr;
  FND_ReflectionCompoundType* mySettingsType = nullptr;
};

class CNX_Application : public PLT_ApplicationDataManager {
 public:
  bool RegisterSettingsTypes(FND_ReflectionCompoundType* settingsType) override;
};

class PLT_Application : public CNX_Application {
 public:
  // The command line; false makes start-up end quietly.
  virtual bool HandleCommandLine(const char16_t* commandLine);
  // Runs once the object is built and its tables exist.
  virtual bool AfterCreate();
  // The application's share of every idle pass.
  virtual void OnIdle();
};
