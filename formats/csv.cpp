#include "formats/csv.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/conversions.h"
#include "engine/sweep.h"
#include "formats/format_error.h"
#include "formats/limits.h"
#include "formats/readers.h"
#include "formats/text.h"

namespace formats {
namespace {

void AppendFinite(std::string& out, double value, std::size_t row) {
  if (!std::isfinite(value)) {
    throw FormatError("cannot write the value " + ShortestText(value) + " of row " + std::to_string(row + 1) +
                      ": only finite numbers are written");
  }
  AppendShortest(out, value);
}

void AppendHeaderField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Appends rows 0 .. rows-1, each written by appendRow(text, row). A long
// table is written in chunks of rows on the threads the process has started
// already (a process that runs on one thread stays on it), each chunk into a
// text of its own, whose pages its thread touches first; the chunks are then
// joined in order. An error is that of the first row that raises one, as a
// plain loop would find it.
template <class AppendRow>
void AppendRows(std::string& out, std::size_t rows, const AppendRow& appendRow) {
  constexpr std::size_t kRowsPerChunk = 1024;
  constexpr std::size_t kBytesPerRow = 40;
  if (rows < 4 * kRowsPerChunk || !engine::PoolStarted()) {
    out.reserve(out.size() + rows * kBytesPerRow);
    for (std::size_t r = 0; r < rows; ++r) appendRow(out, r);
    return;
  }
  const std::size_t chunks = (rows + kRowsPerChunk - 1) / kRowsPerChunk;
  std::vector<std::string> texts(chunks);
  std::vector<std::exception_ptr> errors(chunks);
  engine::RunChunks(static_cast<std::int32_t>(chunks), 0, [&](std::int32_t chunk) {
    const auto c = static_cast<std::size_t>(chunk);
    const std::size_t end = std::min(rows, (c + 1) * kRowsPerChunk);
    std::string& text = texts[c];
    text.reserve(kRowsPerChunk * kBytesPerRow);
    try {
      for (std::size_t r = c * kRowsPerChunk; r < end; ++r) appendRow(text, r);
    } catch (...) {
      errors[c] = std::current_exception();
    }
  });
  std::size_t size = out.size();
  for (std::size_t c = 0; c < chunks; ++c) {
    if (errors[c]) std::rethrow_exception(errors[c]);
    size += texts[c].size();
  }
  out.reserve(size);
  for (const std::string& text : texts) out += text;
}

}  // namespace

std::string SpectrumCsv(std::span<const double> frequency, std::span<const double> intensity) {
  if (frequency.size() != intensity.size()) {
    throw std::invalid_argument("SpectrumCsv: frequency and intensity differ in length");
  }
  CheckSpectrumSize(frequency.size());
  std::string out;
  AppendRows(out, frequency.size(), [&](std::string& text, std::size_t i) {
    AppendFinite(text, frequency[i], i);
    text += ',';
    AppendFinite(text, intensity[i], i);
    text += '\n';
  });
  CheckFileSize(out.size(), kMaxSpectrumFileBytes, "a spectrum file");
  return out;
}

namespace {

// The header line and the rows of a table whose column c holds Cell(c, r)
// at row r: a number, or nothing for an empty field.
template <class Columns, class Cell>
std::string Table(std::span<const std::string> header, const Columns& columns, const Cell& cell) {
  if (header.size() != columns.size()) throw std::invalid_argument("CsvTable: one header field per column");
  const std::size_t rows = columns.empty() ? 0 : columns[0].size();
  for (const auto& column : columns) {
    if (column.size() != rows) throw std::invalid_argument("CsvTable: columns differ in length");
  }
  CheckSpectrumSize(rows);
  std::string out;
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (c > 0) out += ',';
    AppendHeaderField(out, header[c]);
  }
  out += '\n';
  AppendRows(out, rows, [&](std::string& text, std::size_t r) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) text += ',';
      if (const std::optional<double> value = cell(c, r)) AppendFinite(text, *value, r);
    }
    text += '\n';
  });
  CheckFileSize(out.size(), kMaxSpectrumFileBytes, "a spectrum file");
  return out;
}

}  // namespace

std::string CsvTable(std::span<const std::string> header, std::span<const std::span<const double>> columns) {
  return Table(header, columns,
               [&](std::size_t c, std::size_t r) { return std::optional<double>(columns[c][r]); });
}

std::string CsvTable(std::span<const std::string> header,
                     std::span<const std::vector<std::optional<double>>> columns) {
  return Table(header, columns, [&](std::size_t c, std::size_t r) { return columns[c][r]; });
}

