/*
 * Turns the words after the executable into a CommandLine. ParseCommandLine sends a leading
 * "convert" to its own small parser; otherwise it takes an optional "scan" or "fit" word, looks up
 * the program through the ProgramFinder, and stops early at --help or -h. ParseOptions then reads
 * the positional first argument (a scan range or a fit's measured spectrum) and hands each later
 * argument to ParseOption, which fills the CommandLine. After the loop it checks options that only
 * make sense together, so they may come in any order. Every refusal is a UsageError whose message
 * names the accepted form.
 */
#include "tools/command_line.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "formats/parameter_file.h"
#include "programs/program.h"
#include "tools/command_line_help.h"
#include "tools/command_line_parts.h"

namespace cwnmr {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  // Each character goes through unsigned char, because toupper on a negative char value is
  // undefined.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// A key of the model that the unknown one was likely meant to be: the same
// letters in another case ("va") or another order ("J21", "JBA").
std::optional<std::string> NearKey(const engine::Model& model, std::string_view key) {
  // Both texts are compared with their letters sorted, so order does not matter. For example,
  // "JBA" becomes "ABJ" and matches a key whose sorted letters are also "ABJ". The first match in
  // the model's parameter order is returned.
  std::string sorted = Upper(key);
  std::sort(sorted.begin(), sorted.end());
  for (const engine::Parameter& parameter : model.Parameters()) {
    std::string candidate = parameter.key;
    std::sort(candidate.begin(), candidate.end());
    if (candidate == sorted) return parameter.key;
  }
  return std::nullopt;
}

// Never returns. The key list includes plot options because ParseOption accepts those keys too.
[[noreturn]] void UnknownKey(const engine::Model& model, std::string_view key) {
  std::string message = "unknown key \"" + std::string(key) + "\"";
  if (const auto near = NearKey(model, key)) message += " (did you mean " + *near + "?)";
  throw UsageError{message + "; valid keys:" + KeyList(model, /*plotOptions=*/true)};
}

// "1200x800": two whole numbers of pixels, each 1 to 10000.
void ParseSize(std::string_view text, PictureOptions& options) {
  // The text is split at the first 'x', so "1200x800" gives width 1200 and height 800. sizeGiven
  // is set only once both numbers parse; the check after the option loop uses it to refuse --size
  // without --plot.
  const auto x = text.find('x');
  if (x == std::string_view::npos || !WholeNumber(text.substr(0, x), options.width, 1, 10000) ||
      !WholeNumber(text.substr(x + 1), options.height, 1, 10000)) {
    throw UsageError{"--size needs WIDTHxHEIGHT in pixels, each 1 to 10000, e.g. 1200x800; not \"" +
                     std::string(text) + "\""};
  }
  options.sizeGiven = true;
}

// KEY=FROM:TO:COUNT[:log] over a parameter of the model, any of its keys.
ScanRange ParseScanRange(std::string_view arg, const engine::Model& model) {
  // The key ends at the first '='. A parameter with the Axis role cannot be scanned, just like a
  // key that is unknown.
  const auto eq = arg.find('=');
  if (eq == std::string_view::npos) {
    throw UsageError{"a scan needs KEY=FROM:TO:COUNT[:log], not \"" + std::string(arg) + "\""};
  }
  ScanRange range;
  range.key = arg.substr(0, eq);
  if (const engine::Parameter* parameter = model.Find(range.key);
      parameter == nullptr || parameter->role == engine::Role::Axis) {
    throw UsageError{"unknown scan key \"" + range.key +
                     "\"; a scan runs over a parameter:" + KeyList(model, /*plotOptions=*/false)};
  }
  const auto parts = Split(arg.substr(eq + 1), ':');
  // Three or four parts are allowed, and a fourth must be exactly "log", as in "RT=0.01:1:5:log".
  if (parts.size() < 3 || parts.size() > 4 || (parts.size() == 4 && parts[3] != "log")) {
    throw UsageError{"a scan needs KEY=FROM:TO:COUNT[:log], not \"" + std::string(arg) + "\""};
  }
  range.from = Number(parts[0], range.key + " FROM");
  range.to = Number(parts[1], range.key + " TO");
  if (!WholeNumber(parts[2], range.count, 2, 1000)) {
    throw UsageError{"the COUNT of a scan is a whole number from 2 to 1000, not \"" + std::string(parts[2]) + "\""};
  }
  range.logarithmic = parts.size() == 4;
  // Written as a negation, so a NaN end fails this test as well as zero or a negative end.
  if (range.logarithmic && !(range.from > 0 && range.to > 0)) {
    throw UsageError{"a logarithmic scan needs FROM and TO above zero: \"" + std::string(arg) + "\""};
  }
  return range;
}

// --range LO:HI, each end in Hz (a bare number, or with Hz) or ppm; the
// ends may stand in either order, as a ppm axis runs right to left. Its Hz
// limits wait for the spectrum and its spectrometer frequency.
engine::FrequencyRangeText ParseRange(std::string_view text) {
  engine::FrequencyRangeText range;
  try {
    range = engine::ParseFrequencyRange(text);
  } catch (const engine::ConversionError& error) {
    throw UsageError{std::string("--range: ") + error.what()};
  }
  // Equal ends are refused only when they share a unit. "1:1ppm" passes here, because its Hz
  // values are not known until the spectrometer frequency is.
  if (range.low.unit == range.high.unit && range.low.value == range.high.value) {
    throw UsageError{"--range needs two different ends: \"" + std::string(text) + "\""};
  }
  return range;
}

// --axis hz|ppm|ppm-ltr.
Axis ParseAxis(std::string_view text) {
  if (text == "hz") return Axis::Hz;
  if (text == "ppm") return Axis::Ppm;
  if (text == "ppm-ltr") return Axis::PpmLeftToRight;
  throw UsageError{"--axis needs hz, ppm (running right to left) or ppm-ltr (left to right), not \"" +
                   std::string(text) + "\""};
}

// --observe LIST: default, none, density-matrix elements by name, or SPINk
// where the model observes one spin; every name one that the model has for
// some structure (whether this run's structure has it is the run's check).
engine::Observation ParseObserve(std::string_view text, const programs::Program& program) {
  engine::Observation observation;
  try {
    observation = engine::ParseObservation(text);
  } catch (const engine::InputError& error) {
    throw UsageError{std::string("--observe: ") + error.what()};
  }
  // The names come from the model's schema across all its structures. A spin observation is
  // checked through its text form against the same list.
  const std::vector<std::string> names = formats::SchemaOf(program.model()).observationNames;
  std::vector<std::string> given = observation.elements;
  if (observation.kind == engine::Observation::Kind::Spin) given = {engine::ObservationText(observation)};
  for (const std::string& name : given) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      throw UsageError{"unknown element \"" + name + "\" in --observe; the names of " + std::string(program.name) +
                       " are " + NameSummary(names) + " (cwnmr " + std::string(program.name) + " --help)"};
    }
  }
  return observation;
}

