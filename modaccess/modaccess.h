/*
 * Declares the library's C interface: selecting and destroying a path, setting its memory map and
 * dual-port memory size, reading and writing the module's areas and raw memory, and the mailbox,
 * status, info and reset calls. Each call takes the opaque path handed out by a select function,
 * and every declaration keeps C linkage.
 */
#pragma once
// The module access library: direct access to one fieldbus module's dual-port
// memory through a transport-provider router loaded by name at run time.
// Every function returns a MOD_Result code, a router result or a module status.
// One path is used by one thread at a time; select and destroy must not run
// concurrently.
#include "modaccess/mod_types.h"

#if defined(_WIN32)
#if defined(MODACCESS_BUILDING)
// A build of the library exports the functions, and a client that includes the header imports
// them.
#define MOD_API __declspec(dllexport)
#else
#define MOD_API __declspec(dllimport)
#endif
#else
// Other platforms mark the functions visible, so they stay exported when symbols are hidden by
// default.
#define MOD_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opaque to callers; only the library sees the record's fields.
typedef struct MOD_Path MOD_Path;

// selector: the router's name of a path; it is handed to the router unchanged.
MOD_API uint32_t MOD_SelectPath(const char* selector, MOD_Path** path);
// Lets the router ask the user for a path; selection is set to 0 before the router runs.
MOD_API uint32_t MOD_UserSelectPath(uint32_t* selection, MOD_Path** path);
// Closes the transport, destroys the router's path, frees the record and releases the router; the
// router's destroy result is returned.
MOD_API uint32_t MOD_DestroyPath(MOD_Path* path);
MOD_API uint32_t MOD_PathName(MOD_Path* path, char* name, uint32_t size);
// The block is handed to the router unchanged, and the provider writes its status into myCode.
MOD_API uint32_t MOD_ProviderSpecificCommand(MOD_Path* path, MOD_CommandBlock* block);
// Replaces all eight map addresses at once. An override may refuse the change, and the map then
// stays as it was.
MOD_API uint32_t MOD_SetMemoryAddress(MOD_Path* path, uint16_t in, uint16_t out, uint16_t mailboxToModule,
                                      uint16_t mailboxFromModule, uint16_t fieldbus, uint16_t control,
                                      uint16_t applicationRegister, uint16_t moduleRegister);
// Parallel paths accept only 2048 and 4096, which move just the In and Out addresses; serial paths
// ignore the call.
MOD_API uint32_t MOD_SetDpramSize(MOD_Path* path, uint32_t size);

// areaBits is a mask: 1 for Control and Fieldbus, 2 for Out and 4 for In.
MOD_API uint32_t MOD_RequestArea(MOD_Path* path, uint8_t areaBits, uint16_t timeLimit);
MOD_API uint32_t MOD_ReleaseArea(MOD_Path* path, uint8_t areaBits, uint16_t timeLimit);
MOD_API uint32_t MOD_ReadInArea(MOD_Path* path, uint16_t offset, void* buffer, uint16_t length, uint16_t timeLimit);
MOD_API uint32_t MOD_WriteInArea(MOD_Path* path, uint16_t offset, const void* buffer, uint16_t length,
                                 uint16_t timeLimit);
MOD_API uint32_t MOD_ReadOutArea(MOD_Path* path, uint16_t offset, void* buffer, uint16_t length, uint16_t timeLimit);
MOD_API uint32_t MOD_ReadFieldbusArea(MOD_Path* path, uint16_t offset, void* buffer, uint16_t length,
                                      uint16_t timeLimit);
MOD_API uint32_t MOD_WriteFieldbusArea(MOD_Path* path, uint16_t offset, const void* buffer, uint16_t length,
                                       uint16_t timeLimit);
MOD_API uint32_t MOD_ReadControlArea(MOD_Path* path, uint16_t offset, void* buffer, uint16_t length,
                                     uint16_t timeLimit);
MOD_API uint32_t MOD_WriteControlArea(MOD_Path* path, uint16_t offset, const void* buffer, uint16_t length,
                                      uint16_t timeLimit);
MOD_API uint32_t MOD_ParallelRead(MOD_Path* path, uint16_t address, void* buffer, uint32_t length);
MOD_API uint32_t MOD_ParallelWrite(MOD_Path* path, uint16_t address, const void* buffer, uint32_t length);
MOD_API uint32_t MOD_ParallelVerifyRead(MOD_Path* path, uint16_t address, void* buffer, uint32_t length,
                                        uint32_t verifyCount);
MOD_API uint32_t MOD_ParallelVerifyWrite(MOD_Path* path, uint16_t address, const void* buffer, uint32_t length,
                                         uint32_t verifyCount);
MOD_API uint32_t MOD_SetApplicationLed(MOD_Path* path, uint8_t first, uint8_t second);

// timeLimit is in milliseconds and bounds every wait of the mailbox handshake.
MOD_API uint32_t MOD_SendMail(MOD_Path* path, const MOD_MailMessage* message, uint16_t timeLimit);
MOD_API uint32_t MOD_ReceiveMail(MOD_Path* path, MOD_MailMessage* message, uint16_t timeLimit);
MOD_API uint32_t MOD_ModuleStatus(MOD_Path* path, MOD_StatusRecord* record, uint16_t timeLimit);
MOD_API uint32_t MOD_ModuleInfo(MOD_Path* path, MOD_InfoRecord* record, uint16_t timeLimit);
// Modes 0 and 1 drive the reset line. Mode 2 runs the full reset and needs a parallel path. Any
// other mode is an argument error.
MOD_API uint32_t MOD_Reset(MOD_Path* path, uint8_t mode, uint16_t timeLimit);

#ifdef __cplusplus
}
#endif