namespace detail {
namespace {

enum class Separator { Comma, Semicolon, Blanks };

// The separator of a file, from its first data line: a semicolon wins over a
// comma (a comma may then be someone's decimal comma, which is refused as an
// unreadable number rather than split), and runs of blanks and tabs separate
// where neither occurs.
Separator SeparatorOf(std::string_view line) {
  if (line.find(';') != std::string_view::npos) return Separator::Semicolon;
  if (line.find(',') != std::string_view::npos) return Separator::Comma;
  return Separator::Blanks;
}

std::vector<std::string_view> Fields(std::string_view line, Separator separator) {
  std::vector<std::string_view> fields;
  if (separator == Separator::Blanks) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) break;
      const std::size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      fields.push_back(line.substr(start, i - start));
    }
    return fields;
  }
  const char mark = separator == Separator::Comma ? ',' : ';';
  while (true) {
    const auto at = line.find(mark);
    fields.push_back(TrimBlanks(line.substr(0, at)));
    if (at == std::string_view::npos) break;
    line.remove_prefix(at + 1);
  }
  return fields;
}

bool IsNumber(std::string_view field) { return engine::ParseDecimal(field).status == engine::NumberStatus::Ok; }

double FieldValue(std::string_view field, int column, std::string_view fileName, int line) {
  const auto number = engine::ParseDecimal(field);
  if (number.status == engine::NumberStatus::Ok) return number.value;
  std::string what = "column " + std::to_string(column) + ": ";
  if (field.empty()) {
    what += "the field is empty";
  } else if (number.status == engine::NumberStatus::OutOfRange) {
    what += Quoted(field) + " is beyond the range of a double";
  } else {
    what += Quoted(field) + " is not a number";
    if (field.find(',') != std::string_view::npos) what += " (decimal commas are not read)";
  }
  throw FormatError(Where(fileName, line) + what);
}

}  // namespace

MeasuredSpectrum ReadDelimited(std::string_view content, std::string_view fileName, const ReadOptions& options) {
  MeasuredSpectrum spectrum;
  std::vector<int> lineOf;
  Separator separator = Separator::Blanks;
  std::size_t fieldCount = 0;  // 0 until the first data line
  int firstDataLine = 0;
  int yColumn = 2;
  bool seenContent = false;

  for (const Line& line : SplitLines(content)) {
    const std::string_view text = TrimBlanks(line.text);
    if (text.empty() || text.front() == '#') continue;

    if (fieldCount == 0) {
      const Separator candidate = SeparatorOf(text);
      const auto fields = Fields(text, candidate);
      // The first line that is not a comment is a header when none of its
      // fields is a number; a first line with some numbers is data, and a bad
      // field in it is an error rather than a skipped header.
      if (!seenContent) {
        seenContent = true;
        bool anyNumber = false;
        for (const auto field : fields) anyNumber = anyNumber || IsNumber(field);
        if (!anyNumber) continue;
      }
      separator = candidate;
      fieldCount = fields.size();
      firstDataLine = line.number;
      if (fieldCount < 2) {
        throw FormatError(Where(fileName, line.number) +
                          "one column only; a spectrum needs an X column and a Y column");
      }
      if (options.column) {
        yColumn = *options.column;
        if (yColumn < 2) {
          throw FormatError(Where(fileName, line.number) + "column " + std::to_string(yColumn) +
                            " cannot be the Y column: column 1 holds X");
        }
        if (static_cast<std::size_t>(yColumn) > fieldCount) {
          throw FormatError(Where(fileName, line.number) + "no column " + std::to_string(yColumn) + ": the line has " +
                            std::to_string(fieldCount) + " columns");
        }
      } else if (fieldCount > 2) {
        throw ColumnChoiceNeeded(Where(fileName, line.number) + std::to_string(fieldCount) +
                                     " columns; choose the Y column (2 to " + std::to_string(fieldCount) + ")",
                                 static_cast<int>(fieldCount));
      }
    }

    const auto fields = Fields(text, separator);
    if (fields.size() != fieldCount) {
      throw FormatError(Where(fileName, line.number) + std::to_string(fields.size()) + " column" +
                        (fields.size() == 1 ? "" : "s") + " where line " + std::to_string(firstDataLine) + " has " +
                        std::to_string(fieldCount));
    }
    if (spectrum.x.size() == kMaxSpectrumPoints) {
      throw FormatError(Where(fileName, line.number) + "more points than this reader takes (" +
                        std::to_string(kMaxSpectrumPoints) + ")");
    }
    spectrum.x.push_back(FieldValue(fields[0], 1, fileName, line.number));
    spectrum.y.push_back(FieldValue(fields[yColumn - 1], yColumn, fileName, line.number));
    lineOf.push_back(line.number);
  }

  if (spectrum.x.empty()) throw FormatError(Where(fileName, 0) + "no data: not a single line of numbers");
  CheckAbscissa(spectrum.x, fileName, [&](std::size_t i) { return lineOf[i]; });
  return spectrum;
}

}  // namespace detail
}  // namespace formats
