/*
 * Builds an HTML summary of a project and writes it as UTF-16 text, with a byte-order mark, beside
 * a logo image. PLT_SummaryHtml gathers fragments through Report and escapes every text that comes
 * from the project or the localisation. The write functions make sure the folder and logo.gif
 * exist before writing the report. PLT_CleanSummaryFolder deletes the reports it is given, then
 * the logo only when no report is left, and the folder only when nothing else remains.
 */
#include "summary.h"

#include <cstring>
#include <iterator>

#include "application.h"
#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"

namespace {

constexpr size_t kFragmentSize = 8192;

// Markup characters in a text become entities: a project named "<b>" must
// show those characters, not bold text.
std::u16string Escaped(const char16_t* text) {
  std::u16string out;
  for (const char16_t* p = text != nullptr ? text : u""; *p != 0; ++p) {
    switch (*p) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default: out += *p;
    }
  }
  return out;
}

// One fragment and its CR LF; a fragment too long for the writer's buffer is
// written empty.
class Report {
 public:
  template <typename... Args>
  void Fragment(const char16_t* format, const Args&... args) {
    char16_t buffer[kFragmentSize];
    // A fragment that does not fit records the error and becomes an empty line, so the rest of the
    // report is still built.
    if (!FND_FormatBounded(buffer, kFragmentSize, format, args...)) {
      FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
      buffer[0] = 0;
    }
    myText += buffer;
    myText += u"\r\n";
  }
  std::u16string myText;
};

const char16_t* kHead =
    u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r\n"
    u"\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
    u"\r\n"
    u"<html>\r\n"
    u"<head>\r\n"
    u"<title>%ls</title>\r\n"
    u"\r\n"
    u"<style type='text/css'>\r\n"
    u" h2 { font-family:Tahoma; font-size:1.3em }\r\n"
    u" h3 { font-family:Tahoma; font-size:1em }\r\n"
    u" td { font-family:Tahoma; font-size:0.8125em }\r\n"
    u"</style>\r\n"
    u"\r\n"
    u"</head>\r\n"
    u"<body>";

std::u16string TimeText(const char16_t* format, const FND_OsLocalTime& t) {
  char16_t out[64];
  // Only the second character is checked. "%y" picks the compact two-digit-year form used for file
  // names, and anything else picks the long form with dashes and colons.
  if (format[1] == u'y')  // "%y%m%d %H%M%S"
    FND_FormatBounded(out, 64, u"%02d%02d%02d %02d%02d%02d", t.myYear % 100, t.myMonth, t.myDay, t.myHour,
                      t.myMinute, t.mySecond);
  else  // "%Y-%m-%d %H:%M:%S"
    FND_FormatBounded(out, 64, u"%04d-%02d-%02d %02d:%02d:%02d", t.myYear, t.myMonth, t.myDay, t.myHour,
                      t.myMinute, t.mySecond);
  return out;
}

bool WriteBytes(const char16_t* path, const void* bytes, size_t size) {
  FND_OsFile* file = FND_OsFileOpen(path, kFND_OsFileWrite | kFND_OsFileCreate | kFND_OsFileTruncate);
  if (file == nullptr) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE, path);
    return false;
  }
  size_t done = 0;
  // A short write counts as failure. The file is closed even after a failed write, and a failed
  // close also counts.
  bool ok = FND_OsFileWrite(file, bytes, size, &done) && done == size;
  ok = FND_OsFileClose(file) && ok;
  if (!ok) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_WRITE_FILE, path);
    // A partly written file is deleted, so no truncated report or logo is left behind.
    FND_OsDeleteFile(path);
  }
  return ok;
}

bool EndsWithNoCase(const char16_t* name, const char16_t* ending) {
  size_t n = FND_TextLength(name), e = FND_TextLength(ending);
  // A name shorter than the ending never matches, which also keeps name + n - e inside the text.
  return n >= e && FND_TextCompareNoCase(name + n - e, ending) == 0;
}

}  // namespace

void PLT_VersionText(char16_t* out, size_t capacity) {
  if (capacity > 128) capacity = 128;
  // Output is capped at 128 units whatever the caller's capacity, and errors are silenced. A
  // failed or empty lookup falls back to the bare version text.
  FND_ErrorSilenceScope silence;
  if (!FND_LocTextWithParam("PLT_LOC_VERSION", kPLT_ProgramVersion, out, capacity) || out[0] == 0)
    FND_FormatBounded(out, capacity, u"%ls", kPLT_ProgramVersion);
}

bool PLT_SummaryFolder(char16_t* out, size_t capacity) {
  char temp[512];
  if (!FND_OsTempFolder(temp, sizeof temp)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_FUNC);
    return false;
  }
  size_t length = std::strlen(temp);
  while (length > 0 && (temp[length - 1] == '\\' || temp[length - 1] == '/')) temp[--length] = 0;
  if (!FND_FormatBounded(out, capacity, u"%hs\\%ls", temp, kPLT_ProductTitle)) {
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  return true;
}

