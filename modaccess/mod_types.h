#pragma once
// Types shared by the module access library, its callers and transport providers.
// Kept apart from the export declarations so that a provider, which implements
// functions of the same names with a context in place of the path, can use them.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum MOD_Result {
  MOD_OK = 0,
  MOD_ERR_GENERAL = 1,
  MOD_ERR_NO_ROUTER = 2,
  MOD_ERR_PATH_TYPE = 0x1000,
  MOD_ERR_TIMEOUT = 0x1001,
  MOD_ERR_ARGUMENT = 0x1002,
  MOD_ERR_NOT_SUPPORTED = 0x1003
};

enum MOD_PathType {
  MOD_PATH_SERIAL = 1,
  MOD_PATH_PARALLEL = 2,
  MOD_PATH_ASK_USER = 3
};

// Argument of MOD_ProviderSpecificCommand: the provider replaces myCode with a
// status. Multi-byte data values are in host byte order.
typedef struct MOD_CommandBlock {
  uint32_t myCode;
  uint8_t myLength;
  uint8_t myData[255];
} MOD_CommandBlock;

enum MOD_Command {
  MOD_COMMAND_RESET = 1,
  MOD_COMMAND_WAIT = 2,
  MOD_COMMAND_LED = 3,
  MOD_COMMAND_QUERY_OVERRIDE = 5
};

enum MOD_CommandStatus {
  MOD_STATUS_DONE = 0,
  MOD_STATUS_NOT_SUPPORTED = 1,
  MOD_STATUS_WAIT_TIMED_OUT = 3,
  MOD_STATUS_INVALID_ARGUMENT = 4
};

#define MOD_MAIL_HEADER_WORDS 16
#define MOD_MAIL_DATA_MAX 256

// A mailbox message in host byte order; myHeader[3] is the number of data bytes.
typedef struct MOD_MailMessage {
  uint16_t myHeader[MOD_MAIL_HEADER_WORDS];
  uint8_t myData[MOD_MAIL_DATA_MAX];
} MOD_MailMessage;

// Filled by MOD_ModuleStatus; the caller sets mySize (at least 13).
typedef struct MOD_StatusRecord {
  uint16_t mySize;
  uint16_t myWordA;
  uint32_t myValueB;
  uint16_t myWordC;
  uint16_t myWordD;
  uint8_t myControlHandshake;
} MOD_StatusRecord;

// Filled by MOD_ModuleInfo; the caller sets mySize (at least 21). Each member is
// named after the Control-area byte it comes from.
typedef struct MOD_InfoRecord {
  uint16_t mySize;
  uint16_t myAt32;
  uint16_t myAt12;
  uint16_t myAt10;
  uint32_t myAt6;
  uint16_t myAt0;
  uint16_t myAt2;
  uint16_t myAt4;
  uint16_t myAt14;
  uint8_t myAt25;
} MOD_InfoRecord;

#define MOD_STATUS_RECORD_MIN 13
#define MOD_INFO_RECORD_MIN 21

// Operations a provider may take over (queried with MOD_COMMAND_QUERY_OVERRIDE):
// the export's arguments with the provider context in place of the path.
typedef uint32_t MOD_ModuleInfoOverride(void* context, MOD_InfoRecord* record, uint16_t timeLimit);
typedef uint32_t MOD_ModuleStatusOverride(void* context, MOD_StatusRecord* record, uint16_t timeLimit);
typedef uint32_t MOD_ReadAreaOverride(void* context, uint16_t offset, void* buffer, uint16_t length,
                                      uint16_t timeLimit);
typedef uint32_t MOD_WriteAreaOverride(void* context, uint16_t offset, const void* buffer, uint16_t length,
                                       uint16_t timeLimit);
typedef uint32_t MOD_ReceiveMailOverride(void* context, MOD_MailMessage* message, uint16_t timeLimit);
typedef uint32_t MOD_SendMailOverride(void* context, const MOD_MailMessage* message, uint16_t timeLimit);
typedef uint32_t MOD_AreaHandshakeOverride(void* context, uint8_t areaBits, uint16_t timeLimit);
typedef uint32_t MOD_ResetOverride(void* context, uint8_t mode, uint16_t timeLimit);
typedef uint32_t MOD_SetDpramSizeOverride(void* context, uint32_t size);
typedef uint32_t MOD_SetMemoryAddressOverride(void* context, uint16_t in, uint16_t out, uint16_t mailboxToModule,
                                              uint16_t mailboxFromModule, uint16_t fieldbus, uint16_t control,
                                              uint16_t applicationRegister, uint16_t moduleRegister);

#ifdef __cplusplus
}
#endif
