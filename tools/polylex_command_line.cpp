#include "tools/polylex_command_line.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <iostream>

#include "display/plot_options.h"
#include "engine/conversions.h"
#include "engine/scan.h"
#include "formats/atomic_file.h"
#include "tools/program_inputs.h"

namespace cwnmr {
namespace {

using polylex::FindField;

std::vector<std::string_view> Split(std::string_view list, char separator) {
  std::vector<std::string_view> items;
  while (true) {
    const auto at = list.find(separator);
    items.push_back(list.substr(0, at));
    if (at == std::string_view::npos) break;
    list.remove_prefix(at + 1);
  }
  return items;
}

bool WholeNumber(std::string_view digits, int& value, int least, int most) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value >= least && value <= most;
}

bool EndsWith(std::string_view path, std::initializer_list<std::string_view> extensions) {
  std::string lower(path);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view extension : extensions) {
    if (lower.size() > extension.size() && lower.ends_with(extension)) return true;
  }
  return false;
}

double Number(std::string_view text, std::string_view what) {
  try {
    return engine::TextToFloat(text);
  } catch (const engine::ConversionError& error) {
    throw UsageError{std::string(what) + ": " + error.what()};
  }
}

std::string ValidKeys() {
  std::string keys;
  for (const polylex::ParameterField& field : polylex::Fields()) (keys += ' ') += field.key;
  for (const auto& field : polylex::PlotNumberFields()) (keys += ' ') += field.key;
  return keys;
}

// A key that no N has: why, in the words of the parameter table.
[[noreturn]] void UnknownKey(std::string_view key, std::string_view what) {
  std::string reason;
  try {
    polylex::CheckKey(key, polylex::kMaxSpins);
  } catch (const polylex::InputError& error) {
    reason = error.what();
  }
  throw UsageError{std::string(what) + ": " + reason + "; the keys are" + ValidKeys()};
}

void ParseSize(std::string_view text, PictureOptions& options) {
  const auto x = text.find('x');
  if (x == std::string_view::npos || !WholeNumber(text.substr(0, x), options.width, 1, 10000) ||
      !WholeNumber(text.substr(x + 1), options.height, 1, 10000)) {
    throw UsageError{"--size needs WIDTHxHEIGHT in pixels, each 1 to 10000, e.g. 1200x800; not \"" +
                     std::string(text) + "\""};
  }
  options.sizeGiven = true;
}

// KEY=FROM:TO:COUNT[:log] over any parameter, N included.
ScanRange ParseScanRange(std::string_view arg) {
  const auto eq = arg.find('=');
  if (eq == std::string_view::npos) {
    throw UsageError{"a scan needs KEY=FROM:TO:COUNT[:log], not \"" + std::string(arg) + "\""};
  }
  ScanRange range;
  range.key = arg.substr(0, eq);
  const polylex::ParameterField* field = FindField(range.key);
  if (field == nullptr) UnknownKey(range.key, "unknown scan key");
  range.edit = field->edit;
  const auto parts = Split(arg.substr(eq + 1), ':');
  if (parts.size() < 3 || parts.size() > 4 || (parts.size() == 4 && parts[3] != "log")) {
    throw UsageError{"a scan needs KEY=FROM:TO:COUNT[:log], not \"" + std::string(arg) + "\""};
  }
  range.from = parts[0];
  range.to = parts[1];
  const double from = Number(range.from, range.key + " FROM"), to = Number(range.to, range.key + " TO");
  if (!WholeNumber(parts[2], range.count, 2, 1000)) {
    throw UsageError{"the COUNT of a scan is a whole number from 2 to 1000, not \"" + std::string(parts[2]) + "\""};
  }
  range.logarithmic = parts.size() == 4;
  if (range.logarithmic && !(from > 0 && to > 0)) {
    throw UsageError{"a logarithmic scan needs FROM and TO above zero: \"" + std::string(arg) + "\""};
  }
  return range;
}

std::pair<double, double> ParseRange(std::string_view text) {
  const auto parts = Split(text, ':');
  if (parts.size() != 2) throw UsageError{"--range needs LO:HI in Hz, e.g. 600:640; not \"" + std::string(text) + "\""};
  const double low = Number(parts[0], "--range LO"), high = Number(parts[1], "--range HI");
  if (!(low < high)) throw UsageError{"--range needs LO below HI: \"" + std::string(text) + "\""};
  return {low, high};
}

