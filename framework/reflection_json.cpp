/*
 * Turns a reflected record into JSON text by walking its reflection type. Writer::Value chooses a
 * branch by the type's dynamic class. Compound types become objects that hold only the members
 * whose flags meet the mask, and pointers are followed or written as null. Growing arrays become
 * JSON arrays, and heap strings go through Quote. Raw types are decoded by their registered name,
 * and any other type becomes the list of bytes the registry visits. Break writes nothing when the
 * indent is zero or less, so the output is then compact.
 */
#include "reflection_json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/reflection.h"
#include "foundation/strings.h"
#include "foundation/text.h"

namespace {

// Encodes one code point as one to four UTF-8 bytes, chosen by its range. For example, 0xE9 is
// below 0x800 and gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | c >> 6));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | c >> 12));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | c >> 18));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

template <typename Unit>
std::string Quote(const Unit* text, size_t length) {
  std::string out = "\"";
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = uint32_t(text[i]);
    // A char unit may be negative, and masking keeps only its byte. Each byte then stands for a
    // code point of its own, so 0xE9 is written as the two bytes C3 A9.
    if constexpr (sizeof(Unit) == 1) c &= 0xFF;
    // A high surrogate followed by a low one joins into one code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the end, or before any other unit, stays
    // alone.
    if (sizeof(Unit) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
      uint32_t low = uint32_t(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || (c >= 0xD800 && c < 0xE000)) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
          out += buffer;
        } else {
          AppendUtf8(&out, c);
        }
    }
  }
  return out + "\"";
}

// Little-endian as stored, which is also the memory order on both builds.
int64_t Signed(const uint8_t* p, uint32_t size) {
  switch (size) {
    case 1: return int8_t(p[0]);
    case 2: return int16_t(uint16_t(p[0] | p[1] << 8));
    case 4: return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    default: return 0;
  }
}

uint64_t Unsigned(const uint8_t* p, uint32_t size) {
  uint64_t v = 0;
  // Builds the value from the last byte down, so the bytes 34 12 give 0x1234; any size up to 8
  // fits.
  for (uint32_t i = size; i > 0; --i) v = v << 8 | p[i - 1];
  return v;
}

