#include "tools/command_line_parts.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/conversions.h"
#include "engine/errors.h"

namespace cwnmr {
namespace {

// "1200x800": two whole numbers of pixels, each 1 to 10000.
void ParseSize(std::string_view text, PictureOptions& options) {
  const auto x = text.find('x');
  if (x == std::string_view::npos || !WholeNumber(text.substr(0, x), options.width, 1, 10000) ||
      !WholeNumber(text.substr(x + 1), options.height, 1, 10000)) {
    throw UsageError{"--size needs WIDTHxHEIGHT in pixels, each 1 to 10000, e.g. 1200x800; not \"" +
                     std::string(text) + "\""};
  }
  options.sizeGiven = true;
}

// KEY=FROM:TO:COUNT[:log]
ScanRange ParseScanRange(std::string_view arg, const ProgramOptions& program) {
  const auto eq = arg.find('=');
  if (eq == std::string_view::npos) {
    throw UsageError{"a scan needs KEY=FROM:TO:COUNT[:log], not \"" + std::string(arg) + "\""};
  }
  ScanRange range;
  range.key = arg.substr(0, eq);
  range.edit = program.scanEdit(range.key);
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

// --range LO:HI in Hz.
std::pair<double, double> ParseRange(std::string_view text) {
  const auto parts = Split(text, ':');
  if (parts.size() != 2) throw UsageError{"--range needs LO:HI in Hz, e.g. 600:640; not \"" + std::string(text) + "\""};
  const double low = Number(parts[0], "--range LO"), high = Number(parts[1], "--range HI");
  if (!(low < high)) throw UsageError{"--range needs LO below HI: \"" + std::string(text) + "\""};
  return {low, high};
}

// The options every program takes alike; false for any other argument.
bool ParseCommonOption(std::string_view arg, const std::function<std::string_view()>& value, CommonOptions& line,
                       const ProgramOptions& program) {
  auto& pictures = line.pictures;
  if (arg == "--csv") {
    line.csvPath = value();
  } else if (arg == "--params") {
    line.paramsPath = value();
  } else if (arg == "--save-params" && line.command != Command::Scan) {
    line.saveParamsPath = value();
  } else if (arg == "--threads") {
    const std::string_view text = value();
    if (!WholeNumber(text, line.threads, 1, 1024)) {
      throw UsageError{"--threads needs a whole number from 1 to 1024, not \"" + std::string(text) + "\""};
    }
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
    for (std::string_view key : Split(value(), ',')) {
      if (program.checkVaryKey) program.checkVaryKey(key);
      line.fit.vary.emplace_back(key);
    }
  } else if (arg == "--baseline" && line.command == Command::Fit) {
    line.fit.baseline = true;
  } else if (arg == "--range" && line.command == Command::Fit) {
    line.fit.range = ParseRange(value());
  } else {
    return false;
  }
  return true;
}

}  // namespace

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

bool IsFileOption(std::string_view option) {
  for (const std::string_view name :
       {"--params", "--csv", "--jcamp", "--save-params", "--plot", "--report", "--overlay", "--dump"}) {
    if (option == name) return true;
  }
  return false;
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

void ParseOptions(std::span<const std::string_view> args, CommonOptions& line, const ProgramOptions& program) {
  std::size_t i = 0;
  if (line.command == Command::Scan) {
    if (args.empty()) throw UsageError{"a scan needs KEY=FROM:TO:COUNT[:log] after the program"};
    line.scan = ParseScanRange(args[i++], program);
  }
  if (line.command == Command::Fit) {
    if (args.empty() || args[0].starts_with("-")) {
      throw UsageError{"a fit needs the measured spectrum after the program"};
    }
    if (args[0].empty()) throw UsageError{"a fit needs the measured spectrum after the program, not an empty name"};
    line.fit.measuredPath = args[i++];
  }
  bool varyGiven = false;
  std::vector<std::string_view> given;  // the options so far
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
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
    if (arg == "--vary" && line.command == Command::Fit) varyGiven = true;
    if (ParseCommonOption(arg, value, line, program) || program.own(arg, value)) {
      // Given twice, one of the two would be dropped without a word; the
      // keys of --vary add up.
      if (arg.starts_with("--") && arg != "--vary") {
        if (std::find(given.begin(), given.end(), arg) != given.end()) {
          throw UsageError{std::string(arg) + " is given twice; give each option once"};
        }
        given.push_back(arg);
      }
      continue;
    }
    throw UsageError{"unexpected argument \"" + std::string(arg) + "\""};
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
  if (line.column && line.command == Command::Run && pictures.overlayPath.empty()) {
    throw UsageError{"--column chooses the column of an --overlay"};
  }
  if (line.command == Command::Fit && !varyGiven) throw UsageError{"a fit needs --vary KEY,KEY,..."};
  if (line.command == Command::Fit && line.fit.vary.empty()) throw UsageError{"--vary needs at least one key"};
}

}  // namespace cwnmr
