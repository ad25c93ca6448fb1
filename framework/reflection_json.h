#pragma once
// Writes a record as JSON by walking its reflection type: keys are the
// registered member names, numbers stay numbers, "bool" becomes true/false,
// fixed strings and heap strings become strings, fixed arrays of numbers
// ("unsigned char [6]") become arrays, growing arrays become arrays and
// pointers objects (or null).
#include <cstdint>
#include <string>

class FND_ReflectionType;

// Only members whose flags share a bit with mask take part.
std::string PLT_ReflectionToJson(const FND_ReflectionType* type, const void* address, uint32_t mask,
                                 int indent = 2);
// A JSON string literal (quotes included) of UTF-16 text.
std::string PLT_JsonString(const char16_t* text);
