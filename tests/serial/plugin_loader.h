/*
 * Loads the built plug-in from SERIALCONN_PATH and resolves each of its 18 CNX_ exports by plain
 * name into a function pointer typed from its declaration in serialconn.h. Load opens the library
 * and passes every name through Bind and Symbol, which counts each one found. It succeeds only
 * when all 18 resolved. Unload releases the library but leaves the pointers as they were, so none
 * may be called after it.
 */
#pragma once
// Loads the staged plug-in by absolute path and binds its exports by their plain
// names, as the host does.
#include <cstdint>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "connections/serial/serialconn.h"

struct SerialPlugin {
  void* library = nullptr;
  decltype(&CNX_GetConnectionInfo) GetConnectionInfo = nullptr;
  decltype(&CNX_InitConnection) InitConnection = nullptr;
  decltype(&CNX_ShutdownConnection) ShutdownConnection = nullptr;
  decltype(&CNX_GetConnectionError) GetConnectionError = nullptr;
  decltype(&CNX_GetConnectionErrorString) GetConnectionErrorString = nullptr;
  decltype(&CNX_SetDebugFlags) SetDebugFlags = nullptr;
  decltype(&CNX_SetConnectionData) SetConnectionData = nullptr;
  decltype(&CNX_GetConnectionData) GetConnectionData = nullptr;
  decltype(&CNX_OpenConnection) OpenConnection = nullptr;
  decltype(&CNX_CloseConnection) CloseConnection = nullptr;
  decltype(&CNX_SendData) SendData = nullptr;
  decltype(&CNX_SendDataAddr) SendDataAddr = nullptr;
  decltype(&CNX_ReceiveData) ReceiveData = nullptr;
  decltype(&CNX_ShowConnectionConfig) ShowConnectionConfig = nullptr;
  decltype(&CNX_ResizeConnectionConfig) ResizeConnectionConfig = nullptr;
  decltype(&CNX_HideConnectionConfig) HideConnectionConfig = nullptr;
  decltype(&CNX_UpdateConnection) UpdateConnection = nullptr;
  decltype(&CNX_SelectLanguage) SelectLanguage = nullptr;
  // Counts resolved names over the object's life and is never reset, so Load's check of 18 holds
  // only for a fresh object.
  int bound = 0;

  void* Symbol(const char* name) {
#if defined(_WIN32)
    void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    void* symbol = dlsym(library, name);
#endif
    if (symbol != nullptr) ++bound;
    return symbol;
  }

  template <typename F>
  void Bind(F& f, const char* name) {
    // A missing export leaves the pointer null, and the bound count shows it.
    f = reinterpret_cast<F>(Symbol(name));
  }

  bool Load() {
    // SERIALCONN_PATH is a build-supplied string holding the staged plug-in's absolute path.
    std::string path = SERIALCONN_PATH;
#if defined(_WIN32)
    // The build folder's Unix path, seen through Wine's drive Z:.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    // Windows path syntax needs backslashes.
    for (char& c : path)
      if (c == '/') c = '\\';
    library = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
    // RTLD_NOW resolves all of the library's symbols at load, so unresolved dependencies fail
    // here. RTLD_LOCAL keeps its symbols out of the global namespace.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (library == nullptr) return false;
    Bind(GetConnectionInfo, "CNX_GetConnectionInfo");
    Bind(InitConnection, "CNX_InitConnection");
    Bind(ShutdownConnection, "CNX_ShutdownConnection");
    Bind(GetConnectionError, "CNX_GetConnectionError");
    Bind(GetConnectionErrorString, "CNX_GetConnectionErrorString");
    Bind(SetDebugFlags, "CNX_SetDebugFlags");
    Bind(SetConnectionData, "CNX_SetConnectionData");
    Bind(GetConnectionData, "CNX_GetConnectionData");
    Bind(OpenConnection, "CNX_OpenConnection");
    Bind(CloseConnection, "CNX_CloseConnection");
    Bind(SendData, "CNX_SendData");
    Bind(SendDataAddr, "CNX_SendDataAddr");
    Bind(ReceiveData, "CNX_ReceiveData");
    Bind(ShowConnectionConfig, "CNX_ShowConnectionConfig");
    Bind(ResizeConnectionConfig, "CNX_ResizeConnectionConfig");
    Bind(HideConnectionConfig, "CNX_HideConnectionConfig");
    Bind(UpdateConnection, "CNX_UpdateConnection");
    Bind(SelectLanguage, "CNX_SelectLanguage");
    // Even one export missing makes Load fail.
    return bound == 18;
  }

  void Unload() {
    // Calling Unload twice, or without a successful load, does nothing.
    if (library == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
    library = nullptr;
  }
};
