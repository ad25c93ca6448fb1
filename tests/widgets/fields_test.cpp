// Text, number and IP fields; progress bar; picture.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>

#include "foundation/error.h"
#include "support/gui_screenshot_win32.h"
#include "widgets_test_support.h"

namespace {

// Feeds each character as WM_CHAR, as typing would after key translation; no WM_KEYDOWN is sent,
// so key handling such as Enter is not involved.
void Type(HWND window, const wchar_t* text) {
  for (const wchar_t* c = text; *c != 0; ++c) SendMessageW(window, WM_CHAR, *c, 0);
}

}  // namespace

// digits is a minimum width: values are padded with zeros and never cut. Hexadecimal adds a 0x
// prefix that is not counted in the width and uses upper-case digits, so 0x1F at 4 digits gives
// 0x001F.
TEST(NumberFieldFormat, DecimalAndHexadecimalByDigitCount) {
  struct Case {
    WGT_NumberField::Mode mode;
    int digits;
    uint64_t value;
    const wchar_t* text;
  };
  const Case cases[] = {
      {WGT_NumberField::kDecimal, 0, 0, L"0"},
      {WGT_NumberField::kDecimal, 5, 42, L"00042"},
      {WGT_NumberField::kDecimal, 2, 12345, L"12345"},  // never cut
      {WGT_NumberField::kDecimal, 0, UINT64_MAX, L"18446744073709551615"},
      {WGT_NumberField::kHexadecimal, 0, 0, L"0x0"},
      {WGT_NumberField::kHexadecimal, 4, 0x1F, L"0x001F"},
      {WGT_NumberField::kHexadecimal, 8, 0xDEADBEEF, L"0xDEADBEEF"},
      {WGT_NumberField::kHexadecimal, 2, 0xABCDE, L"0xABCDE"},
  };
  // Each case checks the static Format, then the same text through a field's SetValue and Text,
  // then that Value parses it back to the original number.
  for (const Case& c : cases) {
    EXPECT_EQ(WGT_NumberField::Format(c.mode, c.digits, c.value), c.text);
    WGT_NumberField field;  // no window needed for the text
    ASSERT_TRUE(field.SetMode(c.mode, c.digits));
    field.SetValue(c.value);
    EXPECT_EQ(field.Text(), c.text);
    uint64_t back = 0;
    EXPECT_TRUE(field.Value(&back));
    EXPECT_EQ(back, c.value);
  }
}

// Parsing follows the mode. Decimal allows surrounding spaces but no sign, letters or 0x prefix,
// and fails one past UINT64_MAX. Hexadecimal takes the prefix in either case or none, needs at
// least one digit, and fails beyond 16 digits.
TEST(NumberFieldFormat, ParsingByModeAndTheUnknownMode) {
  struct Case {
    WGT_NumberField::Mode mode;
    const wchar_t* text;
    bool valid;
    uint64_t value;
  };
  const Case cases[] = {
      {WGT_NumberField::kDecimal, L"042", true, 42},
      {WGT_NumberField::kDecimal, L" 7 ", true, 7},
      {WGT_NumberField::kDecimal, L"", false, 0},
      {WGT_NumberField::kDecimal, L"12a", false, 0},
      {WGT_NumberField::kDecimal, L"-1", false, 0},
      {WGT_NumberField::kDecimal, L"0x10", false, 0},
      {WGT_NumberField::kDecimal, L"18446744073709551616", false, 0},
      {WGT_NumberField::kHexadecimal, L"0x1f", true, 31},
      {WGT_NumberField::kHexadecimal, L"1F", true, 31},
      {WGT_NumberField::kHexadecimal, L"0X00ff", true, 255},
      {WGT_NumberField::kHexadecimal, L"0x", false, 0},
      {WGT_NumberField::kHexadecimal, L"0xG1", false, 0},
      {WGT_NumberField::kHexadecimal, L"0x10000000000000000", false, 0},
  };
  for (const Case& c : cases) {
    WGT_NumberField field;
    ASSERT_TRUE(field.SetMode(c.mode, 0));
    field.SetText(c.text);
    // Starts from a non-zero value so that a wrong success would show; the value is compared only
    // for the valid cases.
    uint64_t value = 12345;
    // The wide text is narrowed unit by unit only to label a failure; all the cases are ASCII.
    EXPECT_EQ(field.Value(&value), c.valid) << std::string(c.text, c.text + wcslen(c.text));
    if (c.valid) {
      EXPECT_EQ(value, c.value);
    }
  }
  WGT_NumberField field;
  ASSERT_TRUE(field.SetMode(WGT_NumberField::kHexadecimal, 2));
  FND_ClearLastError();
  // 2 is neither known mode. SetMode fails with the not-implemented code and keeps the hexadecimal
  // mode set above; -1 is rejected as well.
  EXPECT_FALSE(field.SetMode(2, 4));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(field.GetMode(), WGT_NumberField::kHexadecimal);  // unchanged
  EXPECT_FALSE(field.SetMode(-1, 4));
}

