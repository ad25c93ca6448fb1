#include "application.h"

#include "foundation/error.h"
#include "folders.h"
#include "foundation/loc_table.h"
#include "localization.h"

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

void PLT_ApplicationDataManager::SelectLanguage(uint32_t lcid) {
  PLT_LocSelectLanguage(lcid);
  ResolveHelpFile();
}

bool PLT_ApplicationDataManager::RegisterSettingsTypes(FND_ReflectionCompoundType*) { return true; }

bool PLT_ApplicationDataManager::RegisterTypes() {
  return PLT_RegisterFrameworkTypes(&myProjectType, &mySettingsType) && RegisterSettingsTypes(mySettingsType) &&
         RegisterProjectTypes(myProjectType, mySettingsType);
}

bool PLT_ApplicationDataManager::FindTypes() {
  myProjectType = static_cast<FND_ReflectionCompoundType*>(FND_ReflectionRegistry::Find("PLT_Config"));
  mySettingsType =
      static_cast<FND_ReflectionCompoundType*>(FND_ReflectionRegistry::Find("PLT_ApplicationSettingsBase"));
  return myProjectType != nullptr && mySettingsType != nullptr;
}

bool PLT_ApplicationDataManager::LoadSettings() {
  char16_t settingsPath[kPLT_PathSize], languagePath[kPLT_PathSize];
  if (mySettings == nullptr || !PLT_ToolPath(kPLT_FolderLocalData, u"settings.dat", settingsPath) ||
      !PLT_ToolPath(kPLT_FolderCommonData, u"default.lng", languagePath))
    return false;
  // View placements join here as blocks when views exist.
  uint32_t language = 0;
  bool ok = PLT_LoadSettings(settingsPath, languagePath, mySettingsType, mySettings, nullptr, 0, &language);
  if (language != 0) SelectLanguage(language);
  return ok;
}

bool PLT_ApplicationDataManager::SaveSettings() {
  char16_t settingsPath[kPLT_PathSize];
  if (mySettings == nullptr || !PLT_ToolPath(kPLT_FolderLocalData, u"settings.dat", settingsPath)) return false;
  PLT_EnsureToolFolder(kPLT_FolderLocalData);
  return PLT_SaveSettings(settingsPath, mySettingsType, mySettings, nullptr, 0);
}

bool CNX_Application::RegisterSettingsTypes(FND_ReflectionCompoundType* settingsType) {
  return PLT_ApplicationDataManager::RegisterSettingsTypes(settingsType) && CNX_RegisterSettingsTypes(settingsType);
}

bool PLT_Application::HandleCommandLine(const char16_t*) { return true; }
bool PLT_Application::AfterCreate() { return true; }
void PLT_Application::OnIdle() {}
