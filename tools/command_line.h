// The command line of cwnmr: which command and program, the texts of the
// program's edits and check boxes, and where the results go. Parsing does
// nothing else: no file is touched and nothing is computed.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/run_io.h"

namespace cwnmr {

struct UsageError {
  std::string message;
};

// The window's controls as cwnmr sets them: designed defaults, then a
// parameter file, then the command line.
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
  std::string overlayPath;  // a measured spectrum laid over the plot and the page
};

enum class Command {
  Run,      // cwnmr PROGRAM ...
  Scan,     // cwnmr scan PROGRAM KEY=FROM:TO:COUNT[:log] ...
  Fit,      // cwnmr fit PROGRAM MEASURED ...
  Convert,  // cwnmr convert IN OUT
};

// KEY=FROM:TO:COUNT[:log]: COUNT values from FROM to TO, both included.
struct ScanRange {
  std::string key;
  std::string edit;       // the edit the values go into
  std::string from, to;   // texts, converted as the edit converts them
  int count = 0;
  bool logarithmic = false;
};

struct FitOptions {
  std::string measuredPath;
  std::vector<std::string> vary;  // keys, as given
  bool baseline = false;
  std::optional<std::pair<double, double>> range;
};

// What the command line of every program holds alike: the command, the
// files in and out, the pictures, the scan and the fit.
struct CommonOptions {
  Command command = Command::Run;
  std::string paramsPath;      // --params: applied before the command line
  std::string saveParamsPath;  // --save-params
  std::string csvPath;
  std::string jcampPath;
  std::optional<int> column;  // --column: the Y column of a measured CSV file
  int threads = 0;            // --threads: 0 means every core
  PictureOptions pictures;
  std::optional<ScanRange> scan;
  FitOptions fit;
};

struct CommandLine : CommonOptions {
  std::string program;  // "duolex" or "trilex"
  CommandLineInputs inputs;
  // What the command line itself sets, applied again over a parameter file.
  std::vector<std::pair<std::string, std::string>> givenEdits;  // edit, text
  std::optional<std::vector<std::string>> givenObservation;     // box controls of --observe
  std::string dumpDirectory;
  std::string inPath, outPath;  // convert
};

// The arguments after the program's own name. Raises UsageError for anything
// it does not take.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

}  // namespace cwnmr