TEST(IpField, FourOctetsAndTheirParsing) {
  WGT_IpField field;
  // The highest byte is the first octet, so 0xC0A80001 prints as 192.168.0.1.
  field.SetAddress(0xC0A80001);
  EXPECT_EQ(field.Text(), L"192.168.0.1");
  field.SetAddress(0);
  EXPECT_EQ(field.Text(), L"0.0.0.0");
  struct Case {
    const wchar_t* text;
    bool valid;
    uint32_t address;
  };
  // Valid text needs exactly four dot-separated decimal octets from 0 to 255. Too few or too many
  // parts, an empty part, letters or 1000 all fail.
  const Case cases[] = {
      {L"10.0.0.255", true, 0x0A0000FF}, {L"255.255.255.255", true, 0xFFFFFFFF}, {L"256.1.1.1", false, 0},
      {L"1.2.3", false, 0},              {L"1.2.3.4.5", false, 0},             {L"a.b.c.d", false, 0},
      {L"", false, 0},                   {L"1..3.4", false, 0},                {L"1.2.3.1000", false, 0},
  };
  for (const Case& c : cases) {
    field.SetText(c.text);
    // Preset to 1 so that only a successful parse should change it.
    uint32_t address = 1;
    EXPECT_EQ(field.Address(&address), c.valid) << std::string(c.text, c.text + wcslen(c.text));
    if (c.valid) {
      EXPECT_EQ(address, c.address);
    }
  }
}

TEST_F(WidgetsTest, TextFieldCommitsOnEnterAndFocusLossNeverPerKeystroke) {
  WGT_TextField field;
  WGT_Button other;
  ASSERT_TRUE(field.Attach(dialog.get(), WGT_Rect{10, 10, 200, 21}, 0, nullptr));
  ASSERT_TRUE(other.Attach(dialog.get(), WGT_Rect{10, 40, 100, 25}, 0, nullptr));
  std::vector<std::wstring> commits;
  // Records the text at each changed event, so the test sees both how many commits happened and
  // what each one carried.
  field.SetCallback([&](WGT_Component&, uint32_t event, intptr_t) {
    if (event == kWGT_EventChanged) commits.push_back(field.Text());
  });
  field.SetText(L"Gateway");  // the program sets it: no event
  SetFocus(field.Window());
  // Selects all the text so that the typing replaces Gateway instead of appending to it.
  SendMessageW(field.Window(), EM_SETSEL, 0, -1);
  Type(field.Window(), L"Node 7");
  EXPECT_TRUE(commits.empty());
  // Enter commits. The carriage-return WM_CHAR that follows is consumed, so the text stays Node 7
  // without a line break.
  SendMessageW(field.Window(), WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(field.Window(), WM_CHAR, L'\r', 0);
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0], L"Node 7");
  EXPECT_EQ(field.Text(), L"Node 7");  // no line break typed in

  Type(field.Window(), L"1");
  EXPECT_EQ(commits.size(), 1u);
  // Moving the focus away commits the edited text Node 71 as the second event.
  SetFocus(other.Window());
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[1], L"Node 71");

  // Focus in and out without a change, or Enter again: nothing new.
  SetFocus(field.Window());
  SendMessageW(field.Window(), WM_KEYDOWN, VK_RETURN, 0);
  SetFocus(other.Window());
  // Neither a focus change without an edit nor Enter on unchanged text commits, and the dialog's
  // own event count agrees at 2.
  EXPECT_EQ(commits.size(), 2u);
  EXPECT_EQ(dialog->Count(kWGT_EventChanged), 2);

  field.SetReadOnly(true);
  EXPECT_NE(GetWindowLongW(field.Window(), GWL_STYLE) & ES_READONLY, 0);
  field.SetLimit(4);
  // SetLimit reaches the edit control's limit, as EM_GETLIMITTEXT reads it back.
  EXPECT_EQ(SendMessageW(field.Window(), EM_GETLIMITTEXT, 0, 0), 4);
}

