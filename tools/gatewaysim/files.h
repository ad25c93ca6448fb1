#pragma once
// The gateway's own file system (a host folder: type.txt, mailbox\, cfg\config.cfg),
// its table of module types and the few fields of the configuration image it judges.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace gatewaysim {

struct TypeRecord {
  uint32_t myFieldbusType = 0;
  uint32_t myModuleType = 0;
  std::string myName;
};

// The records of a "type.txt" text: lines of seven ';'-ended fields, types in hex.
std::vector<TypeRecord> ParseTypeTable(std::string_view text);
std::vector<TypeRecord> ReadTypeTable(const std::filesystem::path& path);

struct FittedModule {
  std::string myName;
  bool myKnown = false;  // named in type.txt
  uint32_t myFieldbusType = 0;
  uint32_t myModuleType = 0;
};

FittedModule Identify(const std::vector<TypeRecord>& types, const std::string& name);
bool IsEthernet(uint32_t fieldbusType);
bool IsMaster(uint32_t moduleType);

// The spec file a module of these types and version uses, among the names given; empty if none.
std::string SpecFileName(const std::vector<std::string>& names, uint32_t moduleType, uint32_t fieldbusType,
                         uint32_t version);
// Alters a spec file's first default value, so that it no longer equals the shipped one.
bool ChangeSpecText(std::string* text);

inline constexpr size_t kImageSize = 288;
// A configuration that fits the profile's modules, for a freshly seeded gateway.
std::vector<uint8_t> BuildImage(const GatewayProfile& profile, const FittedModule fitted[2]);
// The start-up verdict on \cfg\config.cfg (null: no file): empty when it fits, else the error text.
std::string JudgeImage(const std::vector<uint8_t>* image, const FittedModule fitted[2]);

class FileSystem {
 public:
  // Seeds a missing or empty root from the data folder; no root: a temporary one.
  bool Open(const std::string& root, const std::string& dux, std::string* error);
  FileSystem() = default;
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  const std::filesystem::path& Root() const { return myRoot; }
  // True when Open filled an empty root, which then still lacks its configuration.
  bool Seeded() const { return mySeeded; }

  // Gateway paths are absolute, '\'-separated ("\", "\mailbox"); nullopt leaves the root.
  static std::optional<std::string> Resolve(const std::string& cwd, const std::string& argument);
  std::filesystem::path HostPath(const std::string& gatewayPath) const;
  bool IsFolder(const std::string& gatewayPath) const;
  // The tool finds an entry by its leading space and the end by CR LF CR LF: so each
  // line is a space, the size right-aligned, a space and the name, and a blank line ends it.
  std::string Listing(const std::string& gatewayFolder) const;
  // Files of the folder matching a name or a '*'/'?' pattern, sorted by name.
  std::vector<std::filesystem::path> Match(const std::string& cwd, const std::string& pattern) const;

 private:
  std::filesystem::path myRoot;
  bool myTemporary = false;
  bool mySeeded = false;
};

// count message files ("0000001.msg", ...) in \mailbox; they list before the spec files.
bool AddMailboxFiles(const FileSystem& files, int count, std::string* error);

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>* bytes);
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace gatewaysim