// --observe-spin X: the transverse magnetisation of spin X.
engine::Observation ParseObserveSpin(std::string_view text, const programs::Program& program) {
  const engine::Model& model = program.model();
  if (!model.ObservesOneSpin()) {
    throw UsageError{"--observe-spin: " + std::string(program.name) +
                     " observes density-matrix elements, not one spin's magnetisation (--observe LIST)"};
  }
  const engine::Parameter* structure = StructureOf(model);
  // The highest spin number is the structure parameter's upper limit, or 1 when the model has no
  // structure parameter.
  const int most = structure != nullptr ? static_cast<int>(structure->upper) : 1;
  engine::Observation observation;
  observation.kind = engine::Observation::Kind::Spin;
  if (!WholeNumber(text, observation.spin, 1, most)) {
    throw UsageError{"--observe-spin needs the number of a spin, 1 to " + std::to_string(most) + ", not \"" +
                     std::string(text) + "\""};
  }
  return observation;
}

// An option of the command, with `value` taking its value; false for an
// argument that is none of them.
bool ParseOption(std::string_view arg, const std::function<std::string_view()>& value, CommandLine& line) {
  // The order of the branches matters. An option restricted to other commands fails its condition
  // and drops through to the KEY=VALUE branches, which need no leading '-'. It then ends at the
  // final false, so "--jcamp" in a fit becomes an unexpected argument. --dump is refused for a
  // model without a log whatever the command.
  const programs::Program& program = *line.program;
  const engine::Model& model = program.model();
  auto& pictures = line.pictures;
  if (arg == "--csv") {
    line.csvPath = value();
  } else if (arg == "--jcamp" && line.command != Command::Fit) {
    line.jcampPath = value();
  } else if (arg == "--peaks") {
    line.peaksPath = value();
  } else if (arg == "--params") {
    line.paramsPath = value();
  } else if (arg == "--save-params" && line.command != Command::Scan) {
    line.saveParamsPath = value();
  } else if (arg == "--dump" && !model.WritesLog()) {
    throw UsageError{"--dump is not available for " + std::string(program.name) +
                     ": its run log would hold a matrix of up to a million cells; --csv and --save-params write "
                     "the spectrum and the parameters"};
  } else if (arg == "--dump" && line.command == Command::Run) {
    line.dumpDirectory = value();
  } else if (arg == "--observe" || arg == "--observe-spin") {
    // The name-based duplicate check in ParseOptions would allow one --observe plus one
    // --observe-spin, so this test refuses the pair. It runs before value() consumes the next
    // word.
    if (line.observation) throw UsageError{"give one observation: --observe or --observe-spin, once"};
    line.observation = arg == "--observe" ? ParseObserve(value(), program) : ParseObserveSpin(value(), program);
  } else if (arg == "--exact" && line.command != Command::Fit) {
    line.exact = true;
  } else if (arg == "--threads") {
    const std::string_view text = value();
    if (!WholeNumber(text, line.threads, 1, 1024)) {
      throw UsageError{"--threads needs a whole number from 1 to 1024, not \"" + std::string(text) + "\""};
    }
  } else if (arg == "--axis") {
    line.axis = ParseAxis(value());
  } else if (arg == "--plot") {
    pictures.plotPath = value();
    if (!EndsWith(pictures.plotPath, {".png", ".svg", ".pdf"})) {
      throw UsageError{"--plot FILE must end in .png, .svg or .pdf: \"" + pictures.plotPath + "\""};
    }
  } else if (arg == "--size") {
    ParseSize(value(), pictures);
  } else if (arg == "--report" && line.command == Command::Run) {
    pictures.reportPath = value();
    if (!EndsWith(pictures.reportPath, {".pdf"})) {
      throw UsageError{"--report FILE must end in .pdf: \"" + pictures.reportPath + "\""};
    }
  } else if (arg == "--page-size" && line.command == Command::Run) {
    pictures.pageSize = value();
    pictures.pageSizeGiven = true;
  } else if (arg == "--normalise" && line.command != Command::Fit) {
    pictures.normalise = true;
  } else if (arg == "--overlay" && line.command == Command::Run) {
    pictures.overlayPath = value();
  } else if (arg == "--column" && line.command != Command::Scan) {
    int column = 0;
    const std::string_view text = value();
    if (!WholeNumber(text, column, 2, 1000)) {
      throw UsageError{"--column needs the number of a Y column, 2 or more, not \"" + std::string(text) + "\""};
    }
    line.column = column;
  } else if (arg == "--vary" && line.command == Command::Fit) {
    // Each --vary appends its comma-separated keys, so several --vary options add up.
    for (std::string_view key : Split(value(), ',')) line.fit.vary.emplace_back(key);
  } else if (arg == "--baseline" && line.command == Command::Fit) {
    line.fit.baseline = true;
  } else if (arg == "--range" && line.command == Command::Fit) {
    line.fit.ranges.push_back(ParseRange(value()));
  } else if (arg == "--local" && line.command == Command::Fit) {
    line.fit.local = true;
  } else if (arg == "--max-time" && line.command == Command::Fit) {
    const std::string_view text = value();
    line.fit.maxSeconds = Number(text, "--max-time");
    // Written as a negation, so zero, negative and NaN times are all refused.
    if (!(line.fit.maxSeconds > 0)) {
      throw UsageError{"--max-time needs a time in seconds above 0, not \"" + std::string(text) + "\""};
    }
  } else if (arg == "--max-evaluations" && line.command == Command::Fit) {
    const std::string_view text = value();
    if (!WholeNumber(text, line.fit.maxEvaluations, 1, 1000000000)) {
      throw UsageError{"--max-evaluations needs a whole number of spectra from 1 to 1000000000, not \"" +
                       std::string(text) + "\""};
    }
  } else if (arg == "--series" && line.command == Command::Fit) {
    line.fit.seriesPath = value();
  } else if (arg == "--eyring" && line.command == Command::Fit) {
    line.fit.eyringKey = value();
  } else if (arg == "--plot-spectra" && line.command == Command::Fit) {
    line.fit.spectraPlotPath = value();
    if (!EndsWith(line.fit.spectraPlotPath, {".png", ".svg", ".pdf"})) {
      throw UsageError{"--plot-spectra FILE must end in .png, .svg or .pdf: \"" + line.fit.spectraPlotPath + "\""};
    }
  } else if (const auto eq = arg.find('='); eq != std::string_view::npos && !arg.starts_with("-") &&
                                            line.command == Command::Fit && model.Find(std::string(arg.substr(0, eq))) == nullptr &&
                                            (arg.substr(0, eq) == "DH" || arg.substr(0, eq) == "DS")) {
    // The start of an activation parameter: no key of the model.
    auto& text = arg.substr(0, eq) == "DH" ? line.fit.enthalpyText : line.fit.entropyText;
    // This branch is taken only in a fit whose model has no DH or DS key, so a second DH or DS
    // lands here and is refused.
    if (text) throw UsageError{std::string(arg.substr(0, eq)) + " is given twice; give each key once"};
    text = std::string(arg.substr(eq + 1));
  } else if (const auto eq = arg.find('='); eq != std::string_view::npos && !arg.starts_with("-")) {
    const std::string key(arg.substr(0, eq));
    // The key must belong to the model or be a plot option; otherwise UnknownKey throws and may
    // suggest a near key.
    if (model.Find(key) == nullptr && FindPlotOption(key) == nullptr) UnknownKey(model, key);
    // line.scan is already set, because the scan range is parsed before any option.
    if (line.scan && key == line.scan->key) {
      throw UsageError{"the scan sets " + key + " itself; it cannot be given as well"};
    }
    // Pairs are kept in the order given. A repeated KEY=VALUE is not refused here.
    line.givenTexts.emplace_back(key, std::string(arg.substr(eq + 1)));
  } else {
    // The caller turns false into an "unexpected argument" error.
    return false;
  }
  return true;
}

