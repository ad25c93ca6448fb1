/*
 * Keeps the simulated gateway's files in a host folder and derives the module and configuration
 * data from them. FileSystem::Open picks or creates the root and seeds it from the data folder
 * when it is missing or empty. Resolve turns a current folder and an argument into an absolute
 * '\'-separated gateway path, which HostPath, IsFolder, Listing and Match then map under the root.
 * The records parsed from type.txt feed Identify, and its FittedModule results drive both
 * BuildImage, which writes a big-endian configuration image, and JudgeImage, which checks a stored
 * image against the fitted modules.
 */
#include "files.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gatewaysim {

namespace fs = std::filesystem;

namespace {

// Only fields closed by a ';' are kept and CR bytes are stripped, so "1A;2;Name;\r" gives three
// fields and any text after the last ';' is dropped.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : line) {
    if (c == ';') {
      fields.push_back(field);
      field.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  return fields;
}

// Accepts one to eight characters, and *end reaching the terminator means strtoul used the whole
// text; "1G" still writes 1 into *value before false is returned, while "" and nine-character
// texts return before writing.
bool ParseHex(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 8) return false;
  char* end = nullptr;
  *value = uint32_t(std::strtoul(text.c_str(), &end, 16));
  return *end == 0;
}

// Big-endian with only the low 16 bits kept: 0x12345 at offset 10 writes 0x23 at 10 and 0x45 at
// 11; offset + 1 must lie inside the image.
void Put16(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  image[offset] = uint8_t(value >> 8);
  image[offset + 1] = uint8_t(value);
}

// High half first: 0x11223344 becomes the bytes 11 22 33 44 from offset on.
void Put32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  Put16(image, offset, value >> 16);
  Put16(image, offset + 2, value);
}

// Reads back the big-endian value Put16 wrote at offset and offset + 1.
uint32_t Get16(const std::vector<uint8_t>& image, size_t offset) {
  return uint32_t(image[offset]) << 8 | image[offset + 1];
}

// Prints only the low 16 bits, so 0x12345 shows as "0x2345".
std::string Hex4(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
  return text;
}

// Where the image keeps each side's module record: upper first, as the gateway stores it.
constexpr size_t kModuleRecord[2] = {128, 96};

