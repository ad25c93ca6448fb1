#include "application.h"

#include <iterator>
#include <new>

#include "gateway/model/dux_reflection.h"

Application::Application() {
  mySettings = &myApplicationSettings;
  myProject.myRecord = &myProjectRecord;
  myProject.myReset = [](void* record, bool restore, bool resetNames) {
    static_cast<DuxConfig*>(record)->Reset(restore ? 1 : 0, resetNames);
  };
}

bool Application::GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) {
  // Built on first use, so the texts come from the language loaded by then.
  static FND_ErrorTableEntry table[] = {
      {1, FND_LiveText("LOC_ERR_WIN_INIT")},
      {3, FND_LiveText("LOC_ERR_INCOMPATIBLE_BROVEX")},
      {4, FND_LiveText("LOC_ERR_WRONG_FILESYTEM_VERSION_IN_BROVEX")},
      {5, FND_LiveText("LOC_ERR_STARTUP_PROBLEM")},
      {7, FND_LiveText("LOC_ERR_TERMINAL_PARSING")},
      {8, FND_LiveText("LOC_ERR_CANT_FIND_NETWORK_TYPE")},
      {9, FND_LiveText("LOC_ERR_NOT_POSSIBLE_TO_SET_OPERATION_MODE")},
      {10, FND_LiveText("LOC_ERR_DUX_PRODUCT_VERSION_NOT_SUPPORTED")},
      {17, FND_LiveText("LOC_ERR_CCLINK_ERROR_FAULTY_IO_SIZE")},
  };
  *entries = table;
  *count = uint32_t(std::size(table));
  return true;
}

bool Application::RegisterProjectTypes(FND_ReflectionCompoundType* projectType, FND_ReflectionCompoundType*) {
  return RegisterDuxConfigTypes(projectType);
}

PLT_Application* Application::Create() { return new (std::nothrow) Application; }
