/*
 * Keeps one process-wide registry of live applications behind a lock, along with globals for the
 * program folder, the idle callback, and which application is starting or doing idle work.
 * PLT_Initialise runs the start-up in order. First PLT_FrameworkStartRegistry allocates the
 * registry. Then PLT_FrameworkStartServices brings up the folders, reflection and languages and
 * installs the idle pass. Then PLT_CreateApplication builds and registers the application.
 * PLT_Shutdown reverses this: it unregisters and deletes the application before PLT_FrameworkStop
 * tears down the services and the registry. The idle pass walks the registered applications and
 * runs each one's idle, queued-request and view-button work.
 */
#include "app_registry.h"

#include <new>

#include "application.h"
#include "folders.h"
#include "localization.h"
#include "foundation/error.h"
#include "foundation/growing_array.h"
#include "foundation/os/os.h"
#include "foundation/reflection.h"
#include "foundation/text.h"

namespace {

// State shared by creation, shutdown, counting and the idle pass. The lock guards the list.
// firstApplication decides whether the next successful creation registers the reflection types or
// only looks them up.
struct Registry {
  bool firstApplication = true;
  FND_GrowingArray<PLT_Application*, 4> applications;
  FND_Lock lock;
};

Registry* gRegistry = nullptr;
bool gShuttingDown = false;
// Set while a creation runs, so a nested PLT_CreateApplication from the factory or a setup step is
// refused as illegal re-entry.
bool gCreating = false;
bool gInIdlePass = false;
// Non-null only while the starting application handles its command line.
PLT_Application* gStarting = nullptr;
// The application whose idle work is running; null outside the idle pass.
PLT_Application* gCurrent = nullptr;
PLT_IdleCallback gIdleCallback = nullptr;
char gProgramFolder[kPLT_ProgramFolderSize] = {};

}  // namespace

