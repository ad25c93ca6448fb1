// The project summary report: its text against a checked-in file, the file
// it writes (name, byte-order mark, logo), and the clean-up at exit that
// spares other instances' reports.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/error.h"
#include "foundation/text.h"
#include "framework/localization.h"
#include "framework/summary.h"
#include "support/temp_folder.h"

namespace {

// Builds one row, copying label and value with kPLT_SummaryTextSize as the bound. An ASSERT
// failure here returns only from Add, so the calling test goes on with the row missing. In Fill,
// section 0 and 1 are used only after two sections have been appended.
void Add(PLT_SummaryData* data, uint32_t section, const char16_t* label, const char16_t* value) {
  PLT_SummaryRow row{};
  row.mySection = section;
  FND_TextCopy(row.myLabel, kPLT_SummaryTextSize, label);
  FND_TextCopy(row.myValue, kPLT_SummaryTextSize, value);
  ASSERT_TRUE(data->myRows.Append(row));
}

// The project name holds every markup character the report must escape, and the ü in the creator's
// name makes the UTF-8 comparison cover a non-ASCII character. Section rows are added out of order
// (0, 1, 0).
void Fill(PLT_SummaryData& data) {
  FND_TextCopy(data.myTitle, kPLT_SummaryTextSize, u"brovexcfg");
  FND_TextCopy(data.myHeading, kPLT_SummaryTextSize, u"Configuration");
  Add(&data, kPLT_SummaryProjectRows, u"Project name", u"<b>&\"'");
  Add(&data, kPLT_SummaryProjectRows, u"Created by", u"M\u00fcller");
  PLT_SummarySection upper{}, lower{};
  FND_TextCopy(upper.myTitle, kPLT_SummaryTextSize, u"Upper network: PROFIBUS DP-V1 slave");
  FND_TextCopy(lower.myTitle, kPLT_SummaryTextSize, u"Lower network: EtherNet/IP adapter");
  data.mySections.Append(upper);
  data.mySections.Append(lower);
  Add(&data, 0, u"I/O size in (bytes)", u"10");
  Add(&data, 1, u"Offline option", u"Clear");
  Add(&data, 0, u"I/O size out (bytes)", u"8");
}

// The six fields show in the report as year-month-day hour:minute:second and in the file name as
// two-digit year, month and day, a space, then hour, minute and second.
const FND_OsLocalTime kTime = {2026, 12, 13, 14, 30, 5};

struct Fixture : PLT_SummaryData {
  Fixture() { Fill(*this); }
};

// The string is built from the byte range, so zero bytes of the UTF-16 file are kept for substr
// and find.
std::string Bytes(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes = TempFolder::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Each UTF-16 unit gives at most three UTF-8 bytes (a surrogate pair gives four for two units),
// plus one for the terminator. For example, six units get 19 bytes. The string is then cut to the
// count the conversion returns.
std::string Utf8(const std::u16string& text) {
  std::string out(text.size() * 3 + 1, '\0');
  out.resize(size_t(FND_Utf16ToUtf8(out.data(), out.size(), text.c_str())));
  return out;
}

class Summary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language list must exist and a language must be selected before any report text is
    // built, because the labels compared below come from it.
    ASSERT_TRUE(PLT_LocBuildLanguageList());
    PLT_LocSelectLanguage(1033);
  }
  void TearDown() override { PLT_LocFree(); }
  TempFolder scratch;
};

