/*
 * Compares two configurations for the diff command. Each operand is read from a project file, a
 * configuration image or the gateway into a DuxConfig, and DiffProjects then lists the settings
 * that differ. CliDiffOperands turns the file names and --gateway positions into two ordered
 * operands. CliDiff reads the files before calling upload, so a bad file stops the run before the
 * gateway is asked. Failures go to err with a brovexcli prefix and become exit codes.
 */
#include "cli_diff.h"

#include <cstdio>

#include "application.h"
#include "cli.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "framework/error_text.h"
#include "framework/folders.h"
#include "gateway/model/config_image.h"
#include "gateway/model/data_folder.h"
#include "gateway/pages/project_diff.h"

namespace {


std::string JsonString(const std::u16string& text) {
  std::string out = "\"";
  for (char c : CliUtf8(text)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(u));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

class DiffRun {
 public:
  DiffRun(Application& app, std::string* err) : myApp(app), myErr(err) {}

  // Appends one brovexcli-prefixed line to err and passes the code through, so callers can return
  // it directly.
  int Fail(int code, const std::string& message) {
    *myErr += "brovexcli: " + message + "\n";
    return code;
  }
  // The message is followed by a colon and the text that PLT_ErrorText(0, nullptr) returns.
  int FailWithLastError(int code, const std::string& what) {
    return Fail(code, what + ": " + CliUtf8(PLT_ErrorText(0, nullptr)));
  }

  // A project file is never as short as an image, so the size tells them apart
  // whatever the file is called (backups, config.cfg fetched by hand).
  int ReadFile(const std::u16string& path, DuxConfig* into) {
    FND_Stream in;
    if (!in.OpenFile(path.c_str(), kFND_StreamRead)) return FailWithLastError(kCliFile, "cannot read " + CliUtf8(path));
    // A file exactly kConfigImageSize long is decoded as an image with the tool's data folder,
    // which must exist first.
    if (in.Size() == kConfigImageSize) {
      char dux[kPLT_PathSize] = {};
      if (!DuxDataFolder(dux, sizeof dux) || !DataFolderPresent(dux))
        return FailWithLastError(kCliStartup, "the data folder is missing; install the tool again");
      if (!ImportConfigImage(in.Data(), in.Size(), into, dux))
        return FailWithLastError(kCliFile, CliUtf8(path) + " is not a usable configuration image");
      return kCliOk;
    }
    // Any other size is opened as a project by the application and copied into the operand.
    if (!myApp.OpenFile(path.c_str())) return FailWithLastError(kCliFile, "cannot open " + CliUtf8(path));
    if (!into->CopyFrom(myApp.Project())) return FailWithLastError(kCliFile, "cannot hold " + CliUtf8(path));
    return kCliOk;
  }

 private:
  Application& myApp;
  std::string* myErr;
};

}  // namespace

// Example: files {a.prj} and gateways {0} means no file stood before --gateway, so operand 0 is
// the gateway and operand 1 is a.prj; gateways {1} flips them. More than one --gateway, or a total
// other than two, fails with problem set.
bool CliDiffOperands(const std::vector<std::u16string>& files, const std::vector<size_t>& gateways,
                     CliDiffOperand (&operands)[2], std::string* problem) {
  if (gateways.size() > 1) {
    *problem = "--gateway stands for one of the two operands only";
    return false;
  }
  if (files.size() + gateways.size() != 2) {
    *problem = "two operands expected: A B, each a project file or a configuration image, one of them may be --gateway";
    return false;
  }
  size_t file = 0;
  for (size_t i = 0; i < 2; ++i) {
    const bool gateway = !gateways.empty() && gateways[0] == i;
    // file advances only for file operands, so the files keep their command-line order.
    operands[i] = gateway ? CliDiffOperand{u"", true} : CliDiffOperand{files[file++], false};
  }
  return true;
}

int CliDiff(const CliDiffOperand (&operands)[2], bool json, Application& app,
            const std::function<int(DuxConfig* into)>& upload, std::string* out, std::string* err) {
  DiffRun run(app, err);
  DuxConfig configs[2];
  // A file that cannot be read ends the command before the gateway is asked.
  for (int i : {0, 1})
    if (int code = operands[i].myGateway ? kCliOk : run.ReadFile(operands[i].myPath, &configs[i]); code != kCliOk)
      return code;
  // The gateway is uploaded only once both files were read; upload writes its own message, so its
  // code is returned as it is.
  for (int i : {0, 1})
    if (int code = operands[i].myGateway ? upload(&configs[i]) : kCliOk; code != kCliOk) return code;

  std::vector<ProjectDifference> differences;
  if (!DiffProjects(configs[0], configs[1], &differences))
    return run.FailWithLastError(kCliFile, "cannot compare the configurations");
  if (json) {
    *out += "[";
    // An array of objects with field, old and new; a side missing from one configuration is null
    // rather than an empty string.
    for (size_t i = 0; i < differences.size(); ++i) {
      const ProjectDifference& d = differences[i];
      *out += std::string(i ? "," : "") + "\n  {\"field\": " + JsonString(DifferenceField(d)) +
              ", \"old\": " + (d.myInOld ? JsonString(d.myOld) : "null") +
              ", \"new\": " + (d.myInNew ? JsonString(d.myNew) : "null") + "}";
    }
    *out += differences.empty() ? "]\n" : "\n]\n";
  } else {
    for (const ProjectDifference& d : differences)
      *out += CliUtf8(DifferenceField(d)) + ": " + CliUtf8(d.myOld) + " -> " + CliUtf8(d.myNew) + "\n";
  }
  // Even one difference gives kCliDifferent, so a script can test equality by the exit code alone.
  return differences.empty() ? kCliOk : kCliDifferent;
}
