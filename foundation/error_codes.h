/*
 * Lists every foundation error code once as X(code, key) pairs, so any two-argument macro can
 * expand the list without restating a value. The general codes run without gaps from 0x80000000 to
 * 0x80000019. The communication, configuration and Windows codes run from 0x10000000 to 0x1000001F
 * and end with 0x10000022, leaving 0x10000020 and 0x10000021 unused. Only the constant form is
 * expanded here.
 */
#pragma once
// Error codes of the foundation table, in table order. Each X(code, key) names
// the code constant and the language key of its message.
#include <cstdint>

// Each entry but the last ends in a backslash, so an appended entry needs one added on the line
// before it. kFND_ErrQuitWhileWaiting takes 0x8000001A, the next value after the general range, so
// a general code appended to the list would collide with it.
#define FND_FOUNDATION_ERRORS(X)                                     \
  X(0x80000000u, PLT_LOC_ERR_NOT_IMPLEMENTED)                        \
  X(0x80000001u, PLT_LOC_ERR_OUT_OF_MEMORY)                          \
  X(0x80000002u, PLT_LOC_ERR_ILLEGAL)                                \
  X(0x80000003u, PLT_LOC_ERR_INTERNAL)                               \
  X(0x80000004u, PLT_LOC_ERR_NOT_FOUND)                              \
  X(0x80000005u, PLT_LOC_ERR_ALREADY_EXISTS)                         \
  X(0x80000006u, PLT_LOC_ERR_BUFFER_TOO_SMALL)                       \
  X(0x80000007u, PLT_LOC_ERR_UNSUPPORTED_VERSION)                    \
  X(0x80000008u, PLT_LOC_ERR_PATH_TOO_COMPLEX)                       \
  X(0x80000009u, PLT_LOC_ERR_FAILED_TO_OPEN_FILE)                    \
  X(0x8000000Au, PLT_LOC_ERR_FAILED_TO_CREATE_FILE)                  \
  X(0x8000000Bu, PLT_LOC_ERR_FILE_TOO_LARGE)                         \
  X(0x8000000Cu, PLT_LOC_ERR_FILE_EOF)                               \
  X(0x8000000Du, PLT_LOC_ERR_FAILED_TO_READ_FILE)                    \
  X(0x8000000Eu, PLT_LOC_ERR_FAILED_TO_WRITE_FILE)                   \
  X(0x8000000Fu, PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY)             \
  X(0x80000010u, PLT_LOC_ERR_INCORRECT_STRING)                       \
  X(0x80000011u, PLT_LOC_ERR_FAILED_TO_CONVERT_TEXT)                 \
  X(0x80000012u, PLT_LOC_ERR_LOC_TABLE_ISNT_LOADED)                  \
  X(0x80000013u, PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS)             \
  X(0x80000014u, PLT_LOC_ERR_FAILED_XML_PARSE)                       \
  X(0x80000015u, PLT_LOC_ERR_TOO_MANY_TYPES)                         \
  X(0x80000016u, PLT_LOC_ERR_TYPE_NOT_RECOGNIZED_FOR_REFLECTION)     \
  X(0x80000017u, PLT_LOC_ERR_ILLEGAL_REENTRY)                        \
  X(0x80000018u, PLT_LOC_ERR_CSV_MISPLACED_QUOTE)                    \
  X(0x80000019u, PLT_LOC_ERR_CSV_INVALID_INDEX)                      \
  X(0x10000000u, PLT_LOC_ERR_USER_ABORT)                             \
  X(0x10000001u, PLT_LOC_ERR_FDT_ABORT)                              \
  X(0x10000002u, PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED)            \
  X(0x10000003u, PLT_LOC_ERR_COMM_TIMEOUT)                           \
  X(0x10000004u, PLT_LOC_ERR_COMM_MODULE_NOT_FOUND)                  \
  X(0x10000005u, PLT_LOC_ERR_COMM_MODULE_IN_USE)                     \
  X(0x10000006u, PLT_LOC_ERR_COMM_MODULE_BUSY)                       \
  X(0x10000007u, PLT_LOC_ERR_COMM_FAILED_SEND)                       \
  X(0x10000008u, PLT_LOC_ERR_COMM_FAILED_RECV)                       \
  X(0x10000009u, PLT_LOC_ERR_COMM_CRC_INCORRECT)                     \
  X(0x1000000Au, PLT_LOC_ERR_COMM_MODULE_RESPONDED_WITH_ERROR)       \
  X(0x1000000Bu, PLT_LOC_ERR_INVALID_FDT_STATE)                      \
  X(0x1000000Cu, PLT_LOC_ERR_CONNECTION_NOT_INITIALIZED)             \
  X(0x1000000Du, PLT_LOC_ERR_NOT_CONNECTED)                          \
  X(0x1000000Eu, PLT_LOC_ERR_FAILED_TO_CONNECT)                      \
  X(0x1000000Fu, PLT_LOC_ERR_FAILED_TO_DISCONNECT)                   \
  X(0x10000010u, PLT_LOC_ERR_TRANSACTION_FAILED)                     \
  X(0x10000011u, PLT_LOC_ERR_COMMUNICATION_IN_PROGRESS)              \
  X(0x10000012u, PLT_LOC_ERR_DTM_TYPES_DIFFER)                       \
  X(0x10000013u, PLT_LOC_ERR_DTM_UNKNOWN_CHILD)                      \
  X(0x10000014u, PLT_LOC_ERR_INSUFFICIENT_USER_PERMISSIONS)          \
  X(0x10000015u, PLT_LOC_ERR_FAILED_TO_LOCK_DATA_SET)                \
  X(0x10000016u, PLT_LOC_ERR_FAILED_TO_UNLOCK_DATA_SET)              \
  X(0x10000017u, PLT_LOC_ERR_FAILED_TO_SHOW_GUI)                     \
  X(0x10000018u, PLT_LOC_ERR_FAILED_TO_PRINT)                        \
  X(0x10000019u, PLT_LOC_ERR_FAILED_TO_RUN_FUNCTION)                 \
  X(0x1000001Au, PLT_LOC_ERR_CFG_NOT_VALID)                          \
  X(0x1000001Bu, PLT_LOC_ERR_CFG_NOT_FOR_THIS_CONFIGURATOR)          \
  X(0x1000001Cu, PLT_LOC_ERR_CFG_CHECKSUM_FAILED)                    \
  X(0x1000001Du, PLT_LOC_ERR_FAILED_WINDOWS_INIT)                    \
  X(0x1000001Eu, PLT_LOC_ERR_FAILED_WINDOWS_FUNC)                    \
  X(0x1000001Fu, PLT_LOC_ERR_CONNECTION_NOT_VALID)                   \
  X(0x10000022u, PLT_LOC_ERR_COMM_NO_DEVICES_FOUND)

// Example: X(0x10000007u, PLT_LOC_ERR_COMM_FAILED_SEND) becomes inline constexpr uint32_t
// PLT_LOC_ERR_COMM_FAILED_SEND = 0x10000007u; being inline, each constant has one definition
// however many files include this header.
#define FND_DECLARE_ERROR_CODE(code, key) inline constexpr uint32_t key = code;
// Undefining the helper right after the expansion frees the name for other uses and leaves
// includers only the constants.
FND_FOUNDATION_ERRORS(FND_DECLARE_ERROR_CODE)
#undef FND_DECLARE_ERROR_CODE

// Recorded without trace when the quit message arrives in a message-pumping wait;
// deliberately absent from every table.
inline constexpr uint32_t kFND_ErrQuitWhileWaiting = 0x8000001Au;
