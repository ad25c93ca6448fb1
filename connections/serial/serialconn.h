/*
 * Declares the C-linkage entry points a connection plug-in exports. A platform-chosen export macro
 * and a 16-bit character type keep the names and text width the same on Windows and elsewhere.
 * Truth values cross the boundary as single bytes and handles as untyped pointers, so no C++ type
 * appears in the interface.
 */
#pragma once
// The connection plug-in contract: the eighteen CNX_ exports with plain C names,
// one-byte truth values and 16-bit program text.
#include <cstdint>

#if defined(_WIN32)
// On Windows each function is exported from the DLL with C linkage, so callers find it by its
// unmangled name.
#define CNX_API extern "C" __declspec(dllexport)
using CNX_Char = wchar_t;
#else
// Elsewhere default visibility keeps the functions exported even if symbols are hidden by default.
#define CNX_API extern "C" __attribute__((visibility("default")))
using CNX_Char = char16_t;
#endif
// wchar_t is 16 bits on Windows; the assertion stops a build where CNX_Char would be wider.
static_assert(sizeof(CNX_Char) == 2, "plug-in text is UTF-16");

using CNX_Bool = uint8_t;
using CNX_Handle = void*;

inline constexpr uint32_t CNX_MAX_CONNECTION_DATA = 65536;
inline constexpr uint32_t CNX_DEBUG_LOG_OPEN = 2;
inline constexpr uint32_t CNX_DEBUG_LOG_TRAFFIC = 4;
inline constexpr uint8_t CNX_REQUEST_WRITE = 0;
inline constexpr uint8_t CNX_REQUEST_READ = 1;

CNX_API void CNX_GetConnectionInfo(CNX_Char* name, char* id);
CNX_API CNX_Bool CNX_InitConnection();
CNX_API void CNX_ShutdownConnection();
CNX_API uint32_t CNX_GetConnectionError();
CNX_API const CNX_Char* CNX_GetConnectionErrorString(uint32_t code);
CNX_API void CNX_SetDebugFlags(uint32_t flags, const char* logPath);
CNX_API CNX_Bool CNX_SetConnectionData(const void* data, uint32_t size);
CNX_API CNX_Bool CNX_GetConnectionData(void* buffer, uint32_t* size);
CNX_API CNX_Handle CNX_OpenConnection(const void* data);
CNX_API void CNX_CloseConnection(CNX_Handle handle);
CNX_API CNX_Bool CNX_SendData(CNX_Handle handle, const void* data, uint32_t length);
CNX_API CNX_Bool CNX_SendDataAddr(CNX_Handle handle, uint32_t address, const void* data, uint32_t length);
CNX_API CNX_Bool CNX_ReceiveData(CNX_Handle handle, void* buffer, uint32_t* length);
CNX_API CNX_Bool CNX_ShowConnectionConfig(void* parentWindow);
CNX_API void CNX_ResizeConnectionConfig();
CNX_API void CNX_HideConnectionConfig();
CNX_API void CNX_UpdateConnection();
CNX_API void CNX_SelectLanguage(int32_t languageId);
