#pragma once
// The simulated transport-provider router: besides the TP_ functions it exports
// these hooks, which tests bind from the loaded router to steer and watch the
// one module each path simulates. A hook's handle is the provider handle that
// TP_SelectPath gave the path.
//
// Selector: space-separated tokens; the first may name the path type.
//   parallel | serial | type=N      path type (default parallel)
//   selectfail=N  openfail=N        TP_SelectPath / the transport open return N
//   nowait                          the wait command answers "not supported"
//   waitstatus=N                    every wait command answers status N
//   slow=N                          the module reacts N ms late (both path types)
//   bit4                            the module asks for Control-area requests
//   noprovider                      TP_GetProviderHandleAndPath fails
//   override=NAME                   the provider implements MOD_ operation NAME
//   overrideresult=N                what the provider's MOD_ operations return
//   ledstatus=N resetstatus=N       statuses of the LED and reset commands
//   commandfail=N                   TP_ProviderSpecificCommand itself returns N
//   noecho                          the module does not answer mails
//   noloopback                      releasing the In area does not copy it to Out
//   badcheck badcomplement          serial answers carry a wrong check value or
//                                   a wrong complement word
//   openstatus=N openpayload=N      serial open answer's status and payload
//   mailstatus=N                    serial send answer's status
//   silent                          the serial module never answers
//   outpending=N                    TP_SerialGetOutAmount reports 1 byte N times
//
// The module answers every mail it takes with the same mail, header word 0
// or-ed with kSimAnswerMark.
#include <stdint.h>

#include "modaccess/mod_types.h"

#if defined(_WIN32)
#define SIM_EXPORT __declspec(dllexport)
#else
#define SIM_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define kSimAnswerMark 0x8000u
// Module statuses of the serial frames.
#define kSimStatusNoMail 0x0E01u
#define kSimStatusBadFrame 0x0E02u
#define kSimStatusUnknownCommand 0x0E03u
// Router result for a selector it does not understand.
#define kSimBadSelector 0x0E10u

// Values of the Control area status word while the module starts and runs.
#define kSimResetWord 0x0000u
#define kSimRunningWord 0x0042u

enum SimAccessKind { kSimRead = 1, kSimVerifyRead, kSimWrite, kSimVerifyWrite };

// One parallel access made through the router.
typedef struct SimAccess {
  uint32_t myKind;
  uint32_t myAddress;
  uint32_t myLength;
} SimAccess;

enum SimCounterId {
  kSimAccesses,             // parallel accesses through the router
  kSimWaitCommands,         // wait commands received
  kSimResetCommands,
  kSimLedCommands,
  kSimOverrideQueries,
  kSimMailsTaken,           // mails the module took from the application
  kSimSerialRequests,       // serial request frames received
  kSimOutAmountPolls,
  kSimCounterCount
};

typedef uint32_t SimConfigureFn(void* handle, const char* tokens);
// Module-side view of the memory, bypassing the handshake and the log.
typedef uint32_t SimPeekFn(void* handle, uint16_t address, void* buffer, uint32_t length);
typedef uint32_t SimPokeFn(void* handle, uint16_t address, const void* buffer, uint32_t length);
// Copies up to capacity entries; returns how many are logged (the log keeps the first 4096).
typedef uint32_t SimAccessLogFn(void* handle, SimAccess* entries, uint32_t capacity);
typedef void SimClearLogFn(void* handle);
typedef uint32_t SimCounterFn(void* handle, uint32_t counter);
// A mail the module will send to the application.
typedef uint32_t SimQueueMailFn(void* handle, const MOD_MailMessage* message);
// The index-th mail the module took (0 first); non-zero when there is none.
typedef uint32_t SimTakenMailFn(void* handle, uint32_t index, MOD_MailMessage* message);
// Bytes the serial module sends, as they are, in answer to the next request.
typedef uint32_t SimQueueSerialAnswerFn(void* handle, const uint8_t* bytes, uint32_t count);
// Copies the last serial request frame; returns its length.
typedef uint32_t SimLastSerialRequestFn(void* handle, uint8_t* bytes, uint32_t capacity);
// Calls of the provider's MOD_ operation NAME; *lastArgument receives the first
// numeric argument of the last call (area offset, size, mode, time limit).
typedef uint32_t SimOverrideCallsFn(void* handle, const char* name, uint32_t* lastArgument);
// The LED state bytes last set, first in the high byte.
typedef uint32_t SimLedStateFn(void* handle);
// What TP_UserSelectPath picks next: its selector, selection value and result.
typedef void SimSetUserChoiceFn(const char* selector, uint32_t selection, uint32_t result);

#ifdef __cplusplus
}
#endif