// Formats a primitive by its type name. A bool is true for any nonzero byte, and float and double
// go through a double. Only the plain and signed char, short and int names read as signed, so
// wchar_t and the unsigned names read as unsigned.
std::string Number(const char* name, const uint8_t* p, uint32_t size) {
  std::string n = name;
  if (n == "bool") return p[0] != 0 ? "true" : "false";
  if (n == "float" || n == "double") {
    double d = 0;
    if (size == 4) {
      float f;
      std::memcpy(&f, p, 4);
      d = f;
    } else {
      std::memcpy(&d, p, 8);
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", d);
    return buffer;
  }
  bool isSigned = n == "char" || n == "signed char" || n == "short" || n == "signed short" || n == "int" ||
                  n == "signed int";
  return isSigned ? std::to_string(Signed(p, size)) : std::to_string(Unsigned(p, size));
}

bool IsPrimitive(const std::string& n) {
  static const char* names[] = {"char",         "unsigned char", "signed char", "wchar_t", "short",
                                "unsigned short", "signed short", "int",         "unsigned int", "signed int",
                                "bool",         "float",         "double"};
  for (const char* name : names)
    if (n == name) return true;
  return false;
}

// Gives the size in bytes of a name that IsPrimitive accepts; int, unsigned int and float fall
// through to 4.
uint32_t PrimitiveSize(const std::string& n) {
  if (n == "char" || n == "unsigned char" || n == "signed char" || n == "bool") return 1;
  if (n == "wchar_t" || n == "short" || n == "unsigned short" || n == "signed short") return 2;
  if (n == "double") return 8;
  return 4;
}

class Writer {
 public:
  Writer(uint32_t mask, int indent) : myMask(mask), myIndent(indent) {}

  std::string Value(const FND_ReflectionType* type, const void* address, int depth) {
    const auto* p = static_cast<const uint8_t*>(address);
    if (auto* compound = dynamic_cast<const FND_ReflectionCompoundType*>(type)) {
      std::string out = "{";
      bool first = true;
      for (uint32_t i = 0; i < compound->MemberCount(); ++i) {
        const FND_ReflectionMember& m = compound->Member(i);
        // A member whose flags share no bit with the mask is left out, and the commas follow only
        // the members actually written.
        if ((m.myFlags & myMask) == 0) continue;
        out += first ? "" : ",";
        first = false;
        out += Break(depth + 1) + Quote(m.myName, std::strlen(m.myName)) + (myIndent > 0 ? ": " : ":") +
               Value(m.myType, p + m.myOffset, depth + 1);
      }
      return out + (first ? "" : Break(depth)) + "}";
    }
    if (auto* pointer = dynamic_cast<const FND_ReflectionPointerType*>(type)) {
      // The address holds the pointer itself, and a non-null pointee is written inline at the same
      // depth.
      const void* pointee = *static_cast<const void* const*>(address);
      return pointee == nullptr ? "null" : Value(pointer->Pointee(), pointee, depth);
    }
    if (auto* array = dynamic_cast<const FND_ReflectionArrayType*>(type)) {
      uint32_t count = array->Count(address);
      std::string out = "[";
      for (uint32_t i = 0; i < count; ++i)
        out += (i > 0 ? "," : "") + Break(depth + 1) + Value(array->Element(), array->ItemAt(address, i), depth + 1);
      return out + (count > 0 ? Break(depth) : "") + "]";
    }
    if (dynamic_cast<const FND_ReflectionStringType*>(type)) {
      const auto* s = static_cast<const FND_String*>(address);
      return s->Text() == nullptr ? "null" : Quote(s->Text(), s->Length());
    }
    if (dynamic_cast<const FND_ReflectionAsciiStringType*>(type)) {
      const auto* s = static_cast<const FND_AsciiString*>(address);
      return s->Text() == nullptr ? "null" : Quote(s->Text(), s->Length());
    }
    if (auto* raw = dynamic_cast<const FND_ReflectionRawType*>(type)) return Raw(raw->Name(), p, raw->Size());
    // A hand-written type: its visited bytes as numbers.
    std::string out = "[";
    bool first = true;
    // Walks the data under the same mask and appends every visited byte as a decimal number; the
    // callback returns true each time.
    FND_ReflectionRegistry::VisitWith(type, address, myMask, [&](const void* data, uint32_t size, const FND_ReflectionType*) {
      for (uint32_t i = 0; i < size; ++i) {
        out += (first ? "" : ",") + std::to_string(static_cast<const uint8_t*>(data)[i]);
        first = false;
      }
      return true;
    });
    return out + "]";
  }

 private:
  // Decodes a raw type by its registered name: primitives become numbers, fixed strings become
  // text, and anything else becomes a fixed array.
  std::string Raw(const std::string& name, const uint8_t* p, uint32_t size) {
    if (IsPrimitive(name)) return Number(name.c_str(), p, size);
    if (name.rfind("FND_StaticString<", 0) == 0) {
      // Fixed UTF-16 strings are read as little-endian byte pairs up to the first zero unit or the
      // end of the field, so a 1024-byte field holds at most 512 units.
      size_t units = size / 2, length = 0;
      while (length < units && (p[2 * length] | p[2 * length + 1]) != 0) ++length;
      std::u16string text(length, u'\0');
      for (size_t i = 0; i < length; ++i) text[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
      return Quote(text.data(), length);
    }
    if (name.rfind("FND_StaticAsciiString<", 0) == 0) {
      size_t length = 0;
      while (length < size && p[length] != 0) ++length;
      return Quote(reinterpret_cast<const char*>(p), length);
    }
    // "T [N]": a fixed array of a primitive.
    size_t bracket = name.rfind(" [");
    // "unsigned char [6]" gives the element "unsigned char", a step of 1 and six numbers. A name
    // without " [", or with an element that IsPrimitive rejects, is read byte by byte.
    std::string element = bracket != std::string::npos ? name.substr(0, bracket) : "unsigned char";
    if (!IsPrimitive(element)) element = "unsigned char";
    uint32_t step = PrimitiveSize(element);
    std::string out = "[";
    for (uint32_t at = 0; at + step <= size; at += step) out += (at > 0 ? "," : "") + Number(element.c_str(), p + at, step);
    return out + "]";
  }

  // Writes a newline and depth times indent spaces, so depth 2 with indent 2 gives four spaces.
  std::string Break(int depth) const {
    if (myIndent <= 0) return "";
    return "\n" + std::string(size_t(depth * myIndent), ' ');
  }

  uint32_t myMask;
  int myIndent;
};

}  // namespace

std::string PLT_ReflectionToJson(const FND_ReflectionType* type, const void* address, uint32_t mask, int indent) {
  return Writer(mask, indent).Value(type, address, 0);
}

// The length comes from FND_TextLength, so the text stops at its terminator.
std::string PLT_JsonString(const char16_t* text) { return Quote(text, FND_TextLength(text)); }