// The N of each run: the one N of a run, or every N of a scan over N that
// is one (a value such as 2.5 fails its own run).
std::vector<int> SpinCountsOf(const PolylexCommandLine& line) {
  const int N = polylex::SpinCountFromText(line.inputs.EditText("Nt"));
  if (!line.scan || line.scan->key != "N") return {N};
  std::vector<int> counts;
  for (double value : engine::ScanValues(engine::TextToFloat(line.scan->from), engine::TextToFloat(line.scan->to),
                                         line.scan->count, line.scan->logarithmic)) {
    try {
      counts.push_back(polylex::SpinCountFromText(engine::ShortestValueText(value)));
    } catch (const polylex::InputError&) {
    }
  }
  return counts;
}

}  // namespace

PolylexCommandLine ParsePolylexCommandLine(std::span<const std::string_view> args) {
  PolylexCommandLine line;
  if (!args.empty() && (args[0] == "scan" || args[0] == "fit")) {
    line.command = args[0] == "scan" ? Command::Scan : Command::Fit;
    args = args.subspan(1);
  }
  if (args.empty() || args[0] != "polylex") throw UsageError{"which program: polylex"};
  args = args.subspan(1);

  auto& pictures = line.pictures;
  std::size_t i = 0;
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    line.help = true;
    return line;
  }
  if (line.command == Command::Scan) {
    if (args.empty()) throw UsageError{"a scan needs KEY=FROM:TO:COUNT[:log] after the program"};
    line.scan = ParseScanRange(args[i++]);
  }
  if (line.command == Command::Fit) {
    if (args.empty() || args[0].starts_with("-")) throw UsageError{"a fit needs the measured spectrum after the program"};
    line.fit.measuredPath = args[i++];
  }
  bool varyGiven = false;
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= args.size()) throw UsageError{std::string(arg) + " needs a value"};
      return args[++i];
    };
    if (arg == "--observe" || arg == "--observe-spin") {
      if (line.givenObservation) throw UsageError{"give one observation: --observe or --observe-spin, once"};
      const std::string_view text = value();
      if (arg == "--observe-spin") {
        int spin = 0;
        if (!WholeNumber(text, spin, 1, polylex::kMaxSpins)) {
          throw UsageError{"--observe-spin needs the number of a spin, 1 to 5, not \"" + std::string(text) + "\""};
        }
        line.givenObservation = "SPIN" + std::to_string(spin);
      } else {
        for (std::string_view name : Split(text, ',')) {
          if (name.empty() || name.starts_with("SPIN") || !polylex::Basis(polylex::kMaxSpins).FindUnknown(name)) {
            throw UsageError{"unknown element \"" + std::string(name) +
                             "\" in --observe: populations P11, P22, ..., parts PabRe and PabIm with a < b, "
                             "e.g. P12Im,P11 (--observe-spin X for a spin's magnetisation)"};
          }
        }
        line.givenObservation = std::string(text);
      }
      line.inputs.edits[std::string(polylex::kObserveEdit)] = *line.givenObservation;
    } else if (arg == "--csv") {
      line.csvPath = value();
    } else if (arg == "--jcamp" && line.command != Command::Fit) {
      line.jcampPath = value();
      if (!EndsWith(line.jcampPath, {".jdx", ".dx", ".jcamp"})) {
        throw UsageError{"--jcamp FILE must end in .jdx, .dx or .jcamp: \"" + line.jcampPath + "\""};
      }
    } else if (arg == "--params") {
      line.paramsPath = value();
    } else if (arg == "--save-params" && line.command != Command::Scan) {
      line.saveParamsPath = value();
    } else if (arg == "--threads") {
      const std::string_view text = value();
      if (!WholeNumber(text, line.threads, 1, 1024)) {
        throw UsageError{"--threads needs a whole number from 1 to 1024, not \"" + std::string(text) + "\""};
      }
    } else if (arg == "--exact" && line.command != Command::Fit) {
      line.exact = true;
    } else if (arg == "--dump") {
      throw UsageError{"--dump is not available for polylex: its run log would hold a matrix of up to a million "
                       "cells; --csv and --save-params write the spectrum and the parameters"};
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
      varyGiven = true;
      for (std::string_view key : Split(value(), ',')) {
        if (FindField(key) == nullptr) UnknownKey(key, "unknown key in --vary");
        line.fit.vary.emplace_back(key);
      }
    } else if (arg == "--baseline" && line.command == Command::Fit) {
      line.fit.baseline = true;
    } else if (arg == "--range" && line.command == Command::Fit) {
      line.fit.range = ParseRange(value());
    } else if (const auto eq = arg.find('='); eq != std::string_view::npos && !arg.starts_with("-")) {
      const std::string key(arg.substr(0, eq));
      if (polylex::EditOfKey(key).empty()) UnknownKey(key, "unknown key");
      if (line.scan && key == line.scan->key) {
        throw UsageError{"the scan sets " + key + " itself; it cannot be given as well"};
      }
      line.inputs.SetKey(key, std::string(arg.substr(eq + 1)));
      line.givenKeys.emplace_back(key, std::string(arg.substr(eq + 1)));
    } else {
      throw UsageError{"unexpected argument \"" + std::string(arg) + "\""};
    }
  }
  const bool plot = !pictures.plotPath.empty();
  const bool report = !pictures.reportPath.empty();
  if (pictures.sizeGiven && !plot) throw UsageError{"--size is the size of a --plot"};
  if (pictures.pageSizeGiven && !report) throw UsageError{"--page-size is the paper of a --report"};
  if (pictures.normalise && !plot && !report) throw UsageError{"--normalise acts on a --plot or a --report"};
  if (!pictures.overlayPath.empty() && !plot && !report) {
    throw UsageError{"--overlay lays a spectrum over a --plot or a --report"};
  }
  if (line.column && line.command == Command::Run && pictures.overlayPath.empty()) {
    throw UsageError{"--column chooses the column of an --overlay"};
  }
  if (line.command == Command::Fit && !varyGiven) throw UsageError{"a fit needs --vary KEY,KEY,..."};
  if (line.command == Command::Fit && line.fit.vary.empty()) throw UsageError{"--vary needs at least one key"};
  return line;
}