std::u16string PLT_SummaryHtml(const PLT_SummaryData& data, const FND_OsLocalTime& time) {
  Report r;
  std::u16string product = Escaped(kPLT_ProductTitle);
  r.Fragment(kHead, product.c_str());
  char16_t version[128];
  PLT_VersionText(version, std::size(version));
  r.Fragment(
      u"<table border=0>\r\n<tr><td width=100 rowspan=2><img src=logo.gif alt='%ls'></td><td><b "
      u"style='font-size:2em;'>%ls</b></td></tr><tr><td>%ls</td></tr>\r\n</table>\r\n<hr>\r\n",
      Escaped(FND_LocText("PLT_LOC_PRINT_PIC_CAPTION")).c_str(), u"brovexcfg", Escaped(version).c_str());
  r.Fragment(u"<h2>%ls</h2>", Escaped(FND_LocText("PLT_LOC_PRINT_INFO")).c_str());
  r.Fragment(u"<table border=0>");
  // Only rows of the project section go into this first table; the other rows are grouped by
  // section index below.
  for (const PLT_SummaryRow& row : data.myRows) {
    if (row.mySection != kPLT_SummaryProjectRows) continue;
    r.Fragment(u" <tr><td width=300>%ls</td><td width=300>%ls</td></tr>\r\n", Escaped(row.myLabel).c_str(),
               Escaped(row.myValue).c_str());
  }
  r.Fragment(u" <tr><td width=300>%ls</td><td width=300>%ls</td></tr>",
             Escaped(FND_LocText("PLT_LOC_PRINT_DOCDATE")).c_str(), TimeText(u"%Y", time).c_str());
  r.Fragment(u"</table>\r\n");
  r.Fragment(u"<h2>%ls</h2>", Escaped(data.myHeading).c_str());
  for (uint32_t s = 0; s < data.mySections.Count(); ++s) {
    r.Fragment(u"<h3>%ls</h3>", Escaped(data.mySections[s].myTitle).c_str());
    r.Fragment(u"<table border=0>");
    // The whole row list is scanned once per section, and these labels get a trailing colon,
    // unlike the project rows.
    for (const PLT_SummaryRow& row : data.myRows) {
      if (row.mySection != s) continue;
      r.Fragment(u" <tr><td width=300>%ls:</td><td width=300>%ls</td></tr>", Escaped(row.myLabel).c_str(),
                 Escaped(row.myValue).c_str());
    }
    r.Fragment(u"</table>\r\n");
  }
  r.Fragment(u"\r\n</body>\r\n</html>");
  return r.myText;
}

namespace {

bool WriteReportFile(const PLT_SummaryData& data, const FND_OsLocalTime& time, const std::u16string& name) {
  std::u16string text = PLT_SummaryHtml(data, time);
  // FF FE marks the file as UTF-16 little-endian, and each unit follows low byte first, so 'A'
  // becomes 41 00.
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  bytes.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c & 0xFF));
    bytes.push_back(uint8_t(c >> 8));
  }
  return WriteBytes(name.c_str(), bytes.data(), bytes.size());
}

bool EnsureLogo(const std::u16string& folder) {
  std::u16string logo = folder + u"\\logo.gif";
  // An existing logo is kept; only a missing one is written from the built-in bytes.
  return FND_OsPathExists(logo.c_str(), nullptr) || WriteBytes(logo.c_str(), kPLT_LogoGif, kPLT_LogoGifSize);
}

}  // namespace

bool PLT_WriteSummaryReport(const PLT_SummaryData& data, const char16_t* folder, const FND_OsLocalTime& time,
                            std::u16string* reportPath) {
  bool isFolder = false;
  // A folder is created only when the path is missing or is not a folder. If creating it fails,
  // nothing is written.
  if (!(FND_OsPathExists(folder, &isFolder) && isFolder) && !FND_OsCreateFolder(folder)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_FUNC, folder);
    return false;
  }
  if (!EnsureLogo(folder)) return false;
  // The name has only second resolution, so a second report in the same second truncates and
  // replaces the first.
  std::u16string name = std::u16string(folder) + u"\\" + TimeText(u"%y", time) + u".html";
  if (!WriteReportFile(data, time, name)) return false;
  *reportPath = name;
  return true;
}

bool PLT_WriteSummaryReportAt(const PLT_SummaryData& data, const FND_OsLocalTime& time, const char16_t* path) {
  std::u16string folder = path;
  size_t cut = folder.find_last_of(u"\\/");
  // The folder is everything before the last separator, or "." for a bare file name, so the logo
  // lands beside the report.
  folder = cut == std::u16string::npos ? u"." : folder.substr(0, cut);
  return EnsureLogo(folder) && WriteReportFile(data, time, path);
}

void PLT_CleanSummaryFolder(const char16_t* folder, const std::vector<std::u16string>& ownReports) {
  // Errors go unreported here, and a report that fails to delete is counted below as one still
  // left.
  FND_ErrorSilenceScope silence;
  for (const std::u16string& report : ownReports) FND_OsDeleteFile(report.c_str());
  struct Left {
    int reports = 0;
    int other = 0;
  } left;
  FND_OsListFolder(
      folder,
      [](const char16_t* name, bool isFolder, void* context) {
        auto* l = static_cast<Left*>(context);
        // logo.gif is not counted. Other non-folder .html files count as reports, and every folder
        // or other file counts as something else.
        if (isFolder || FND_TextCompareNoCase(name, u"logo.gif") != 0) {
          if (!isFolder && EndsWithNoCase(name, u".html"))
            ++l->reports;
          else
            ++l->other;
        }
      },
      &left);
  if (left.reports > 0) return;  // another instance's report needs its logo
  FND_OsDeleteFile((std::u16string(folder) + u"\\logo.gif").c_str());
  // The folder is removed only when the listing found nothing but the logo.
  if (left.other == 0) FND_OsRemoveFolder(folder);
}
