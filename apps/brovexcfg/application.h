#pragma once
// The configuration tool's own application object.
#include "framework/application.h"
#include "gateway/model/dux_config.h"

class ApplicationSettings : public CNX_ApplicationSettings {};

class Application : public PLT_Application {
 public:
  Application();
  bool GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) override;
  bool RegisterProjectTypes(FND_ReflectionCompoundType* projectType,
                            FND_ReflectionCompoundType* settingsType) override;

  static PLT_Application* Create();

  DuxConfig& Project() { return myProjectRecord; }
  ApplicationSettings& AppSettings() { return myApplicationSettings; }

 private:
  ApplicationSettings myApplicationSettings;
  DuxConfig myProjectRecord;
};
