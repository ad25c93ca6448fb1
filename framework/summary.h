#pragma once
// The project summary: the data a view fills, and the HTML report made of it
// in a folder under the user's temporary folder, opened by the shell.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/growing_array.h"
#include "foundation/os/os.h"

inline constexpr size_t kPLT_SummaryTextSize = 256;
inline constexpr uint32_t kPLT_SummaryProjectRows = UINT32_MAX;

struct PLT_SummaryRow {
  uint32_t mySection;  // index into mySections; kPLT_SummaryProjectRows for the project rows
  char16_t myLabel[kPLT_SummaryTextSize];
  char16_t myValue[kPLT_SummaryTextSize];
};

struct PLT_SummarySection {
  char16_t myTitle[kPLT_SummaryTextSize];
};

struct PLT_SummaryData {
  char16_t myTitle[kPLT_SummaryTextSize] = {};
  char16_t myHeading[kPLT_SummaryTextSize] = {};
  FND_GrowingArray<PLT_SummarySection, 4> mySections;
  FND_GrowingArray<PLT_SummaryRow, 16> myRows;  // in order, each naming its section
};

// The logo written beside every report ("logo.gif").
extern const uint8_t kPLT_LogoGif[];
extern const size_t kPLT_LogoGifSize;

// "Version 1.2.2.1" in the current language (at most 127 characters).
void PLT_VersionText(char16_t* out, size_t capacity);

// The report folder: the temporary folder, "\" and the product title.
bool PLT_SummaryFolder(char16_t* out, size_t capacity);
// The report as text (UTF-16, lines ending CR LF, no byte-order mark). Every
// inserted text is HTML-escaped.
std::u16string PLT_SummaryHtml(const PLT_SummaryData& data, const FND_OsLocalTime& time);
// Creates the folder, writes "logo.gif" unless there is one, and the report
// named by the time ("%y%m%d %H%M%S.html", UTF-16LE with BOM); *reportPath
// gets its path. False with the error recorded; a failed write leaves no
// report behind.
bool PLT_WriteSummaryReport(const PLT_SummaryData& data, const char16_t* folder, const FND_OsLocalTime& time,
                            std::u16string* reportPath);
// The report at a path of the caller's choosing, with "logo.gif" beside it
// unless there is one (the command-line tool).
bool PLT_WriteSummaryReportAt(const PLT_SummaryData& data, const FND_OsLocalTime& time, const char16_t* path);
// At exit: removes the reports this process wrote; the logo only when no
// report is left (another instance may still show one), and the folder only
// when it is then empty.
void PLT_CleanSummaryFolder(const char16_t* folder, const std::vector<std::u16string>& ownReports);
