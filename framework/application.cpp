#include "application.h"

#include "foundation/error.h"
#include "foundation/loc_table.h"

bool PLT_ApplicationDataManager::BuildErrorTables() {
  if (!GetErrorTable(&myErrorTables.myApplicationTable, &myErrorTables.myApplicationCount))
    return false;
  myErrorTables.myFoundationTable = FND_FoundationErrorTable(&myErrorTables.myFoundationCount);
  return true;
}

bool PLT_ApplicationDataManager::ResolveHelpFile() {
  const char16_t* name;
  const FND_LocEntry* entry;
  {
    FND_ErrorSilenceScope silence;
    name = FND_LocTextOptional("HELPFILE");
    entry = FND_LocFind("HELPFILE");
  }
  if (entry == nullptr || name[0] == 0) return myHelpFile.Set(nullptr);
  const char16_t* file = FND_LocFileAt(entry->myFile);
  size_t folderLength = 0;
  for (size_t i = 0; file != nullptr && file[i] != 0; ++i)
    if (file[i] == u'\\' || file[i] == u'/') folderLength = i;
  if (folderLength == 0) return myHelpFile.Set(name);
  return myHelpFile.Format(u"%.*ls\\%ls", int(folderLength), file, name);
}

bool PLT_Application::HandleCommandLine(const char16_t*) { return true; }
bool PLT_Application::AfterCreate() { return true; }
void PLT_Application::OnIdle() {}
