// The command line of cwnmr: which program, the texts of its edits and check
// boxes, and where the results go. Parsing does nothing else: no file is
// touched and nothing is computed.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "engine/run_io.h"

namespace cwnmr {

struct UsageError {
  std::string message;
};

// The window's controls as cwnmr sets them: designed defaults, then the
// command line.
class CommandLineInputs : public engine::RunInputs {
 public:
  std::map<std::string, std::string, std::less<>> edits;
  std::map<std::string, bool, std::less<>> boxes;

  std::string EditText(std::string_view edit) const override;
  bool IsChecked(std::string_view box) const override;
};

// The picture outputs and what they are drawn with.
struct PictureOptions {
  std::string plotPath;
  int width = 1200, height = 800;
  bool sizeGiven = false;
  std::string reportPath;
  std::string pageSize = "A4";
  bool pageSizeGiven = false;
  bool normalise = false;
};

struct CommandLine {
  std::string program;  // "duolex" or "trilex"
  CommandLineInputs inputs;
  std::string csvPath;
  std::string dumpDirectory;
  PictureOptions pictures;
};

// The arguments after the program's own name, the first naming the program.
// Raises UsageError for anything it does not take.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

}  // namespace cwnmr