// The arguments after the program's name: a scan's KEY=FROM:TO:COUNT[:log]
// or a fit's measured spectrum first, then the options in any order. An
// option given twice would drop one of its values without a word: it is
// refused, but for --vary, whose keys add up, and --range, whose windows do.
void ParseOptions(std::span<const std::string_view> args, CommandLine& line) {
  std::size_t i = 0;
  if (line.command == Command::Scan) {
    if (args.empty()) throw UsageError{"a scan needs KEY=FROM:TO:COUNT[:log] after the program"};
    line.scan = ParseScanRange(args[i++], line.program->model());
  }
  // A fit's measured spectrum, unless the fit is of a series.
  const bool series = std::find(args.begin(), args.end(), "--series") != args.end();
  if (line.command == Command::Fit && !series) {
    if (args.empty() || args[0].starts_with("-")) {
      throw UsageError{"a fit needs the measured spectrum after the program"};
    }
    if (args[0].empty()) throw UsageError{"a fit needs the measured spectrum after the program, not an empty name"};
    line.fit.measuredPath = args[i++];
  } else if (line.command == Command::Fit && !args.empty() && !args[0].starts_with("-") &&
             args[0].find('=') == std::string_view::npos) {
    // With --series, a first argument that is neither an option nor KEY=VALUE is taken as a stray
    // measured spectrum and refused.
    throw UsageError{"--series fits the spectra its list names: give no measured spectrum (\"" + std::string(args[0]) +
                     "\") as well"};
  }
  bool varyGiven = false;
  std::vector<std::string_view> given;  // the options so far
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The lambda takes i by reference and advances it, so the loop skips the value it consumed. It
    // throws when no value follows or the value is empty.
    const std::function<std::string_view()> value = [&]() -> std::string_view {
      if (i + 1 >= args.size()) throw UsageError{std::string(arg) + " needs a value"};
      const std::string_view text = args[++i];
      // An empty file name would fall back on standard output or a default.
      if (text.empty()) {
        throw UsageError{std::string(arg) + (IsFileOption(arg) ? " needs a file name" : " needs a value") +
                         ", not an empty text"};
      }
      return text;
    };
    // Recorded separately because --vary is exempt from the duplicate check, and the after-loop
    // checks need to know it appeared even when it named no key.
    if (arg == "--vary" && line.command == Command::Fit) varyGiven = true;
    if (!ParseOption(arg, value, line)) throw UsageError{"unexpected argument \"" + std::string(arg) + "\""};
    // Only "--" options are checked, and only after ParseOption has read and checked their value.
    // KEY=VALUE words are never counted.
    if (arg.starts_with("--") && arg != "--vary" && arg != "--range") {
      if (std::find(given.begin(), given.end(), arg) != given.end()) {
        throw UsageError{std::string(arg) + " is given twice; give each option once"};
      }
      given.push_back(arg);
    }
  }
  const auto& pictures = line.pictures;
  const bool plot = !pictures.plotPath.empty();
  const bool report = !pictures.reportPath.empty();
  if (pictures.sizeGiven && !plot) throw UsageError{"--size is the size of a --plot"};
  if (pictures.pageSizeGiven && !report) throw UsageError{"--page-size is the paper of a --report"};
  if (pictures.normalise && !plot && !report) throw UsageError{"--normalise acts on a --plot or a --report"};
  if (!pictures.overlayPath.empty() && !plot && !report) {
    throw UsageError{"--overlay lays a spectrum over a --plot or a --report"};
  }
  // In a run, --column only picks the overlay's column; in a fit it is allowed without an overlay.
  if (line.column && line.command == Command::Run && pictures.overlayPath.empty()) {
    throw UsageError{"--column chooses the column of an --overlay"};
  }
  const auto& fit = line.fit;
  // --series and --eyring each require the other, as the next check confirms.
  if (fit.Series() && fit.eyringKey.empty()) {
    throw UsageError{"--series needs --eyring KEY, the rate key whose value DH and DS give at each temperature"};
  }
  if (!fit.eyringKey.empty() && !fit.Series()) {
    throw UsageError{"--eyring fits the spectra of a --series LIST (FILE TEMPERATURE_K lines), not one spectrum"};
  }
  if ((fit.enthalpyText || fit.entropyText) && !fit.Series()) {
    throw UsageError{std::string(fit.enthalpyText ? "DH" : "DS") +
                     " is the start of an activation parameter of a --series fit with --eyring"};
  }
  if (!fit.spectraPlotPath.empty() && !fit.Series()) {
    throw UsageError{"--plot-spectra draws the spectra of a --series fit; one spectrum's fit is drawn by --plot"};
  }
  if (fit.Series() && (!line.peaksPath.empty() || !line.saveParamsPath.empty())) {
    throw UsageError{std::string(line.peaksPath.empty() ? "--save-params" : "--peaks") +
                     " acts on the fit of one spectrum, not on a --series"};
  }
  // A single-spectrum fit needs --vary, while a series fit may leave it out.
  if (line.command == Command::Fit && !varyGiven && !fit.Series()) throw UsageError{"a fit needs --vary KEY,KEY,..."};
  if (line.command == Command::Fit && varyGiven && line.fit.vary.empty()) {
    throw UsageError{"--vary needs at least one key"};
  }
  if (!line.jcampPath.empty() && !EndsWith(line.jcampPath, {".jdx", ".dx", ".jcamp"})) {
    throw UsageError{"--jcamp FILE must end in .jdx, .dx or .jcamp: \"" + line.jcampPath + "\""};
  }
}

