// The command line of cwnmr: which command and program, the texts given for
// the program's keys, the observation, and where the results go. Parsing
// does nothing else: no file is touched and nothing is computed. Every
// program is parsed alike: the keys it takes, their checks and its help text
// follow from its model's description.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/conversions.h"
#include "engine/model.h"

namespace programs {
struct Program;
}

namespace cwnmr {

struct UsageError {
  std::string message;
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
  double from = 0, to = 0;
  int count = 0;
  bool logarithmic = false;
};

// --axis: how the pictures' frequency axis and the X column of the files
// read. ppm needs the spectrometer frequency (SF, or a measured file's) and
// runs right to left on a picture, as NMR spectra are drawn, or left to right
// with ppm-ltr.
enum class Axis { Hz, Ppm, PpmLeftToRight };

struct FitOptions {
  std::string measuredPath;
  std::vector<std::string> vary;  // keys, as given; the fit checks them
  bool baseline = false;
  // --range, each time given (the fit takes their union), in Hz or ppm,
  // settled against the measured spectrum.
  std::vector<engine::FrequencyRangeText> ranges;
  bool local = false;       // --local
  double maxSeconds = 0;    // --max-time (0: none)
  int maxEvaluations = 0;   // --max-evaluations (0: none)
  // A temperature series instead of one measured spectrum: --series LIST
  // (FILE TEMPERATURE_K lines), fitted with the rate key of --eyring through
  // DH and DS, whose start values DH=VALUE and DS=VALUE give (texts as
  // given; none: the defaults). --plot-spectra draws the spectra with their
  // fits, stacked.
  std::string seriesPath;
  std::string eyringKey;
  std::optional<std::string> enthalpyText, entropyText;
  std::string spectraPlotPath;
  bool Series() const { return !seriesPath.empty(); }
};

struct CommandLine {
  Command command = Command::Run;
  const programs::Program* program = nullptr;  // none for convert
  bool help = false;                           // cwnmr PROGRAM --help
  // KEY=VALUE as given, in order: keys of the model or plot options. They
  // go over the model's defaults and a parameter file.
  std::vector<std::pair<std::string, std::string>> givenTexts;
  std::optional<engine::Observation> observation;  // --observe or --observe-spin
  bool exact = false;                              // --exact
  std::string paramsPath;                          // --params: applied before the command line
  std::string saveParamsPath;                      // --save-params
  std::string csvPath;
  std::string jcampPath;
  std::string peaksPath;  // --peaks: the peak list of the run, of each run of a scan, of the fitted spectrum
  std::string dumpDirectory;
  std::optional<int> column;  // --column: the Y column of a measured CSV file
  Axis axis = Axis::Hz;       // --axis
  int threads = 0;            // --threads: 0 means every core
  PictureOptions pictures;
  std::optional<ScanRange> scan;
  FitOptions fit;
  std::string inPath, outPath;  // convert
};

// The program of a name ("duolex"); raises UsageError for a name that is none.
using ProgramFinder = std::function<const programs::Program&(std::string_view name)>;

// The names a ProgramFinder knows, for messages and help: "duolex, trilex or polylex".
inline constexpr std::string_view kProgramNames = "duolex, trilex or polylex";

// The arguments after "cwnmr". Raises UsageError for anything it does not
// take: an unknown option or key, a key of a spin or pair that no structure
// of the model has, an observation the model cannot make, an option given
// twice or without the output it acts on.
CommandLine ParseCommandLine(std::span<const std::string_view> args, const ProgramFinder& find);

// The texts of --help: cwnmr's own, the usage lines that follow a usage
// error, and a program's, with every key, its unit, meaning and default.
std::string GeneralHelp();
std::string Usage();
std::string ProgramHelp(const programs::Program& program);

}  // namespace cwnmr
