#pragma once
// The configuration tool's own application object.
#include "framework/application.h"

class Application : public PLT_Application {
 public:
  bool GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) override;

  static PLT_Application* Create();
};
