/*
 * Maps an error code to the message the user reads by searching the tables that PLT_SetErrorTables
 * put in a file-wide pointer, then appends the detail in parentheses.
 */
#include "error_text.h"

#include <iterator>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/text.h"

namespace {

const PLT_ErrorTables* gTables = nullptr;

// Linear search; the first entry with the code wins, null when none has it.
const char16_t* Search(const FND_ErrorTableEntry* table, uint32_t count, uint32_t code) {
  for (uint32_t i = 0; i < count; ++i)
    if (table[i].myCode == code) return table[i].myText.Text();
  return nullptr;
}

}  // namespace

void PLT_SetErrorTables(const PLT_ErrorTables* tables) { gTables = tables; }

const char16_t* PLT_ErrorText(uint32_t code, const char16_t* detail) {
  static char16_t result[512];
  // The detail may live in the last-error record, which look-ups below can
  // overwrite; keep a copy.
  char16_t detailCopy[kFND_ErrorDetailSize];
  if (code == 0) {
    code = FND_LastErrorCode();
    detail = FND_LastErrorDetail();
    // Code 0 with no recorded error gives the empty text.
    if (code == 0) return u"";
  }
  FND_TextCopy(detailCopy, kFND_ErrorDetailSize, detail != nullptr ? detail : u"");

  const char16_t* text = nullptr;
  if (gTables != nullptr) {
    text = Search(gTables->myApplicationTable, gTables->myApplicationCount, code);
    if (text == nullptr) text = Search(gTables->myFoundationTable, gTables->myFoundationCount, code);
    // The fallback is consulted only after both tables; with no tables set, the text is the
    // unknown-error one.
    if (text == nullptr && gTables->myFallback != nullptr) text = gTables->myFallback(code);
  }
  if (text == nullptr) text = FND_LocText("PLT_LOC_ERR_UNKNOWN");

  // An empty detail returns the table text itself; otherwise text "Timeout" and detail "COM3" give
  // "Timeout (COM3)", bounded to the 512-character buffer.
  if (detailCopy[0] == 0) return text;
  FND_FormatBounded(result, std::size(result), u"%ls (%ls)", text, detailCopy);
  return result;
}
