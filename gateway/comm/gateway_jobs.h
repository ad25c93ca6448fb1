#pragma once
// The long gateway operations: identifying the fitted modules, upload (the
// gateway's configuration into a project), download (a project into the
// gateway, then its restart) and import (a configuration image from a file).
// They run on the job's worker thread and work only on the records handed to
// them, never on the project the views show.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "framework/connection_link.h"
#include "gateway/comm/gateway_info.h"

class DuxConfig;

// Progress steps as the progress record takes them (percent, localized text).
using CNX_ProgressSink = std::function<void(uint32_t percent, const char16_t* text)>;

// Codes for gateway files the tool cannot use (the detail names the file).
inline constexpr uint32_t kCNX_ErrGatewayTypeText = 18;
inline constexpr uint32_t kCNX_ErrGatewayConfigSize = 19;
// The gateway's configuration could not be fetched for its backup; nothing was
// sent (the detail is the fetch's own error text).
inline constexpr uint32_t kCNX_ErrBackupFetch = 22;
// After the restart the gateway stores another configuration than was sent.
inline constexpr uint32_t kCNX_ErrVerifyMismatch = 24;
// After the restart the stored configuration could not be read back (the
// detail is the fetch's own error text).
inline constexpr uint32_t kCNX_ErrVerifyRead = 25;

// Reads the fieldbus screen, fetches the gateway's "type.txt" into localFolder
// and fills each module's fieldbus and module type from it. Both modules must
// be named there (8 otherwise; 18 when the file cannot be read as a list).
bool CNX_IdentifyModules(CNX_Link& link, CNX_ModuleInfo modules[2], const char16_t* localFolder);

// Fills result (reset first) with the configuration the gateway runs. Works in
// the process's temporary folder and empties it again. Code 6 with the
// gateway message when the image names other modules than the fitted ones.
bool CNX_Upload(CNX_Link& link, const CNX_ProgressSink& progress, DuxConfig* result);

// Checks project against the fitted modules (3) and the gateway's spec files
// (4), backs up the gateway's configuration (see backups.h; 22, 23), sends the
// project's image as "config.cfg", judges the restart (5, 6) and reads the
// stored file back to compare it with what was sent (24, 25). project is not
// changed.
// confirm, when given, sees the configuration the gateway holds (just backed
// up) before anything is sent; false ends the download with nothing sent
// (PLT_LOC_ERR_USER_ABORT, the gateway message says so). A gateway that holds
// no configuration is not asked about.
using CNX_DownloadConfirm = std::function<bool(const uint8_t* held, size_t size)>;
bool CNX_Download(CNX_Link& link, const CNX_ProgressSink& progress, const DuxConfig& project,
                  const CNX_DownloadConfirm& confirm = nullptr);
// The same download of a given image (a restored backup, sent as it is): the
// checks judge project, the image parsed (CNX_LoadBackup). size must be 288.
bool CNX_DownloadImage(CNX_Link& link, const CNX_ProgressSink& progress, const DuxConfig& project,
                       const uint8_t* image, size_t size);

// Reads a configuration image file into result with the program's data folder
// (10 when that folder is missing). An image that is not 288 bytes is refused
// before result is touched.
bool CNX_ImportImageFile(const char16_t* path, DuxConfig* result);
