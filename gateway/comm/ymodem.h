#pragma once
// YMODEM batch transfers (CRC-16) over terminal requests, without the gateway
// command that starts them: CNX_FetchFiles and CNX_SendConfiguration add that.
// Both return false with the code in the last-error record.
#include <cstdint>

#include "framework/connection_link.h"

// Receives a batch into localFolder (null or empty: the current folder). Only a
// file called expectedName is taken; any other name cancels the transfer with
// PLT_LOC_ERR_ILLEGAL before anything is written. A partly received file is
// deleted on every failure.
bool CNX_YmodemReceive(CNX_Link& link, const char16_t* localFolder, const char* expectedName);

// Sends localFolder\fileName as a batch of one file. requested: the receiver's
// first 'C' has come already (with the text before the transfer).
bool CNX_YmodemSend(CNX_Link& link, const char16_t* localFolder, const char* fileName, bool requested = false);

// True for a name that, joined to a folder, stays a file inside that folder on
// both systems: not empty, no separator, drive, wildcard or control character,
// not "." or "..", no trailing dot or space, no device name.
bool CNX_IsPlainFileName(const char* name);

// "<folder>\<name>" (just the name for a null or empty folder) into out of
// kPLT_PathSize units; false when it does not fit (nothing recorded).
bool CNX_LocalFilePath(const char16_t* folder, const char* name, char16_t* out);