TEST_F(Summary, TextEqualsTheCheckedInReport) {
  std::u16string html = PLT_SummaryHtml(Fixture{}, kTime);
  // The file is opened in binary mode so line endings are compared exactly as checked in.
  std::ifstream in(TestProgramFolder() / "fixtures" / "summary" / "report.html", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(Utf8(html), expected.str());

  // What must hold whatever the template's details.
  EXPECT_NE(html.find(u"&lt;b&gt;&amp;&quot;&#39;"), std::u16string::npos) << "markup shows as text";
  // The raw markup must not appear anywhere, not only in escaped form.
  EXPECT_EQ(html.find(u"<b>&"), std::u16string::npos);
  EXPECT_LT(html.find(u"Upper network"), html.find(u"Lower network")) << "sections in their order";
  EXPECT_NE(html.find(u"<td width=300>Project name</td>"), std::u16string::npos) << "project rows: no colon";
  EXPECT_NE(html.find(u"<td width=300>Offline option:</td>"), std::u16string::npos) << "section rows: a colon";
  EXPECT_NE(html.find(u"2026-12-13 14:30:05"), std::u16string::npos);
}

TEST_F(Summary, ReportFileLogoAndSameSecond) {
  std::u16string folder = scratch.WidePath("reports");
  std::u16string path;
  ASSERT_TRUE(PLT_WriteSummaryReport(Fixture{}, folder.c_str(), kTime, &path));
  // The file name comes from kTime alone, with a backslash after the folder given.
  EXPECT_EQ(path, folder + u"\\261213 143005.html");
  std::string bytes = Bytes(scratch / "reports" / "261213 143005.html");
  ASSERT_GT(bytes.size(), 2u);
  // 0xFF 0xFE is the UTF-16 little-endian byte-order mark. Each following ASCII character is its
  // byte plus a zero byte.
  EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
  EXPECT_EQ(uint8_t(bytes[1]), 0xFE);
  EXPECT_EQ(bytes.substr(2, 4), std::string("<\0!\0", 4));
  std::string logo = Bytes(scratch / "reports" / "logo.gif");
  // A GIF file starts with the GIF89a signature.
  EXPECT_EQ(logo.size(), kPLT_LogoGifSize);
  EXPECT_EQ(logo.substr(0, 6), "GIF89a");

  // Within the same second the second report replaces the first; a logo
  // already there is kept as it is.
  {
    // The logo is replaced with known bytes to show whether the second write touches it.
    std::ofstream mine(scratch / "reports" / "logo.gif", std::ios::binary | std::ios::trunc);
    mine << "mine";
  }
  Fixture other;
  FND_TextCopy(other.myHeading, kPLT_SummaryTextSize, u"Second");
  std::u16string again;
  ASSERT_TRUE(PLT_WriteSummaryReport(other, folder.c_str(), kTime, &again));
  EXPECT_EQ(again, path);
  // The heading is searched for as UTF-16LE bytes. The length 11 leaves off the zero byte after
  // the final d.
  EXPECT_NE(Bytes(scratch / "reports" / "261213 143005.html").find(std::string("S\0e\0c\0o\0n\0d", 11)),
            std::string::npos);
  EXPECT_EQ(Bytes(scratch / "reports" / "logo.gif"), "mine");
}

TEST_F(Summary, CleanUpSparesOtherInstancesReports) {
  std::u16string folder = scratch.WidePath("reports");
  std::u16string mine, theirs;
  ASSERT_TRUE(PLT_WriteSummaryReport(Fixture{}, folder.c_str(), kTime, &mine));
  FND_OsLocalTime later = kTime;
  // Four seconds later gives a second report name in the same folder.
  later.mySecond = 9;
  ASSERT_TRUE(PLT_WriteSummaryReport(Fixture{}, folder.c_str(), later, &theirs));

  // Only the reports listed are removed. The logo stays while another report in the folder still
  // refers to it.
  PLT_CleanSummaryFolder(folder.c_str(), {mine});
  EXPECT_FALSE(std::filesystem::exists(scratch / "reports" / "261213 143005.html"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "reports" / "261213 143009.html"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "reports" / "logo.gif")) << "the other report still shows it";

  PLT_CleanSummaryFolder(folder.c_str(), {theirs});
  // Removing the last report takes the logo and the folder with it.
  EXPECT_FALSE(std::filesystem::exists(scratch / "reports")) << "empty: the folder goes";
}

}  // namespace
