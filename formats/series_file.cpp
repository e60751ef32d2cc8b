// The list of a temperature series.
#include "formats/series_file.h"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "formats/format_error.h"
#include "formats/limits.h"
#include "formats/read_file.h"
#include "formats/shortest_text.h"
#include "formats/text.h"

namespace formats {

namespace {

// A list of files is small; one above a MiB is not one.
constexpr std::size_t kMaxSeriesFileBytes = std::size_t{1} << 20;

// "data/list.txt" gives "data/", "/abs/list" gives "/abs/", and "list.txt" gives "", so relative
// names stay relative to the working folder.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::vector<SeriesEntry> ParseSeriesFile(const std::string& content, const std::string& path) {
  using namespace detail;
  RequireText(content, path);
  const std::string folder = Folder(path);
  std::vector<SeriesEntry> entries;
  for (const Line& line : SplitLines(content)) {
    const std::string_view text = TrimBlanks(line.text);
    // Trimming first lets indented comments and lines of blanks be skipped too.
    if (text.empty() || text.front() == '#') continue;
    const auto fail = [&](const std::string& what) {
      throw FormatError(Where(path, line.number) + what);
    };
    // The temperature is the word after the last blank, so a file name may hold blanks: "my
    // scan.csv 270" splits into "my scan.csv" and "270".
    std::size_t split = text.size();
    while (split > 0 && !IsBlank(text[split - 1])) --split;
    // The line is trimmed and not empty, so split 0 means a single word with no blank in it.
    if (split == 0) {
      fail("expected a file and its temperature in kelvin (\"m270.csv 270\"), found only " + Quoted(text));
    }
    const std::string_view number = text.substr(split);
    // The file name is never empty here, since the trimmed line begins with a non-blank before
    // split; file.front() below relies on this.
    const std::string file(TrimBlanks(text.substr(0, split)));
    const engine::ParsedNumber parsed = engine::ParseDecimal(number);
    if (parsed.status != engine::NumberStatus::Ok) {
      fail("the temperature " + Quoted(number) + " of " + Quoted(file) + " is not a number (kelvin, no unit)");
    }
    // The negated test also refuses NaN along with zero and negative values.
    if (!(parsed.value > 0)) {
      fail("the temperature of " + Quoted(file) + " must be above 0 K; it is " + std::string(number));
    }
    // Duplicates are matched by the name as written, not by the resolved path, and the message
    // cites the earlier line.
    for (const SeriesEntry& entry : entries) {
      if (entry.file == file) {
        fail(Quoted(file) + " is listed twice (line " + std::to_string(entry.line) + " and this one)");
      }
    }
    SeriesEntry entry;
    entry.file = file;
    // A name starting with '/' is kept as is; any other is resolved against the list's own folder.
    entry.path = file.front() == '/' ? file : folder + file;
    entry.kelvin = parsed.value;
    entry.line = line.number;
    entries.push_back(std::move(entry));
  }
  // The count covers only entry lines, so comments and blanks do not help reach two.
  if (entries.size() < 2) {
    throw FormatError(path + ": a series needs at least two spectra, each on a line \"FILE TEMPERATURE_K\"; it lists " +
                      std::to_string(entries.size()));
  }
  return entries;
}

std::vector<SeriesEntry> ReadSeriesFile(const std::string& path) {
  return ParseSeriesFile(ReadFileWhole(path, {kMaxSeriesFileBytes, "a series file"}), path);
}

std::string FormatSeriesFile(std::span<const SeriesEntry> entries) {
  using namespace detail;
  if (entries.size() < 2) {
    throw FormatError("cannot write the series: it lists " + std::to_string(entries.size()) +
                      " spectra, and a series needs at least two");
  }
  // The heading begins with '#', so ParseSeriesFile skips it when it reads the text back.
  std::string text = "# temperature series: FILE TEMPERATURE_K\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SeriesEntry& entry = entries[i];
    const std::string& file = entry.file;
    const auto refuse = [&](const std::string& why) { throw FormatError("cannot write the series: " + why); };
    if (file.empty()) refuse("a spectrum without a file name");
    if (const std::string bad = UnwritableText(file); !bad.empty()) refuse("the file name " + bad);
    // These checks refuse names the parser would read differently: a leading '#' makes a comment,
    // and blanks at either end are trimmed away.
    if (file.front() == '#') refuse("the file name " + Quoted(file) + " begins with '#', which marks a comment");
    if (IsBlank(file.front()) || IsBlank(file.back())) {
      refuse("the file name " + Quoted(file) + " begins or ends with a blank, which a line cannot keep");
    }
    // Unlike the parser, this also refuses infinity.
    if (!(entry.kelvin > 0) || !std::isfinite(entry.kelvin)) {
      refuse("the temperature of " + Quoted(file) + " must be a positive number of kelvin; it is " +
             ShortestText(entry.kelvin));
    }
    // Each name is compared only with those before it, the same rule the parser applies when
    // reading.
    for (std::size_t j = 0; j < i; ++j) {
      if (entries[j].file == file) refuse(Quoted(file) + " is listed twice");
    }
    text += file;
    text += ' ';
    AppendShortest(text, entry.kelvin);
    text += '\n';
  }
  return text;
}

}  // namespace formats