polylex::PlotTexts ApplyParams(PolylexCommandLine& line) {
  polylex::PlotTexts texts{std::string(display::kTitleForPlot), std::string(display::kXAxisLabel),
                           std::string(display::kYAxisLabel)};
  if (!line.paramsPath.empty()) {
    const formats::ParameterSet set =
        polylex::ReadParameterFile(ReadWholeFile(line.paramsPath), line.paramsPath);
    polylex::ApplyParameterSet(set, line.inputs, texts);
    // The command line has the last word.
    for (const auto& [key, text] : line.givenKeys) line.inputs.SetKey(key, text);
    if (line.givenObservation) line.inputs.edits[std::string(polylex::kObserveEdit)] = *line.givenObservation;
  }
  for (const int N : SpinCountsOf(line)) {
    if (line.scan) {
      try {
        polylex::CheckKey(line.scan->key, N);
      } catch (const polylex::InputError& error) {
        throw UsageError{std::string(error.what()) + " (the scan runs over a " +
                         (FindField(line.scan->key)->kind == polylex::ParameterField::Kind::Pair ? "pair" : "spin") +
                         " that the system does not have)"};
      }
    }
    for (const auto& [key, text] : line.givenKeys) {
      try {
        polylex::CheckKey(key, N);
      } catch (const polylex::InputError& error) {
        throw UsageError{std::string(error.what()) + " (" + key + "=" + text + " names a " +
                         (FindField(key)->kind == polylex::ParameterField::Kind::Pair ? "pair" : "spin") +
                         " that the system does not have)"};
      }
    }
  }
  return texts;
}

std::string FailedKey(const engine::RunInputs& inputs) {
  int N = polylex::kMaxSpins;
  try {
    N = polylex::SpinCountFromText(inputs.EditText("Nt"));
  } catch (const polylex::InputError&) {
    return "N: ";
  }
  for (const polylex::ParameterField& field : polylex::Fields().subspan(1)) {
    if (field.SpinsNeeded() > N) continue;
    try {
      engine::TextToFloat(inputs.EditText(field.edit));
    } catch (const engine::ConversionError&) {
      return field.key + ": ";
    }
  }
  for (const auto& field : polylex::PlotNumberFields()) {
    try {
      engine::TextToInt32(inputs.EditText(field.edit));
    } catch (const engine::ConversionError&) {
      return std::string(field.key) + ": ";
    }
  }
  return "";
}

void WriteOutput(const std::string& path, std::string_view content) {
  if (path.empty() || path == "-") {
    std::fwrite(content.data(), 1, content.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw engine::InputOutputError("Cannot write standard output");
    return;
  }
  formats::WriteFileAtomically(path, content);
}

void StderrMessages::ShowMessage(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain += text[i];
  }
  std::cerr << plain << '\n';
}

}  // namespace cwnmr
