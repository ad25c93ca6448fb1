/*
 * Checks the process-wide last-error record and the trace output that recording produces.
 * FND_RecordError stores a code and a detail, which FND_LastErrorCode and FND_LastErrorDetail
 * return, and traces an error line. Silence scopes and FND_RecordErrorSilently hold back parts of
 * that. FND_Trace delivers text to the sinks of an optional hub, and TraceCapture collects the
 * delivered lines.
 */
#include "foundation/error.h"

#include <gtest/gtest.h>

#include <string>

#include "support/trace_capture.h"

namespace {

class LastError : public ::testing::Test {
 protected:
  // The last error is shared state, so each test starts from a cleared one.
  void SetUp() override { FND_ClearLastError(); }
};

TEST_F(LastError, RecordKeepsCodeAndDetailUntilTheNextRecord) {
  FND_RecordError(PLT_LOC_ERR_NOT_FOUND, u"a.loc");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"a.loc");

  FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"") << "no detail clears the old one";

  // A narrow detail is widened, so ASCII keys need no u prefix.
  FND_RecordError(PLT_LOC_ERR_NOT_FOUND, "ASCII_KEY");
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"ASCII_KEY");
}

TEST_F(LastError, LongDetailIsCutAt255Units) {
  std::u16string detail(300, u'x');
  // Marks unit 254, the last one that survives a cut to 255 units.
  detail[254] = u'y';
  FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE, detail.c_str());
  std::u16string stored = FND_LastErrorDetail();
  EXPECT_EQ(stored.size(), 255u);
  EXPECT_EQ(stored.back(), u'y');
}

TEST_F(LastError, SilenceScopesNestAndKeepTheFirstError) {
  TraceCapture trace;
  FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE, u"first.gwp");
  {
    FND_ErrorSilenceScope outer;
    {
      FND_ErrorSilenceScope inner;
      // Inside a silence scope nothing is recorded or traced, so the error recorded before the
      // scope stays.
      FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE, u"cleanup.tmp");
    }
    EXPECT_TRUE(FND_IsErrorSilenced()) << "still inside the outer scope";
    // A silent record inside a scope does not overwrite it either.
    FND_RecordErrorSilently(PLT_LOC_ERR_NOT_FOUND, u"x");
    FND_Trace(kFND_TraceLevelError, "not delivered");
  }
  EXPECT_FALSE(FND_IsErrorSilenced());
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_READ_FILE);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"first.gwp");
  // The one line is the trace of the first record, made before either scope opened.
  ASSERT_EQ(trace.lines.size(), 1u);
}

TEST_F(LastError, TraceLinesHaveTheNarrowAndWideForms) {
  TraceCapture trace;
  FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE);
  FND_RecordError(PLT_LOC_ERR_NOT_FOUND, u"LOC_KEY");
  // Recorded but not traced, hence two lines.
  FND_RecordErrorSilently(PLT_LOC_ERR_NOT_FOUND, u"quiet");
  ASSERT_EQ(trace.lines.size(), 2u);
  // Without a detail the line holds only the code in lowercase hex; a detail follows in
  // parentheses.
  EXPECT_EQ(trace.lines[0], u"ERROR: 8000000d\n");
  EXPECT_EQ(trace.lines[1], u"ERROR: 80000004 (LOC_KEY)\n");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND) << "a silent record still records";
}

TEST(Trace, MessagesUpTo4094UnitsAreDeliveredLongerOnesBecomeEmpty) {
  TraceCapture trace;
  std::string fits(4094, 'a');
  // 4094 units plus the added newline make a 4095-unit line.
  FND_Trace(kFND_TraceLevelError, "%s", fits.c_str());
  ASSERT_EQ(trace.lines.size(), 1u);
  EXPECT_EQ(trace.lines[0].size(), 4095u);
  EXPECT_EQ(trace.lines[0].back(), u'\n');

  trace.lines.clear();
  FND_ClearLastError();
  std::u16string tooLong(4095, u'b');
  // One unit too many: the sinks get only the newline, and the failure itself is recorded and
  // traced as an error line.
  FND_Trace(kFND_TraceLevelError, u"%ls", tooLong.c_str());
  ASSERT_EQ(trace.lines.size(), 2u);
  EXPECT_EQ(trace.lines[0], u"\n");
  EXPECT_EQ(trace.lines[1], u"ERROR: 80000006\n");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
}

TEST(Trace, SinksBelowTheirLevelAreSkippedAndNoHubCostsNothing) {
  struct Counting : FND_TraceSink {
    explicit Counting(int level) : FND_TraceSink(level) {}
    void TraceNarrow(int, const char*) override { ++count; }
    void TraceWide(int, const char16_t*) override { ++count; }
    int count = 0;
  };
  FND_Trace(kFND_TraceLevelError, "nobody listens");  // no hub: must simply return

  FND_TraceHub::Create();
  // A sink receives a message only when the message level is at least its own: level 0 takes both
  // messages, the error-level sink takes one and level 4 takes none.
  Counting errorsOnly(kFND_TraceLevelError), everything(0), nothing(4);
  FND_TraceHub::Get()->AddSink(&errorsOnly);
  FND_TraceHub::Get()->AddSink(&everything);
  FND_TraceHub::Get()->AddSink(&nothing);
  FND_Trace(1, "info");
  FND_Trace(kFND_TraceLevelError, u"error");
  FND_TraceHub::Destroy();
  EXPECT_EQ(errorsOnly.count, 1);
  EXPECT_EQ(everything.count, 2);
  EXPECT_EQ(nothing.count, 0);
}

}  // namespace