bool PLT_FrameworkStartRegistry() {
  // A second start without a stop in between is refused, so the existing registry and its list are
  // not overwritten.
  if (gRegistry != nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  // nothrow turns an allocation failure into a recorded error and a false return instead of an
  // exception.
  gRegistry = new (std::nothrow) Registry;
  if (gRegistry == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  return true;
}

bool PLT_SetProgramFolderFromPath(const char* programPath) {
  // Cleared first so that a refused path leaves the folder empty rather than holding the previous
  // one.
  gProgramFolder[0] = 0;
  // cut is the length up to and including the last separator. For example, "C:\tools\app.exe" has
  // its last "\" at index 8, so cut is 9 and the folder is "C:\tools\". A null path, or one with
  // no separator, gives cut 0 and an empty folder with true.
  size_t cut = 0;
  for (size_t i = 0; programPath != nullptr && programPath[i] != 0; ++i)
    if (programPath[i] == '\\' || programPath[i] == '/') cut = i + 1;
  // Requiring cut below the buffer size keeps the terminator written at gProgramFolder[cut] inside
  // the buffer.
  if (cut >= kPLT_ProgramFolderSize) {
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  for (size_t i = 0; i < cut; ++i) gProgramFolder[i] = programPath[i];
  gProgramFolder[cut] = 0;
  return true;
}

const char* PLT_ProgramFolder() { return gProgramFolder; }

bool PLT_FrameworkStartServices() {
  char path[kPLT_ProgramFolderSize];
  // A module path that cannot be read is only recorded; start-up goes on with an empty program
  // folder.
  if (!FND_OsModulePath(path, sizeof path))
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
  else
    PLT_SetProgramFolderFromPath(path);
  // Missing per-user folders are created again when something is saved there.
  PLT_EnsureToolFolder(kPLT_FolderDocuments);
  PLT_EnsureToolFolder(kPLT_FolderLocalData);
  // Only the reflection and language steps can fail the start; PLT_Initialise then stops the
  // framework again.
  if (!FND_ReflectionRegistry::Create()) return false;
  if (!PLT_LocBuildLanguageList()) return false;
  // The widget toolkit starts here when it is built.
  PLT_SetIdleCallback(PLT_RegistryIdlePass);
  return true;
}

void PLT_FrameworkStop() {
  // The flag makes any PLT_CreateApplication reached during teardown fail instead of using a
  // registry that is being deleted.
  gShuttingDown = true;
  PLT_SetIdleCallback(nullptr);
  PLT_SetErrorTables(nullptr);
  PLT_LocFree();
  FND_ReflectionRegistry::Destroy();
  delete gRegistry;
  gRegistry = nullptr;
  gShuttingDown = false;
}

PLT_Application* PLT_CreateApplication(PLT_ApplicationFactory factory) {
  if (gRegistry == nullptr || gShuttingDown) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return nullptr;
  }
  // The lock is held for the whole creation, including the factory and the application's own setup
  // calls.
  FND_LockGuard guard(gRegistry->lock);
  if (gCreating) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
    return nullptr;
  }
  gCreating = true;
  // The destructor resets gCreating on every return path below.
  struct ClearOnExit {
    ~ClearOnExit() { gCreating = false; }
  } clearOnExit;

  PLT_Application* application = factory();
  if (application == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  // The application's error tables are installed before the remaining steps so that errors they
  // record can use its texts. On any failure they are removed again before the application is
  // deleted. Append runs last, so an earlier failure never leaves a registered pointer.
  bool ok = application->BuildErrorTables();
  if (ok) PLT_SetErrorTables(application->ErrorTables());
  ok = ok && application->ResolveHelpFile() && application->AfterCreate() &&
       gRegistry->applications.Append(application);
  if (!ok) {
    PLT_SetErrorTables(nullptr);
    delete application;
    return nullptr;
  }
  // The first application registers the framework's reflection types; later
  // ones use them as registered.
  bool typesReady = gRegistry->firstApplication ? application->RegisterTypes() : application->FindTypes();
  if (!typesReady) {
    // Append put the application at the end, so the last entry is the one that is removed.
    gRegistry->applications.RemoveAt(gRegistry->applications.Count() - 1);
    PLT_SetErrorTables(nullptr);
    delete application;
    return nullptr;
  }
  // Only a fully successful creation clears the flag, so a failed first creation lets the next
  // attempt register the types again.
  gRegistry->firstApplication = false;
  return application;
}

void PLT_Shutdown(PLT_Application* application) {
  // An application that is not in the list is still stopped and deleted below.
  if (application != nullptr && gRegistry != nullptr) {
    FND_LockGuard guard(gRegistry->lock);
    auto& list = gRegistry->applications;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      if (list[i] == application) {
        list.RemoveAt(i);
        break;
      }
    }
  }
  PLT_SetErrorTables(nullptr);
  // A job's operation belongs to the application: it must end first.
  if (application != nullptr) application->StopWorker();
  delete application;
  // The framework is stopped even when the application is null.
  PLT_FrameworkStop();
}

int PLT_Initialise(const char16_t* commandLine, PLT_ApplicationFactory factory,
                   PLT_Application** application) {
  *application = nullptr;
  // A failed registry start returns 0 without a stop, because nothing was allocated.
  if (!PLT_FrameworkStartRegistry()) return 0;
  if (!PLT_FrameworkStartServices()) {
    PLT_FrameworkStop();
    return 0;
  }
  *application = PLT_CreateApplication(factory);
  if (*application == nullptr) return 0;
  // From here on, failures return 0 with *application still set, leaving the object for the caller
  // to pass to PLT_Shutdown.
  if (!(*application)->ScanConnections(commandLine)) return 0;
  (*application)->LoadSettings();  // a missing or broken file leaves the defaults
  if (!(*application)->SelectConnectionAtStart()) return 0;
  // Set only around HandleCommandLine, so code reached from it can find the application through
  // PLT_StartingApplication.
  gStarting = *application;
  if (!(*application)->HandleCommandLine(commandLine)) return -1;
  gStarting = nullptr;
  return 1;
}

void PLT_RegistryIdlePass() {
  // Re-entry is checked before anything else, so a nested pass records an error even when the
  // registry is gone.
  if (gInIdlePass) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
    return;
  }
  if (gRegistry == nullptr) return;
  gInIdlePass = true;
  uint32_t count;
  {
    FND_LockGuard guard(gRegistry->lock);
    // The count is taken once, so applications appended during the pass wait for the next pass.
    count = gRegistry->applications.Count();
  }
  for (uint32_t i = 0; i < count; ++i) {
    PLT_Application* application;
    {
      FND_LockGuard guard(gRegistry->lock);
      // The lock is taken only to read each entry and is not held while the application's
      // callbacks run. Re-checking the live count ends the loop early if applications were removed
      // in the meantime.
      if (i >= gRegistry->applications.Count()) break;
      application = gRegistry->applications[i];
    }
    // Lets code inside the callbacks find the application being served through
    // PLT_CurrentApplication.
    gCurrent = application;
    application->OnIdle();
    application->ProcessQueuedRequests();
    application->ProcessAllViewButtons();
  }
  gCurrent = nullptr;
  gInIdlePass = false;
}

void PLT_SetIdleCallback(PLT_IdleCallback callback) { gIdleCallback = callback; }
PLT_IdleCallback PLT_GetIdleCallback() { return gIdleCallback; }

uint32_t PLT_ApplicationCount() {
  if (gRegistry == nullptr) return 0;
  FND_LockGuard guard(gRegistry->lock);
  return gRegistry->applications.Count();
}

PLT_Application* PLT_CurrentApplication() { return gCurrent; }
PLT_Application* PLT_StartingApplication() { return gStarting; }