// Accepts only --axis and --column. Every other word, including an unknown option, counts as a
// file name, and exactly two are needed, for example "convert in.jdx out.csv --axis ppm".
CommandLine ParseConvert(std::span<const std::string_view> args) {
  CommandLine line;
  line.command = Command::Convert;
  std::vector<std::string_view> files;
  bool axisGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--axis") {
      if (i + 1 >= args.size()) throw UsageError{"--axis needs a value"};
      if (axisGiven) throw UsageError{"--axis is given twice; give each option once"};
      line.axis = ParseAxis(args[++i]);
      axisGiven = true;
    } else if (args[i] == "--column") {
      int column = 0;
      if (i + 1 >= args.size()) throw UsageError{"--column needs a value"};
      if (line.column) throw UsageError{"--column is given twice; give each option once"};
      if (!WholeNumber(args[++i], column, 2, 1000)) {
        throw UsageError{"--column needs the number of a Y column, 2 or more, not \"" + std::string(args[i]) + "\""};
      }
      line.column = column;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) throw UsageError{"convert needs the file to read and the file to write: cwnmr convert IN OUT"};
  if (files[0].empty() || files[1].empty()) {
    throw UsageError{"convert needs the file to read and the file to write, not an empty name: cwnmr convert IN OUT"};
  }
  line.inPath = files[0];
  line.outPath = files[1];
  // The output's extension selects the format to write; the input's name is not checked here.
  if (!EndsWith(line.outPath, {".csv", ".jdx", ".dx", ".jcamp"})) {
    throw UsageError{"convert writes CSV (.csv) or JCAMP-DX (.jdx, .dx, .jcamp), not \"" + line.outPath + "\""};
  }
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args, const ProgramFinder& find) {
  // convert is tested first and returns before any program lookup.
  if (!args.empty() && args[0] == "convert") return ParseConvert(args.subspan(1));
  CommandLine line;
  if (!args.empty() && args[0] == "scan") {
    line.command = Command::Scan;
    args = args.subspan(1);
  } else if (!args.empty() && args[0] == "fit") {
    line.command = Command::Fit;
    args = args.subspan(1);
  }
  if (args.empty()) throw UsageError{"which program: " + std::string(kProgramNames)};
  line.program = &find(args[0]);
  args = args.subspan(1);
  // Help is recognised only straight after the program name. A later --help reaches ParseOption,
  // matches no branch, and is refused as unexpected.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    line.help = true;
    return line;
  }
  ParseOptions(args, line);
  return line;
}

}  // namespace cwnmr
