#pragma once
// The gateway's configuration terminal, driven the way a person would drive it:
// keystrokes out, the echoed screen searched for banners and prompts. Every
// primitive returns false with the code in the last-error record.
#include <cstdint>

#include "foundation/growing_array.h"
#include "framework/connection_link.h"

// Terminal codes of the application's error table.
inline constexpr uint32_t kCNX_ErrIncompatibleGateway = 3;
inline constexpr uint32_t kCNX_ErrSpecFileDiffers = 4;
inline constexpr uint32_t kCNX_ErrStartupProblem = 5;
inline constexpr uint32_t kCNX_ErrGatewayReport = 6;  // comes with the gateway's own text
inline constexpr uint32_t kCNX_ErrTerminalParsing = 7;
inline constexpr uint32_t kCNX_ErrNetworkTypeNotFound = 8;
inline constexpr uint32_t kCNX_ErrOperationModeNotSet = 9;
inline constexpr uint32_t kCNX_ErrDataFolderMissing = 10;
// YMODEM codes.
inline constexpr uint32_t kCNX_ErrYmodemNoStart = 12;
inline constexpr uint32_t kCNX_ErrYmodemSequence = 13;
inline constexpr uint32_t kCNX_ErrYmodemCancelled = 14;
inline constexpr uint32_t kCNX_ErrYmodemRetries = 15;
inline constexpr uint32_t kCNX_ErrYmodemState = 16;

// Screen texts, byte for byte.
#define CNX_BANNER_RULE "---------------------------------------------------"
#define CNX_BANNER(title) CNX_BANNER_RULE "\r\n " title "\r\n" CNX_BANNER_RULE
inline constexpr const char* kCNX_BannerRule = CNX_BANNER_RULE;
inline constexpr const char* kCNX_MainMenuBanner = CNX_BANNER("Ombrix Brovex main menu");
inline constexpr const char* kCNX_AdministrationBanner = CNX_BANNER("Administration mode");
inline constexpr const char* kCNX_CommandPromptBanner = CNX_BANNER("Command prompt");
inline constexpr const char* kCNX_FieldbusInfoBanner = CNX_BANNER("Fieldbus System information");
inline constexpr const char* kCNX_GatewayInfoBanner = CNX_BANNER("Gateway System information");
inline constexpr const char* kCNX_OperationModeBanner = CNX_BANNER("Change operation mode");
inline constexpr const char* kCNX_PressEsc = "Press ESC to continue";
inline constexpr const char* kCNX_OperationModePrompt = "Operation mode (+/-):";
inline constexpr const char* kCNX_WaitingForHost = "Waiting for host...";
inline constexpr const char* kCNX_RestartMarker = "Press ESC to enter configuration interface";
inline constexpr const char* kCNX_RestartSuccess = "Both Ombrix modules are OK. Exchanging data";
inline constexpr const char* kCNX_RestartVerifying = "Verifying file system and generating configuration.....";
inline constexpr const char* kCNX_AdminUser = "admin\r";
inline constexpr const char* kCNX_AdminPassword = "qrt4189";

enum CNX_TerminalState : int {
  kCNX_StateMainMenu = 0,
  kCNX_StateAdministration = 1,
  kCNX_StateUserPrompt = 2,
  kCNX_StatePasswordPrompt = 3,
  kCNX_StateLoggedIn = 4,
  kCNX_StateFieldbusInfo = 6,
  kCNX_StateGatewayInfo = 7,
  kCNX_StateOperationMode = 8,
};

// One entry of a folder listing; the name is malloc'd (CNX_FreeDirList frees it).
struct CNX_DirEntry {
  char* myName;
  int64_t mySize;
};
using CNX_DirList = FND_GrowingArray<CNX_DirEntry, 16>;
void CNX_FreeDirList(CNX_DirList* list);

// Where text starts in screen[from, length), or -1 (byte for byte).
long CNX_FindText(const char* screen, uint32_t from, uint32_t length, const char* text);

// Screen reads wait for the whole quiet windows of the terminal's definition
// (strict) or only until a screen has visibly ended (fast, the default). One
// switch for the process: the tool's setting and brovexcli's --strict-timing.
void CNX_SetStrictTiming(bool strict);
bool CNX_StrictTiming();
// How long the line must stay quiet behind a screen's last text in fast
// timing: USB-serial adapters hand bytes over in bursts up to 16 ms apart.
inline constexpr uint32_t kCNX_SettleMs = 30;
// The quiet window of one pass of the strict timing.
inline constexpr uint32_t kCNX_PassMs = 100;

// Whether the text found at `at` ends the screen received so far and can be
// taken as its end once the line settles.
bool CNX_EndsScreen(const char* screen, uint32_t length, long at, const char* text);

// Terminal write request: 0x00 and the bytes as one frame, then its one-byte answer.
bool CNX_TerminalWrite(CNX_Link& link, const void* bytes, uint32_t n);
// Terminal read request: whatever arrives until the line is quiet for timeoutMs
// or *n bytes came; *n receives the count.
bool CNX_TerminalRead(CNX_Link& link, uint32_t timeoutMs, void* buffer, uint32_t* n);
// Searches the screen for first, then second after it (first empty: only
// second). Budget counts passes of 10, one pass being 100 ms of quiet line.
// With the fast timing the search ends once second ends what was received and
// the line has settled; the strict timing reads in whole 100 ms windows.
bool CNX_WaitFor(CNX_Link& link, int32_t budget, const char* first, const char* second);
// CNX_WaitFor that also hands back what came behind second in the same reads
// (at most capacity bytes into rest, the count into *restLength).
bool CNX_WaitForRest(CNX_Link& link, int32_t budget, const char* first, const char* second, char* rest,
                     uint32_t capacity, uint32_t* restLength);
// One screen whose end is known (closing, behind first when first is not
// empty) into text, at most capacity bytes: the strict timing reads once until
// the line is quiet for quietMs; the fast timing reads until closing ends what
// arrived and the line has settled, and gives up after the same quiet time.
bool CNX_ReadScreen(CNX_Link& link, uint32_t quietMs, const char* first, const char* closing, char* text,
                    uint32_t capacity, uint32_t* length);
// Menu navigation from wherever the gateway is (ESC first).
bool CNX_GoTo(CNX_Link& link, int state);
// GoTo(password prompt), the password and CR, the command prompt.
bool CNX_LogIn(CNX_Link& link);
bool CNX_ChangeDir(CNX_Link& link, const char* folder);
// "dir" in folder, the current folder, read on until its prompt follows the
// listing (at most 64 KiB).
bool CNX_ListDir(CNX_Link& link, const char* folder, CNX_DirList* list);
// Parses a listing as the gateway prints it (fuzzable on its own).
bool CNX_ParseDirListing(const char* text, uint32_t length, CNX_DirList* list);
// "sb NAME" and YMODEM receive into localFolder (empty: the current folder).
bool CNX_FetchFiles(CNX_Link& link, const char16_t* localFolder, const char* name);
// "config" and YMODEM send of localFolder\config.cfg.
bool CNX_SendConfiguration(CNX_Link& link, const char16_t* localFolder);
bool CNX_Reboot(CNX_Link& link);
// Log in, reboot and judge the gateway's start-up report.
bool CNX_RestartAndWait(CNX_Link& link);
// Judges a start-up report that contains the restart marker (fuzzable on its own).
bool CNX_JudgeRestartReport(CNX_Link& link, const char* text, uint32_t length);

// CRC-16/XMODEM of YMODEM blocks.
uint16_t CNX_Crc16(const uint8_t* bytes, uint32_t n);