TEST_F(WidgetsTest, NumberFieldShowsACommittedValueInItsFormat) {
  WGT_NumberField field;
  // Mode and width are set before Attach, so the window shows the formatted value from the start:
  // 5 with 3 digits is 005.
  ASSERT_TRUE(field.SetMode(WGT_NumberField::kDecimal, 3));
  ASSERT_TRUE(field.Attach(dialog.get(), WGT_Rect{10, 10, 100, 21}, 0, nullptr));
  field.SetValue(5);
  wchar_t shown[32] = {};
  GetWindowTextW(field.Window(), shown, 32);
  EXPECT_STREQ(shown, L"005");
  SetFocus(field.Window());
  SendMessageW(field.Window(), EM_SETSEL, 0, -1);
  Type(field.Window(), L"7");
  // Commit parses the typed 7 and rewrites it as 007, raising one changed event.
  field.Commit();
  EXPECT_EQ(field.Text(), L"007");
  EXPECT_EQ(dialog->Count(kWGT_EventChanged), 1);
  // Text that is no number stays as typed for the view to reject.
  SendMessageW(field.Window(), EM_SETSEL, 0, -1);
  Type(field.Window(), L"x1");
  // Text that does not parse is left as typed, and Value reports failure.
  field.Commit();
  EXPECT_EQ(field.Text(), L"x1");
  uint64_t value = 0;
  EXPECT_FALSE(field.Value(&value));
}

TEST_F(WidgetsTest, ProgressBarAndPicture) {
  WGT_ProgressBar bar;
  ASSERT_TRUE(bar.Attach(dialog.get(), WGT_Rect{10, 10, 200, 18}, 0, nullptr));
  wchar_t name[64] = {};
  GetClassNameW(bar.Window(), name, 64);
  // The widget wraps the common-controls progress class.
  EXPECT_STREQ(name, PROGRESS_CLASSW);
  bar.SetRange(200);
  bar.SetValue(50);
  EXPECT_EQ(bar.Value(), 50);
  // Values beyond the range are clamped: 500 with a range of 200 reads back as 200.
  bar.SetValue(500);
  EXPECT_EQ(bar.Value(), 200);

  WGT_Picture picture;
  ASSERT_TRUE(picture.Attach(dialog.get(), WGT_Rect{10, 40, 64, 64}, 0, nullptr));
  FND_ClearLastError();
  // An id with no bitmap in the module fails with the not-found code; id 903 loads a 16 x 16
  // bitmap.
  EXPECT_FALSE(picture.SetBitmap(GetModuleHandleW(nullptr), 4242));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  EXPECT_TRUE(picture.SetBitmap(GetModuleHandleW(nullptr), 903));
  EXPECT_EQ(picture.BitmapWidth(), 16);
  EXPECT_EQ(picture.BitmapHeight(), 16);
  // The image's magenta corner shows the dialog behind it.
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // Painting happens later, so messages are pumped until the captured top-left pixel is no longer
  // magenta.
  ASSERT_TRUE(PumpUntil([&] {
    return CaptureWindowPixels(picture.Window(), &width, &height, &pixels) && pixels[0] != 0xFF00FF;
  }));
  // The capture holds 0xRRGGBB values, while GetSysColor returns a COLORREF with red in the low
  // byte, so the window colour is repacked before the comparison.
  EXPECT_EQ(pixels[0], 0xFFFFFFu & ((GetRValue(GetSysColor(COLOR_WINDOW)) << 16) |
                                      (GetGValue(GetSysColor(COLOR_WINDOW)) << 8) | GetBValue(GetSysColor(COLOR_WINDOW))));
}