// Creates mailbox and cfg, then copies type.txt and each regular ".dat" file of the data folder's
// mailbox, overwriting files of the same name; a missing type.txt fails before any copy, and other
// failures surface only through ec, which is checked once after the loop.
bool CopySeed(const fs::path& dux, const fs::path& root, std::string* error) {
  std::error_code ec;
  fs::create_directories(root / "mailbox", ec);
  fs::create_directories(root / "cfg", ec);
  if (!fs::is_regular_file(dux / "type.txt")) {
    *error = "no type.txt in " + dux.string() + " (give --dux)";
    return false;
  }
  fs::copy_file(dux / "type.txt", root / "type.txt", fs::copy_options::overwrite_existing, ec);
  for (const auto& entry : fs::directory_iterator(dux / "mailbox", ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".dat")
      fs::copy_file(entry.path(), root / "mailbox" / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
  }
  if (ec) {
    *error = "cannot seed " + root.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

// A kept record needs at least seven fields with hex fieldbus and module types in the first two;
// shorter or unparsable lines are dropped without notice, and only the first three fields are
// stored.
std::vector<TypeRecord> ParseTypeTable(std::string_view text) {
  std::vector<TypeRecord> records;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    // Comment lines, the header and the record-format line are not records.
    if (line.empty() || line[0] == '*' || line.find('=') != std::string::npos) continue;
    std::vector<std::string> fields = SplitFields(line);
    TypeRecord record;
    if (fields.size() < 7 || !ParseHex(fields[0], &record.myFieldbusType) ||
        !ParseHex(fields[1], &record.myModuleType))
      continue;
    record.myName = fields[2];
    records.push_back(record);
  }
  return records;
}

// ReadFile's result is not checked: a missing file leaves bytes empty, which parses as no records.
std::vector<TypeRecord> ReadTypeTable(const fs::path& path) {
  std::vector<uint8_t> bytes;
  ReadFile(path, &bytes);
  return ParseTypeTable(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Every record is scanned, so when several share the exact name the last one wins; no match leaves
// myKnown false and both types 0.
FittedModule Identify(const std::vector<TypeRecord>& types, const std::string& name) {
  FittedModule module;
  module.myName = name;
  for (const TypeRecord& record : types) {
    if (record.myName != name) continue;
    module.myKnown = true;
    module.myFieldbusType = record.myFieldbusType;
    module.myModuleType = record.myModuleType;
  }
  return module;
}

bool IsEthernet(uint32_t fieldbusType) {
  static constexpr uint32_t kTypes[] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x89, 0x94, 0x9D};
  return std::find(std::begin(kTypes), std::end(kTypes), fieldbusType) != std::end(kTypes);
}

// Only the bits above the low byte count: 0x0201 and 0x02FF shift to 2 and pass, 0x0102 shifts to
// 1 and fails.
bool IsMaster(uint32_t moduleType) { return (moduleType >> 8) == 2; }

// With module type 0x0201, fieldbus type 0x00AB and version 0x0210 the candidates are
// "0x020100abSpec-V2.dat" then "0x020100abSpec.dat": the module type in upper-case hex, the
// fieldbus type in lower case. The versioned name is tried first, and a version below 0x0200 asks
// for "-V1".
std::string SpecFileName(const std::vector<std::string>& names, uint32_t moduleType, uint32_t fieldbusType,
                         uint32_t version) {
  char preferred[64];
  char plain[64];
  std::snprintf(preferred, sizeof preferred, "0x%04X%04xSpec-%s.dat", moduleType & 0xFFFF, fieldbusType & 0xFFFF,
                version >= 0x0200 ? "V2" : "V1");
  std::snprintf(plain, sizeof plain, "0x%04X%04xSpec.dat", moduleType & 0xFFFF, fieldbusType & 0xFFFF);
  for (const char* candidate : {preferred, plain}) {
    if (std::find(names.begin(), names.end(), candidate) != names.end()) return candidate;
  }
  return {};
}

// Only the first "DefaultValue=" is changed: its decimal value up to the next CR or LF, or the
// end, is replaced by value + 1, so "DefaultValue=7\r\n" becomes "DefaultValue=8\r\n" and a
// non-numeric value, read as 0, becomes 1. Returns false, text untouched, when the key is absent.
bool ChangeSpecText(std::string* text) {
  const std::string key = "DefaultValue=";
  size_t at = text->find(key);
  if (at == std::string::npos) return false;
  size_t begin = at + key.size();
  size_t end = text->find_first_of("\r\n", begin);
  if (end == std::string::npos) end = text->size();
  unsigned long value = std::strtoul(text->substr(begin, end - begin).c_str(), nullptr, 10);
  text->replace(begin, end - begin, std::to_string(value + 1));
  return true;
}

// Starts from kImageSize zero bytes, so every field not written below stays 0.
std::vector<uint8_t> BuildImage(const GatewayProfile& profile, const FittedModule fitted[2]) {
  std::vector<uint8_t> image(kImageSize, 0);
  for (int side : {kLower, kUpper}) {
    const ModuleProfile& module = profile.myModule[side];
    // The upper side's two sizes go at 0 and 2, the lower side's at 32 and 34; each side's module
    // record holds bootloader, application, module type and fieldbus type at +0..+7 and the serial
    // at +8..+11.
    size_t sizes = side == kUpper ? 0 : 32;
    // Small I/O areas so that a first upload shows something to map.
    Put16(image, sizes + 0, 16);
    Put16(image, sizes + 2, 16);
    size_t at = kModuleRecord[side];
    Put16(image, at + 0, module.myBootloader);
    Put16(image, at + 2, module.myApplication);
    Put16(image, at + 4, fitted[side].myModuleType);
    Put16(image, at + 6, fitted[side].myFieldbusType);
    Put32(image, at + 8, module.mySerial);
  }
  // The gateway's own application, bootloader, serial and product take bytes 162 to 171.
  Put16(image, 162, profile.myApplication);
  Put16(image, 164, profile.myBootloader);
  Put32(image, 166, profile.mySerial);
  Put16(image, 170, profile.myProduct);
  return image;
}

// Checks a missing file first, then the size, and only then the types, so a short file never
// reaches Get16. Each side whose stored module and fieldbus types differ from the fitted ones, or
// whose fitted module is unknown, adds one sentence, upper side first, joined by CR LF.
std::string JudgeImage(const std::vector<uint8_t>* image, const FittedModule fitted[2]) {
  if (image == nullptr) return "No configuration file \\cfg\\config.cfg.";
  if (image->size() != kImageSize)
    return "Configuration file \\cfg\\config.cfg has " + std::to_string(image->size()) + " bytes, expected " +
           std::to_string(kImageSize) + ".";
  std::string report;
  for (int side : {kUpper, kLower}) {
    size_t at = kModuleRecord[side];
    uint32_t moduleType = Get16(*image, at + 4);
    uint32_t fieldbusType = Get16(*image, at + 6);
    const FittedModule& module = fitted[side];
    if (module.myKnown && moduleType == module.myModuleType && fieldbusType == module.myFieldbusType) continue;
    if (!report.empty()) report += "\r\n";
    report += std::string(side == kUpper ? "Upper" : "Lower") + " network: configured module type " +
              Hex4(moduleType) + ", fieldbus type " + Hex4(fieldbusType) + ", fitted module " + module.myName;
    report += module.myKnown ? " (" + Hex4(module.myModuleType) + ", " + Hex4(module.myFieldbusType) + ")."
                             : " (unknown type).";
  }
  return report;
}

// Writes files 1 to count, overwriting existing ones; the seven-digit zero padding makes name
// order equal number order. Odd numbers name the upper network, and i % 40 dots vary the length,
// so message 41 gets one dot. A count of 0 or less writes nothing.
bool AddMailboxFiles(const FileSystem& files, int count, std::string* error) {
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%07d.msg", i);
    std::string text = "Message " + std::to_string(i) + " from the " + (i % 2 != 0 ? "upper" : "lower") +
                       " network: " + std::string(size_t(i % 40), '.') + "\r\n";
    if (!WriteFile(files.Root() / "mailbox" / name, std::vector<uint8_t>(text.begin(), text.end()))) {
      *error = "cannot write " + (files.Root() / "mailbox" / name).string();
      return false;
    }
  }
  return true;
}

// Returns false only when the file cannot be opened, leaving bytes as it was; otherwise bytes is
// replaced by the whole content.
bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A file that cannot be created leaves the stream failed, so the write does nothing and false is
// returned; an existing file is truncated first.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// An empty root asks for a fresh "gatewaysim-XXXXXX" folder under the temporary directory, which
// the destructor removes. Seeding runs before the folder check so that a missing root is created
// by CopySeed. cfg is created again because a non-empty root skips seeding.
bool FileSystem::Open(const std::string& root, const std::string& dux, std::string* error) {
  std::error_code ec;
  if (root.empty()) {
    std::string pattern = (fs::temp_directory_path(ec) / "gatewaysim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      *error = "cannot create a temporary root folder";
      return false;
    }
    myRoot = pattern;
    myTemporary = true;
  } else {
    myRoot = fs::absolute(root, ec);
  }
  bool empty = !fs::exists(myRoot, ec) || fs::is_empty(myRoot, ec);
  if (empty && !CopySeed(dux, myRoot, error)) return false;
  mySeeded = empty;
  if (!fs::is_directory(myRoot, ec)) {
    *error = myRoot.string() + " is not a folder";
    return false;
  }
  fs::create_directories(myRoot / "cfg", ec);
  return true;
}

// Only a folder made by mkdtemp is removed, with all its contents; a root given by the caller
// stays.
FileSystem::~FileSystem() {
  std::error_code ec;
  if (myTemporary) fs::remove_all(myRoot, ec);
}

// Slashes and backslashes both separate, empty and "." parts are ignored, and ".." drops one part;
// rising above the root gives nullopt. From cwd "\mailbox", "..\cfg" resolves to "\cfg", while
// "..\.." fails.
std::optional<std::string> FileSystem::Resolve(const std::string& cwd, const std::string& argument) {
  std::vector<std::string> parts;
  auto take = [&](const std::string& path) {
    std::string part;
    // The pass at i == size acts as a final separator so that the last part is handled too.
    for (size_t i = 0; i <= path.size(); ++i) {
      if (i < path.size() && path[i] != '\\' && path[i] != '/') {
        part += path[i];
        continue;
      }
      if (part == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    }
    return true;
  };
  // An argument starting with a separator ignores cwd; an empty argument resolves to cwd itself.
  bool absolute = !argument.empty() && (argument[0] == '\\' || argument[0] == '/');
  if (!absolute && !take(cwd)) return std::nullopt;
  if (!take(argument)) return std::nullopt;
  std::string path;
  for (const std::string& part : parts) path += "\\" + part;
  // No parts left means the root, written "\".
  return path.empty() ? std::string("\\") : path;
}

// Splits only on '\', the separator Resolve produces, and skips empty parts, so "\" and "" both
// map to the root itself.
fs::path FileSystem::HostPath(const std::string& gatewayPath) const {
  fs::path path = myRoot;
  std::string part;
  for (size_t i = 0; i <= gatewayPath.size(); ++i) {
    if (i < gatewayPath.size() && gatewayPath[i] != '\\') {
      part += gatewayPath[i];
    } else {
      if (!part.empty()) path /= part;
      part.clear();
    }
  }
  return path;
}

bool FileSystem::IsFolder(const std::string& gatewayPath) const {
  std::error_code ec;
  return fs::is_directory(HostPath(gatewayPath), ec);
}

// Sorting the (isFile, name) pairs puts folders first, since false orders before true, then orders
// by byte value of the name; an unreadable folder lists nothing and returns only the closing CR
// LF.
std::string FileSystem::Listing(const std::string& gatewayFolder) const {
  std::vector<std::pair<bool, std::string>> entries;  // folders first, then files, by name
  std::error_code ec;
  fs::path folder = HostPath(gatewayFolder);
  for (const auto& entry : fs::directory_iterator(folder, ec))
    entries.emplace_back(!entry.is_directory(), entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const auto& [isFile, name] : entries) {
    char size[32];
    if (isFile) std::snprintf(size, sizeof size, " %10llu ", (unsigned long long)fs::file_size(folder / name, ec));
    else std::snprintf(size, sizeof size, " %10s ", "<DIR>");
    text += size + name + "\r\n";
  }
  return text + "\r\n";
}

// Splits at the last separator: "..\mailbox\*.dat" resolves "..\mailbox\" from cwd and matches
// "*.dat" with fnmatch, while a pattern without a separator searches cwd. A folder above the root,
// or a pattern ending in a separator, gives no files. Only regular files are returned, as host
// paths.
std::vector<fs::path> FileSystem::Match(const std::string& cwd, const std::string& pattern) const {
  std::vector<fs::path> files;
  size_t slash = pattern.find_last_of("\\/");
  std::string folderPart = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  std::string namePart = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::optional<std::string> folder = Resolve(cwd, folderPart.empty() ? std::string(".") : folderPart);
  if (!folder || namePart.empty()) return files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(HostPath(*folder), ec)) {
    if (entry.is_regular_file() && fnmatch(namePart.c_str(), entry.path().filename().c_str(), 0) == 0)
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace gatewaysim
