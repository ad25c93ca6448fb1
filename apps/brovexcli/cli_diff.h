#pragma once
// `brovexcli diff`: two configurations compared setting by setting, each a
// project file, a configuration image or the connected gateway, listed with the
// configuration pages' labels as text or JSON.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Application;
class DuxConfig;

struct CliDiffOperand {
  std::u16string myPath;  // empty for the gateway
  bool myGateway = false;
};

// The two operands in command-line order from the file names and, for each
// --gateway, how many file names stood before it. False with the problem.
bool CliDiffOperands(const std::vector<std::u16string>& files, const std::vector<size_t>& gateways,
                     CliDiffOperand (&operands)[2], std::string* problem);

// Reads both operands, the files first (a project through app, a file of an
// image's size as an image with the tool's data folder) and then the gateway
// through upload (which reports its own failure), and prints the differences.
// Returns the exit code: 0 equal, kCliDifferent, or why an operand was not read.
int CliDiff(const CliDiffOperand (&operands)[2], bool json, Application& app,
            const std::function<int(DuxConfig* into)>& upload, std::string* out, std::string* err);
