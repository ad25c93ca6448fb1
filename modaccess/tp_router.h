#pragma once
// The transport-provider router as the module access library calls it: the
// function types of its TP_ exports. A router (or a simulated one) implements
// them with these exact signatures; each returns 0 on success.
#include "modaccess/mod_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// *pathType receives MOD_PATH_SERIAL or MOD_PATH_PARALLEL; *handle the provider handle.
typedef uint32_t TP_UserSelectPathFn(uint32_t* pathType, uint32_t* selection, void** handle);
typedef uint32_t TP_SelectPathFn(uint32_t* pathType, const char* selector, void** handle);
typedef uint32_t TP_DestroyPathFn(void* handle);
typedef uint32_t TP_PathNameFn(void* handle, char* name, uint32_t size);
typedef uint32_t TP_GetProviderHandleAndPathFn(void* handle, void** providerModule, void** providerContext);
typedef uint32_t TP_ProviderSpecificCommandFn(void* handle, MOD_CommandBlock* block);

typedef uint32_t TP_ParallelOpenFn(void* handle, uint32_t memorySize);
typedef uint32_t TP_ParallelCloseFn(void* handle);
typedef uint32_t TP_ParallelReadFn(void* handle, uint16_t address, void* buffer, uint32_t length);
typedef uint32_t TP_ParallelVerifyReadFn(void* handle, uint16_t address, void* buffer, uint32_t length,
                                         uint32_t verifyCount);
typedef uint32_t TP_ParallelWriteFn(void* handle, uint16_t address, const void* buffer, uint32_t length);
typedef uint32_t TP_ParallelVerifyWriteFn(void* handle, uint16_t address, const void* buffer, uint32_t length,
                                          uint32_t verifyCount);

// parity and stopBits: 0 means none and one stop bit.
typedef uint32_t TP_SerialOpenFn(void* handle, uint32_t bitRate, uint32_t dataBits, uint32_t parity,
                                 uint32_t stopBits);
typedef uint32_t TP_SerialCloseFn(void* handle);
typedef uint32_t TP_SerialGetInAmountFn(void* handle, uint32_t* count);
typedef uint32_t TP_SerialGetOutAmountFn(void* handle, uint32_t* count);
// *count: bytes wanted (or offered) in, bytes moved out; the call returns when
// all are moved or timeLimit ms have passed.
typedef uint32_t TP_SerialReadFn(void* handle, void* buffer, uint32_t* count, uint32_t timeLimit);
typedef uint32_t TP_SerialWriteFn(void* handle, const void* buffer, uint32_t* count, uint32_t timeLimit);

// Bound by name but never called by the library; their arguments are the router's.
typedef uint32_t TP_UnusedFn(void);

#ifdef __cplusplus
}
#endif
