#include "command_line.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// "/COMLOG" and the like; "/home/x.gwp" is a name (the tool core runs on Linux too).
bool IsSwitch(const std::u16string& argument) {
  if (argument.size() < 2 || argument[0] != u'/') return false;
  for (size_t i = 1; i < argument.size(); ++i) {
    char16_t c = argument[i];
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}

// The next argument from *at, quotes taken off; false at the end of the line.
bool NextArgument(const char16_t** at, std::u16string* argument) {
  const char16_t* p = *at;
  while (*p != 0 && IsBlank(*p)) ++p;
  if (*p == 0) {
    *at = p;
    return false;
  }
  argument->clear();
  bool quoted = false;
  for (; *p != 0 && (quoted || !IsBlank(*p)); ++p) {
    if (*p == u'"')
      quoted = !quoted;
    else
      argument->push_back(*p);
  }
  *at = p;
  return true;
}

}  // namespace

bool PLT_CommandLineDocument(const char16_t* commandLine, FND_StaticString<512>* out, bool* tooLong) {
  out->Assign(u"");
  *tooLong = false;
  if (commandLine == nullptr) return false;
  const char16_t* at = commandLine;
  std::u16string argument;
  if (!NextArgument(&at, &argument)) return false;  // the program's own name
  while (NextArgument(&at, &argument)) {
    if (argument.empty() || IsSwitch(argument)) continue;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(argument), ec);
    if (!ec) argument = absolute.u16string();
    if (argument.size() > 511) {
      *tooLong = true;
      return true;
    }
    out->Assign(argument.c_str());
    return true;
  }
  return false;
}
