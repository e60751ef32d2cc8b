// JCAMP-DX reader: the first spectrum of a file, from ##XYDATA=(X++(Y..Y)) in
// any ASDF form, ##XYPOINTS=(XY..XY), or the real page of an ##NTUPLES block.
//
// The file is first split into blocks (##TITLE= ... ##END=, nested under a
// link block) and labels; label names are compared after removing blanks,
// dashes, slashes and underscores and ignoring case, so ##X_UNITS= and
// ##xunits= are the same label. "$$" starts a comment anywhere on a line.
//
// In (X++(Y..Y)) data every line starts with its X check value, the abscissa
// of its first ordinate in units of XFACTOR, then the ordinates:
//   AFFN  plain numbers separated by blanks or commas     1000 12 -3 45
//   PAC   numbers separated by their signs                1000+12-3+45
//   SQZ   the first digit and the sign as one character   @ A..I = 0 1..9, a..i = -1..-9
//   DIF   a difference to the previous ordinate           % J..R = 0 1..9, j..r = -1..-9
//   DUP   the previous item repeated, count included      S..Z = 1..8, s = 9
// A line whose last ordinate is a difference is followed by a line that
// repeats that ordinate in absolute form (the Y check); the reader verifies it
// and keeps one. A final line holding only the Y check is allowed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/conversions.h"
#include "formats/format_error.h"
#include "formats/grid.h"
#include "formats/limits.h"
#include "formats/readers.h"
#include "formats/text.h"

namespace formats::detail {
namespace {

// Beyond this many points a file is refused rather than expanded: a DUP count
// could otherwise ask for any amount of memory.
constexpr std::size_t kMaxPoints = kMaxSpectrumPoints;

std::string NormalisedLabel(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == ' ' || c == '\t' || c == '-' || c == '/' || c == '_') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::string_view StripComment(std::string_view text) { return text.substr(0, text.find("$$")); }

struct Label {
  std::string name;          // normalised
  std::string_view written;  // as in the file, for messages
  std::string_view value;    // the rest of its line after '='
  int line;
  std::vector<Line> data;  // the lines after it, up to the next label
};

struct Block {
  std::string_view title;
  int line;
  std::vector<Label> labels;
};

bool IsSpectrumLabel(const std::string& name) { return name == "XYDATA" || name == "XYPOINTS" || name == "NTUPLES"; }

class Reader {
 public:
  explicit Reader(std::string_view fileName) : file_(fileName) {}

  [[noreturn]] void Fail(int line, const std::string& what) const { throw FormatError(Where(file_, line) + what); }

  std::vector<Block> Blocks(std::string_view content) const {
    std::vector<Block> blocks;
    std::vector<std::size_t> open;
    Label* current = nullptr;  // the label that following lines continue
    int lastLine = 0;
    for (const Line& line : SplitLines(content)) {
      lastLine = line.number;
      const std::string_view text = TrimBlanks(StripComment(line.text));
      if (!text.starts_with("##")) {
        if (text.empty() || text == "\x1A") continue;  // blank, or a DOS end-of-file mark
        if (open.empty()) Fail(line.number, "text outside any ##TITLE= ... ##END= block: " + Quoted(text));
        if (current != nullptr) current->data.push_back({text, line.number});
        continue;
      }
      const auto equals = text.find('=');
      if (equals == std::string_view::npos) Fail(line.number, "a label without \"=\": " + Quoted(text));
      const std::string_view written = TrimBlanks(text.substr(2, equals - 2));
      const std::string name = NormalisedLabel(written);
      const std::string_view value = TrimBlanks(text.substr(equals + 1));
      current = nullptr;
      if (name == "TITLE") {
        open.push_back(blocks.size());
        blocks.push_back({value, line.number, {}});
      } else if (name == "END") {
        if (open.empty()) Fail(line.number, "##END= without a block to end");
        open.pop_back();
      } else if (open.empty()) {
        Fail(line.number, "##" + std::string(written) + "= before the first ##TITLE=");
      } else if (!name.empty()) {  // "##=" is a comment line
        auto& labels = blocks[open.back()].labels;
        labels.push_back({name, written, value, line.number, {}});
        current = &labels.back();
      }
    }
    if (blocks.empty()) Fail(0, "no ##TITLE=: not a JCAMP-DX file");
    if (!open.empty()) {
      const Block& block = blocks[open.back()];
      Fail(lastLine, "the file ends inside the block " + Quoted(block.title) + " of line " +
                         std::to_string(block.line) + " without its ##END=: the file is truncated");
    }
    return blocks;
  }

  MeasuredSpectrum Spectrum(const Block& block) const {
    const Label* xydata = Unique(block.labels, "XYDATA");
    const Label* xypoints = Unique(block.labels, "XYPOINTS");
    const Label* ntuples = Unique(block.labels, "NTUPLES");
    if ((xydata != nullptr) + (xypoints != nullptr) + (ntuples != nullptr) > 1) {
      Fail(block.line,
           "the block " + Quoted(block.title) + " holds more than one of ##XYDATA=, ##XYPOINTS= and ##NTUPLES=");
    }
    MeasuredSpectrum spectrum = ntuples != nullptr    ? FromNtuples(block)
                                : xypoints != nullptr ? FromXyPoints(block, *xypoints)
                                                      : FromXyData(block, *xydata);
    return spectrum;
  }

 private:
  // A label that may appear once in a block; nullptr when absent.
  const Label* Unique(std::span<const Label> labels, std::string_view name) const {
    const Label* found = nullptr;
    for (const Label& label : labels) {
      if (label.name != name) continue;
      if (found != nullptr) {
        Fail(label.line,
             "##" + std::string(label.written) + "= again (first at line " + std::to_string(found->line) + ")");
      }
      found = &label;
    }
    return found;
  }

  // A vendor's user label, which some writers repeat (their parameter lists
  // are not checked against the standard's rules): its first occurrence.
  static const Label* First(std::span<const Label> labels, std::string_view name) {
    for (const Label& label : labels) {
      if (label.name == name) return &label;
    }
    return nullptr;
  }

  const Label& Required(std::span<const Label> labels, std::string_view name, std::string_view spelled,
                        int line) const {
    const Label* label = Unique(labels, name);
    if (label == nullptr) Fail(line, "##" + std::string(spelled) + "= is missing");
    return *label;
  }

  double Number(std::string_view text, std::string_view what, int line) const {
    const auto number = engine::ParseDecimal(TrimBlanks(text));
    if (number.status != engine::NumberStatus::Ok) {
      Fail(line, std::string(what) + " " + Quoted(TrimBlanks(text)) +
                     (number.status == engine::NumberStatus::OutOfRange ? " is beyond the range of a double"
                                                                        : " is not a number"));
    }
    return number.value;
  }
  double Number(const Label& label) const {
    return Number(label.value, "##" + std::string(label.written) + "=", label.line);
  }

  double Factor(std::string_view text, std::string_view what, int line) const {
    const double factor = Number(text, what, line);
    if (factor == 0) Fail(line, std::string(what) + " is 0; a factor must not be zero");
    return factor;
  }

  std::size_t PointCount(std::string_view text, std::string_view what, int line) const {
    const std::string_view digits = TrimBlanks(text);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
      Fail(line, std::string(what) + " " + Quoted(digits) + " is not a whole number");
    }
    std::size_t count = 0;
    for (const char c : digits) {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      if (count > kMaxPoints) {
        Fail(line, std::string(what) + " " + Quoted(digits) + " is more points than this reader takes (" +
                       std::to_string(kMaxPoints) + ")");
      }
    }
    return count;
  }

  // How the file's abscissa maps to Hz, and what the file says about the
  // spectrometer: the observe frequency (MHz; ##.OBSERVE FREQUENCY=, or the
  // transmitter frequency ##$SFO1= of files without it) and the nucleus.
  struct Scale {
    double hertzPerUnit = 1;  // 1 for HZ, the observe frequency for PPM
    double frequency = 0;     // MHz, 0 when the file does not say
    std::string nucleus;
    std::string note;
  };

  Scale ScaleOf(std::string_view units, std::string_view what, int line, std::span<const Label> labels) const {
    Scale scale;
    const Label* observe = Unique(labels, ".OBSERVEFREQUENCY");
    if (observe == nullptr) observe = First(labels, "$SFO1");
    if (observe != nullptr) {
      scale.frequency = Number(*observe);
      if (!(scale.frequency > 0)) {
        Fail(observe->line,
             "##" + std::string(observe->written) + "= must be positive, not " + ShortestText(scale.frequency));
      }
    }
    if (const Label* nucleus = Unique(labels, ".OBSERVENUCLEUS")) {
      std::string_view name = TrimBlanks(nucleus->value);
      if (name.starts_with('^')) name = TrimBlanks(name.substr(1));
      // What is read here must be writable again (the DOS end-of-file mark
      // passes as text but no label can hold it).
      if (const std::string why = UnwritableText(name); !why.empty()) {
        Fail(nucleus->line, "##" + std::string(nucleus->written) + "= " + why);
      }
      scale.nucleus = std::string(name);
    }
    const std::string normalised = NormalisedLabel(units);
    if (normalised == "HZ") return scale;
    if (normalised != "PPM") {
      Fail(line, std::string(what) + " " + Quoted(TrimBlanks(units)) + ": only HZ and PPM abscissas can be read");
    }
    if (observe == nullptr) Fail(line, "X in PPM needs ##.OBSERVE FREQUENCY= (MHz) to convert it to Hz");
    // A shift in ppm times the frequency in MHz is the offset in Hz.
    scale.hertzPerUnit = scale.frequency;
    scale.note = "X converted from ppm at " + ShortestText(scale.frequency) + " MHz";
    return scale;
  }

  // The ppm scale's zero: ##.SHIFT REFERENCE= (type, compound, point, shift)
  // gives the shift in ppm of a point (1-based, possibly between points);
  // ##$OFFSET= the shift of the first point. The abscissa is moved so that
  // the point lies at shift times the observe frequency, which puts every
  // point at δ·SF whatever zero the file's own Hz scale has.
  void Reference(MeasuredSpectrum& spectrum, std::span<const Label> labels, const Scale& scale, int line) const {
    const Label* reference = Unique(labels, ".SHIFTREFERENCE");
    const Label* offset = First(labels, "$OFFSET");
    if (reference == nullptr && offset == nullptr) return;
    const Label& used = reference != nullptr ? *reference : *offset;
    double point = 1;
    double shift = 0;
    if (reference != nullptr) {
      std::string_view value = TrimBlanks(reference->value);
      if (value.starts_with('(') && value.ends_with(')')) value = value.substr(1, value.size() - 2);
      std::vector<std::string_view> fields;
      while (true) {
        const auto comma = value.find(',');
        fields.push_back(TrimBlanks(value.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
      }
      if (fields.size() < 4) {
        Fail(reference->line, "##" + std::string(reference->written) + "= " + Quoted(TrimBlanks(reference->value)) +
                                  " is not (type, compound, point, shift in ppm)");
      }
      const std::string what = "##" + std::string(reference->written) + "=";
      point = Number(fields[fields.size() - 2], what + " point", reference->line);
      shift = Number(fields.back(), what + " shift", reference->line);
    } else {
      shift = Number(*offset);
    }
    const std::size_t count = spectrum.x.size();
    if (!(point >= 1 && point <= static_cast<double>(count))) {
      Fail(used.line, "##" + std::string(used.written) + "= refers to point " + ShortestText(point) + ", outside the " +
                          std::to_string(count) + " points of the spectrum");
    }
    if (scale.frequency == 0) {
      AddNote(spectrum.note, "##" + std::string(used.written) +
                                 "= not used: without ##.OBSERVE FREQUENCY= its ppm cannot be put on the Hz scale");
      return;
    }
    const auto at = [&](double p) {  // the abscissa at point p, between points on the line through them
      const auto i = static_cast<std::size_t>(p - 1);
      if (i + 1 >= count) return spectrum.x[count - 1];
      return spectrum.x[i] + (p - 1 - static_cast<double>(i)) * (spectrum.x[i + 1] - spectrum.x[i]);
    };
    const double move = shift * scale.frequency - at(point);
    if (reference != nullptr && offset != nullptr) {
      // Both name the shift of the first point; they differ when a file was
      // edited by hand. Within half a point they say the same.
      const double first = shift + (spectrum.x[0] - at(point)) / scale.frequency;
      const double stated = Number(*offset);
      const double halfStep = 0.5 * std::abs(spectrum.x[1] - spectrum.x[0]) / scale.frequency;
      if (!(std::abs(first - stated) <= halfStep)) {
        AddNote(spectrum.note, "##" + std::string(offset->written) + "= " + ShortestText(stated) + " differs from ##" +
                                   std::string(reference->written) + "= (" + ShortestText(first) +
                                   " ppm at the first point); the shift reference is used");
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      spectrum.x[i] += move;
      if (!std::isfinite(spectrum.x[i])) {
        Fail(used.line, "X of point " + std::to_string(i + 1) + " in Hz is beyond the range of a double");
      }
    }
    CheckAbscissa(spectrum.x, file_, [&](std::size_t) { return line; });
  }

  static void AddNote(std::string& note, const std::string& more) { note = note.empty() ? more : note + "; " + more; }

  // Everything after the abscissa is on the file's own scale.
  void Finish(MeasuredSpectrum& spectrum, std::span<const Label> labels, const Scale& scale, int line) const {
    spectrum.spectrometerFrequency = scale.frequency;
    spectrum.nucleus = scale.nucleus;
    spectrum.note = scale.note;
    Reference(spectrum, labels, scale, line);
  }

  // The form of a data label's variable list, blanks removed and in capitals.
  static std::string Form(std::string_view value) {
    std::string form;
    for (const char c : value.substr(0, value.find(','))) {
      if (c != ' ' && c != '\t') form += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return form;
  }

  struct Grid {
    double first;
    double last;
    std::size_t count;
    double xFactor;
  };

  static double GridX(const Grid& grid, std::size_t i) { return detail::GridX(grid.first, grid.last, grid.count, i); }

  Grid MakeGrid(double first, double last, std::size_t count, double xFactor, int line) const {
    if (count < 2) Fail(line, "a spectrum needs at least 2 points, NPOINTS is " + std::to_string(count));
    if (!std::isfinite(last - first)) {
      Fail(line,
           "the X range " + ShortestText(first) + " to " + ShortestText(last) + " is beyond the range of a double");
    }
    if (first == last) Fail(line, "the first and the last X are both " + ShortestText(first) + "; X must rise or fall");
    return {first, last, count, xFactor};
  }

  // ---- (X++(Y..Y)) ----

  enum class Kind { Value, Difference, Duplicate };
  struct Token {
    Kind kind;
    double value;  // the number, the difference, or the repeat count
    std::string_view text;
    bool plain = false;  // an AFFN number, not a pseudo-digit form
  };

  static int SqzDigit(char c) {  // -10 when not SQZ
    if (c >= '@' && c <= 'I') return c - '@';
    if (c >= 'a' && c <= 'i') return -(c - 'a' + 1);
    return -10;
  }
  static int DifDigit(char c) {
    if (c == '%') return 0;
    if (c >= 'J' && c <= 'R') return c - 'J' + 1;
    if (c >= 'j' && c <= 'r') return -(c - 'j' + 1);
    return -10;
  }
  static int DupDigit(char c) {
    if (c >= 'S' && c <= 'Z') return c - 'S' + 1;
    if (c == 's') return 9;
    return 0;
  }
  // Whether a data section is compressed: then 'E' and 'e' are SQZ digits
  // (5 and -5), never exponents.
  static bool IsCompressed(std::span<const Line> lines) {
    for (const Line& line : lines) {
      for (const char c : line.text) {
        if (c == 'E' || c == 'e') continue;
        if (SqzDigit(c) != -10 || DifDigit(c) != -10 || DupDigit(c) != 0) return true;
      }
    }
    return false;
  }

  std::vector<Token> Tokens(const Line& line, bool compressed) const {
    std::vector<Token> tokens;
    const std::string_view s = line.text;
    std::size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      if (c == ' ' || c == '\t' || c == ',' || c == ';') {
        ++i;
        continue;
      }
      const std::size_t start = i;
      if (IsDigit(c) || c == '.' || c == '+' || c == '-') {
        if (c == '+' || c == '-') ++i;
        bool point = false;
        while (i < s.size() && (IsDigit(s[i]) || (s[i] == '.' && !point))) {
          if (s[i++] == '.') point = true;
        }
        if (!compressed && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
          std::size_t k = i + 1;
          if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
          if (k < s.size() && IsDigit(s[k])) {
            while (k < s.size() && IsDigit(s[k])) ++k;
            i = k;
          }
        }
        const std::string_view text = s.substr(start, i - start);
        tokens.push_back({Kind::Value, NumberOf(text, text, line.number), text, true});
      } else if (const int sqz = SqzDigit(c); sqz != -10) {
        tokens.push_back(Pseudo(Kind::Value, sqz, s, i, line.number));
      } else if (const int dif = DifDigit(c); dif != -10) {
        tokens.push_back(Pseudo(Kind::Difference, dif, s, i, line.number));
      } else if (const int dup = DupDigit(c); dup != 0) {
        ++i;
        double count = dup;
        while (i < s.size() && IsDigit(s[i])) {
          count = count * 10 + (s[i++] - '0');
          if (count > static_cast<double>(kMaxPoints)) {
            Fail(line.number,
                 "DUP count " + Quoted(s.substr(start, i - start)) + "... is more points than this reader takes");
          }
        }
        tokens.push_back({Kind::Duplicate, count, s.substr(start, i - start)});
      } else if (c == '?') {
        Fail(line.number, "a missing ordinate \"?\": the spectrum has a gap and cannot be used");
      } else {
        Fail(line.number, "unexpected character " + Quoted(s.substr(i, 1)) + " in the data");
      }
      // A number runs to a separator, a sign or a pseudo-digit, never into a
      // second decimal point.
      if (i < s.size() && s[i] == '.') {
        Fail(line.number, "unreadable number " + Quoted(s.substr(start, i - start + 1)) + "...");
      }
    }
    return tokens;
  }

  // An SQZ or DIF token: its character stands for the sign and first digit.
  Token Pseudo(Kind kind, int digit, std::string_view s, std::size_t& i, int line) const {
    const std::size_t start = i++;
    bool point = false;
    while (i < s.size() && (IsDigit(s[i]) || (s[i] == '.' && !point))) {
      if (s[i++] == '.') point = true;
    }
    std::string number = digit < 0 ? "-" : "";
    number += static_cast<char>('0' + (digit < 0 ? -digit : digit));
    number += s.substr(start + 1, i - start - 1);
    const std::string_view text = s.substr(start, i - start);
    return {kind, NumberOf(number, text, line), text};
  }

  double NumberOf(std::string_view number, std::string_view written, int line) const {
    const auto parsed = engine::ParseDecimal(number);
    if (parsed.status == engine::NumberStatus::Ok) return parsed.value;
    Fail(line, Quoted(written) + (parsed.status == engine::NumberStatus::OutOfRange ? " is beyond the range of a double"
                                                                                    : " is not a number"));
  }

  // The ordinates of an (X++(Y..Y)) table in file units (before YFACTOR),
  // with every X check, Y check and the point count verified.
  std::vector<double> Ordinates(std::span<const Line> lines, const Grid& grid, const Label& label) const {
    const bool compressed = IsCompressed(lines);
    std::vector<double> values;
    bool yCheckDue = false;  // the line before ended in a difference
    int previousLine = 0;
    // Half a step, plus the rounding of a check value to whole XFACTOR units.
    const double step = (grid.last - grid.first) / static_cast<double>(grid.count - 1);
    const double xTolerance = 0.5 * std::abs(step) + std::abs(grid.xFactor);
    for (const Line& line : lines) {
      const auto tokens = Tokens(line, compressed);
      if (tokens.empty()) continue;
      if (!tokens[0].plain) {
        Fail(line.number, "a data line must start with its X value, not " + Quoted(tokens[0].text));
      }
      if (tokens.size() == 1) Fail(line.number, "an X value without ordinates");

      // The points before this line; its first ordinate is a Y check when due.
      const std::size_t before = values.size() - (yCheckDue ? 1 : 0);
      const auto tooMany = [&](std::size_t onLine) {
        if (before + onLine > grid.count) {
          Fail(line.number, "more ordinates than ##NPOINTS=" + std::to_string(grid.count));
        }
      };
      std::vector<double> own;
      enum class Last { Value, Difference } last = Last::Value;  // what a DUP repeats
      bool afterDup = false;
      double difference = 0;
      for (std::size_t t = 1; t < tokens.size(); ++t) {
        const Token& token = tokens[t];
        switch (token.kind) {
          case Kind::Value:
            own.push_back(token.value);
            last = Last::Value;
            break;
          case Kind::Difference:
            if (own.empty()) {
              Fail(line.number,
                   "the first ordinate of a line must be absolute, not the difference " + Quoted(token.text));
            }
            difference = token.value;
            own.push_back(own.back() + difference);
            last = Last::Difference;
            break;
          case Kind::Duplicate: {
            if (own.empty()) Fail(line.number, "DUP " + Quoted(token.text) + " with nothing before it to repeat");
            if (afterDup) Fail(line.number, "DUP " + Quoted(token.text) + " right after another DUP");
            const auto count = static_cast<std::size_t>(token.value);
            if (before + own.size() + count - 1 > grid.count) {
              Fail(line.number, "DUP " + Quoted(token.text) + " runs past ##NPOINTS=" + std::to_string(grid.count));
            }
            for (std::size_t k = 1; k < count; ++k) {
              own.push_back(last == Last::Difference ? own.back() + difference : own.back());
            }
            break;
          }
        }
        afterDup = token.kind == Kind::Duplicate;
        tooMany(own.size());
      }

      if (yCheckDue) {
        const double expected = values.back();
        const double found = own.front();
        if (std::abs(found - expected) > 1e-12 * std::max({1.0, std::abs(found), std::abs(expected)})) {
          Fail(line.number, "Y check value " + ShortestText(found) + " does not match " + ShortestText(expected) +
                                " (end of line " + std::to_string(previousLine) + ")");
        }
        values.pop_back();  // the absolute value of the check replaces the summed one
      }

      // The X check: the abscissa of the line's first ordinate.
      const double expectedX = GridX(grid, before);
      const double foundX = tokens[0].value * grid.xFactor;
      if (!(std::abs(foundX - expectedX) <= xTolerance + 1e-12 * std::abs(expectedX))) {
        Fail(line.number, "X check value " + std::string(tokens[0].text) + " (X " + ShortestText(foundX) +
                              ") does not match point " + std::to_string(before + 1) + " at X " +
                              ShortestText(expectedX));
      }

      values.insert(values.end(), own.begin(), own.end());
      yCheckDue = last == Last::Difference;
      previousLine = line.number;
    }
    if (values.size() != grid.count) {
      Fail(lines.empty() ? label.line : lines.back().number,
           "##NPOINTS= is " + std::to_string(grid.count) + " but the data hold " + std::to_string(values.size()) +
               " ordinates" + (values.size() < grid.count ? ": the data are truncated" : ""));
    }
    return values;
  }

  // Ordinates times YFACTOR, abscissas on the grid in Hz, every value finite.
  // `firstY`: the header's first ordinate, nullptr when it gives none.
  MeasuredSpectrum OnGrid(const Grid& grid, std::span<const double> ordinates, double yFactor, double hertz,
                          const double* firstY, int line) const {
    MeasuredSpectrum spectrum;
    spectrum.x.resize(grid.count);
    spectrum.y.resize(grid.count);
    double largest = 0;
    for (std::size_t i = 0; i < grid.count; ++i) {
      spectrum.x[i] = GridX(grid, i) * hertz;
      spectrum.y[i] = ordinates[i] * yFactor;
      if (!std::isfinite(spectrum.y[i])) {
        Fail(line, "ordinate " + std::to_string(i + 1) + ", " + ShortestText(ordinates[i]) + " times the Y factor " +
                       ShortestText(yFactor) + ", is beyond the range of a double");
      }
      if (!std::isfinite(spectrum.x[i])) {
        Fail(line, "X of point " + std::to_string(i + 1) + " in Hz is beyond the range of a double");
      }
      largest = std::max(largest, std::abs(spectrum.y[i]));
    }
    // The first ordinate as the header states it, to the precision such a
    // header value is usually written with.
    if (firstY) {
      const double y0 = spectrum.y[0];
      const double tolerance = 1e-4 * std::max(std::abs(y0), std::abs(*firstY)) + 1e-7 * largest + std::abs(yFactor);
      if (!(std::abs(y0 - *firstY) <= tolerance)) {
        Fail(line, "the first ordinate is " + ShortestText(y0) + " after the Y factor " + ShortestText(yFactor) +
                       " but the header's first Y is " + ShortestText(*firstY));
      }
    }
    CheckAbscissa(spectrum.x, file_, [&](std::size_t) { return line; });
    return spectrum;
  }

  MeasuredSpectrum FromXyData(const Block& block, const Label& data) const {
    const auto& labels = block.labels;
    if (Form(data.value) != "(X++(Y..Y))") {
      Fail(data.line, "##XYDATA=" + std::string(data.value) + ": only (X++(Y..Y)) tables can be read");
    }
    const double first = Number(Required(labels, "FIRSTX", "FIRSTX", data.line));
    const double last = Number(Required(labels, "LASTX", "LASTX", data.line));
    const Label& npoints = Required(labels, "NPOINTS", "NPOINTS", data.line);
    const std::size_t count = PointCount(npoints.value, "##NPOINTS=", npoints.line);
    const Label* xFactor = Unique(labels, "XFACTOR");
    const Label* yFactor = Unique(labels, "YFACTOR");
    const Label* firstY = Unique(labels, "FIRSTY");
    const Label& units = Required(labels, "XUNITS", "XUNITS", data.line);
    const Scale scale = ScaleOf(units.value, "##XUNITS=", units.line, labels);
    const Grid grid =
        MakeGrid(first, last, count, xFactor ? Factor(xFactor->value, "##XFACTOR=", xFactor->line) : 1.0, npoints.line);
    if (const Label* delta = Unique(labels, "DELTAX")) {
      // DELTAX is written rounded; it must still give the same point count.
      const double step = Number(*delta);
      const double implied = (last - first) / step + 1;
      if (!(std::abs(implied - static_cast<double>(count)) <= 0.5)) {
        Fail(delta->line, "##DELTAX= " + ShortestText(step) + " does not fit FIRSTX " + ShortestText(first) +
                              ", LASTX " + ShortestText(last) + " and NPOINTS " + std::to_string(count));
      }
    }
    const auto ordinates = Ordinates(data.data, grid, data);
    const double headerFirstY = firstY ? Number(*firstY) : 0.0;
    auto spectrum = OnGrid(grid, ordinates, yFactor ? Factor(yFactor->value, "##YFACTOR=", yFactor->line) : 1.0,
                           scale.hertzPerUnit, firstY ? &headerFirstY : nullptr, data.line);
    Finish(spectrum, labels, scale, data.line);
    return spectrum;
  }

  MeasuredSpectrum FromXyPoints(const Block& block, const Label& data) const {
    const auto& labels = block.labels;
    if (Form(data.value) != "(XY..XY)") {
      Fail(data.line, "##XYPOINTS=" + std::string(data.value) + ": only (XY..XY) pairs can be read");
    }
    const Label& units = Required(labels, "XUNITS", "XUNITS", data.line);
    const Scale scale = ScaleOf(units.value, "##XUNITS=", units.line, labels);
    const double hertz = scale.hertzPerUnit;
    const Label* xFactorLabel = Unique(labels, "XFACTOR");
    const Label* yFactorLabel = Unique(labels, "YFACTOR");
    const double xFactor = xFactorLabel ? Factor(xFactorLabel->value, "##XFACTOR=", xFactorLabel->line) : 1.0;
    const double yFactor = yFactorLabel ? Factor(yFactorLabel->value, "##YFACTOR=", yFactorLabel->line) : 1.0;

    MeasuredSpectrum spectrum;
    std::vector<int> lineOf;
    for (const Line& line : data.data) {
      const auto tokens = Tokens(line, false);
      if (tokens.size() % 2 != 0) Fail(line.number, "an X value without its Y value");
      for (std::size_t t = 0; t < tokens.size(); t += 2) {
        for (std::size_t k = t; k < t + 2; ++k) {
          if (!tokens[k].plain) Fail(line.number, Quoted(tokens[k].text) + ": (XY..XY) pairs are plain numbers");
        }
        const double x = tokens[t].value * xFactor * hertz;
        const double y = tokens[t + 1].value * yFactor;
        if (!std::isfinite(x) || !std::isfinite(y)) {
          Fail(line.number, "the pair " + Quoted(tokens[t].text) + ", " + Quoted(tokens[t + 1].text) +
                                " is beyond the range of a double after its factors");
        }
        spectrum.x.push_back(x);
        spectrum.y.push_back(y);
        lineOf.push_back(line.number);
        if (spectrum.x.size() > kMaxPoints) {
          Fail(line.number, "more points than this reader takes (" + std::to_string(kMaxPoints) + ")");
        }
      }
    }
    if (const Label* npoints = Unique(labels, "NPOINTS")) {
      const std::size_t count = PointCount(npoints->value, "##NPOINTS=", npoints->line);
      if (count != spectrum.x.size()) {
        Fail(data.data.empty() ? data.line : data.data.back().number,
             "##NPOINTS= is " + std::to_string(count) + " but the data hold " + std::to_string(spectrum.x.size()) +
                 " pairs" + (spectrum.x.size() < count ? ": the data are truncated" : ""));
      }
    }
    if (spectrum.x.empty()) Fail(data.line, "##XYPOINTS= holds no data");
    CheckAbscissa(spectrum.x, file_, [&](std::size_t i) { return lineOf[i]; });
    Finish(spectrum, labels, scale, data.line);
    return spectrum;
  }

  // The real page of a one-dimensional NMR ##NTUPLES= table: each attribute
  // label lists one entry per variable (X, R, I, ...) in ##SYMBOL= order, and
  // the page whose ##DATA TABLE= is (X++(R..R)) holds the real spectrum.
  MeasuredSpectrum FromNtuples(const Block& block) const {
    const auto& labels = block.labels;
    std::size_t begin = 0;
    while (labels[begin].name != "NTUPLES") ++begin;
    std::size_t end = begin + 1;
    while (end < labels.size() && labels[end].name != "ENDNTUPLES") ++end;
    const std::span<const Label> table(labels.data() + begin + 1, end - begin - 1);
    const int tableLine = labels[begin].line;

    // Attributes, from before the first page.
    std::vector<Label> attributes;
    for (const Label& label : table) {
      if (label.name == "PAGE") break;
      attributes.push_back(label);
    }
    const auto entries = [](std::string_view list) {
      std::vector<std::string_view> out;
      while (true) {
        const auto comma = list.find(',');
        out.push_back(TrimBlanks(list.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
      return out;
    };
    const Label& symbol = Required(attributes, "SYMBOL", "SYMBOL", tableLine);
    const auto symbols = entries(symbol.value);
    const auto column = [&](std::string_view wanted) {
      for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (NormalisedLabel(symbols[i]) == wanted) return i;
      }
      Fail(symbol.line, "##SYMBOL= has no " + std::string(wanted) + " variable");
    };
    const std::size_t xColumn = column("X");
    const std::size_t rColumn = column("R");

    // The real page, and the labels it gives for itself (##NPOINTS=, and
    // ##FIRST=, ##LAST=, ##FACTOR=, ... that stand for the table's own).
    const Label* data = nullptr;
    std::span<const Label> page;
    for (std::size_t i = 0; i < table.size() && data == nullptr; ++i) {
      if (table[i].name != "PAGE") continue;
      std::size_t k = i + 1;
      for (; k < table.size() && table[k].name != "PAGE"; ++k) {
        if (table[k].name == "DATATABLE" && Form(table[k].value) == "(X++(R..R))") data = &table[k];
      }
      page = table.subspan(i + 1, k - i - 1);
    }
    if (data == nullptr) Fail(tableLine, "the ##NTUPLES= table has no real page (##DATA TABLE= (X++(R..R)))");

    struct Entry {
      std::string_view text;  // empty when absent
      int line;
    };
    const auto entry = [&](std::string_view name, std::size_t index, bool required) -> Entry {
      const Label* label = Unique(page, name);
      if (label == nullptr) label = Unique(attributes, name);
      if (label == nullptr) {
        if (required) Fail(tableLine, "the ##NTUPLES= table has no ##" + std::string(name) + "=");
        return {{}, tableLine};
      }
      const auto list = entries(label->value);
      if (index >= list.size() || list[index].empty()) {
        if (required) {
          Fail(label->line, "##" + std::string(label->written) + "= has no entry for " + std::string(symbols[index]));
        }
        return {{}, label->line};
      }
      return {list[index], label->line};
    };

    const Entry xUnits = entry("UNITS", xColumn, true);
    const Scale scale = ScaleOf(xUnits.text, "the X unit", xUnits.line, labels);
    std::size_t count;
    if (const Label* pageCount = Unique(page, "NPOINTS")) {
      count = PointCount(pageCount->value, "##NPOINTS=", pageCount->line);
    } else {
      count = PointCount(entry("VARDIM", xColumn, true).text, "##VAR_DIM= of X", tableLine);
    }
    const Entry first = entry("FIRST", xColumn, true);
    const Entry last = entry("LAST", xColumn, true);
    const Entry xFactor = entry("FACTOR", xColumn, false);
    const Entry rFactor = entry("FACTOR", rColumn, false);
    const Entry firstR = entry("FIRST", rColumn, false);
    const double firstRValue = firstR.text.empty() ? 0.0 : Number(firstR.text, "the first R", firstR.line);

    const Grid grid =
        MakeGrid(Number(first.text, "the first X", first.line), Number(last.text, "the last X", last.line), count,
                 xFactor.text.empty() ? 1.0 : Factor(xFactor.text, "the X factor", xFactor.line), data->line);
    const auto ordinates = Ordinates(data->data, grid, *data);
    auto spectrum =
        OnGrid(grid, ordinates, rFactor.text.empty() ? 1.0 : Factor(rFactor.text, "the R factor", rFactor.line),
               scale.hertzPerUnit, firstR.text.empty() ? nullptr : &firstRValue, data->line);
    Finish(spectrum, labels, scale, data->line);
    return spectrum;
  }

  std::string_view file_;
};

}  // namespace

// Why a block that holds a table is not a 1D spectrum, or "": a free
// induction decay (a signal in time) or a spectrum of two or more frequency
// dimensions, told by ##DATA TYPE=, ##NTUPLES= or ##NUMDIM=.
struct NotOneDimensional {
  std::string what;  // "an FID (##DATA TYPE= NMR FID), a signal in time, not a spectrum"
  int line = 0;
};
NotOneDimensional KindOf(const Block& block) {
  const Label* type = nullptr;
  const Label* tuples = nullptr;
  const Label* numdim = nullptr;
  const Label* variables = nullptr;
  int independents = 0;
  for (const Label& label : block.labels) {
    if (label.name == "DATATYPE" && type == nullptr) type = &label;
    if (label.name == "NTUPLES" && tuples == nullptr) tuples = &label;
    if (label.name == "NUMDIM" && numdim == nullptr) numdim = &label;
    if (label.name == "VARTYPE") {
      if (variables == nullptr) variables = &label;
      std::string_view list = label.value;
      for (auto at = list.find(','); true; at = list.find(',')) {
        if (NormalisedLabel(list.substr(0, at)) == "INDEPENDENT") ++independents;
        if (at == std::string_view::npos) break;
        list.remove_prefix(at + 1);
      }
    }
  }
  const Label* named = type != nullptr ? type : tuples;
  const std::string kind = named != nullptr ? NormalisedLabel(named->value) : "";
  const std::string stated =
      named != nullptr ? "##" + std::string(named->written) + "= " + std::string(named->value) : std::string();
  if (kind.find("FID") != std::string::npos) {
    return {"an FID (" + stated + "), a signal in time, not a spectrum", named->line};
  }
  int dimensions = independents;
  if (numdim != nullptr) {
    const auto parsed = engine::ParseDecimal(TrimBlanks(numdim->value));
    if (parsed.status == engine::NumberStatus::Ok && parsed.value >= 1 && parsed.value <= 99) {
      dimensions = static_cast<int>(parsed.value);
    }
  }
  const bool manyNamed = kind.starts_with("ND") || kind.starts_with("2D") || kind.starts_with("3D");
  if (dimensions < 2 && !manyNamed) return {};
  // Said by the data type, else by ##NUMDIM=, else by the independent variables.
  const Label* said = named != nullptr ? named : numdim != nullptr ? numdim : variables;
  const int line = said != nullptr ? said->line : block.line;
  const std::string source =
      named != nullptr    ? stated
      : numdim != nullptr ? "##NUMDIM= " + std::string(numdim->value)
                          : std::to_string(independents) + " independent variables in ##VAR_TYPE=";
  if (dimensions < 2) return {"a multidimensional spectrum (" + source + ")", line};
  return {
      "a " + std::to_string(dimensions) + "D spectrum (" + source + ", " + std::to_string(dimensions) + " dimensions)",
      line};
}

MeasuredSpectrum ReadJcamp(std::string_view content, std::string_view fileName, const ReadOptions& options) {
  const Reader reader(fileName);
  const auto blocks = reader.Blocks(content);
  const Block* first = nullptr;
  NotOneDimensional other;  // the first table that is not a 1D spectrum
  std::size_t spectra = 0;
  bool peakTable = false;
  for (const Block& block : blocks) {
    const bool table = std::any_of(block.labels.begin(), block.labels.end(),
                                   [](const Label& label) { return IsSpectrumLabel(label.name); });
    peakTable = peakTable || std::any_of(block.labels.begin(), block.labels.end(), [](const Label& label) {
                  return label.name == "PEAKTABLE" || label.name == "PEAKASSIGNMENTS";
                });
    if (!table) continue;
    if (const NotOneDimensional kind = KindOf(block); !kind.what.empty()) {
      if (other.what.empty()) other = kind;
      continue;
    }
    if (first == nullptr) first = &block;
    ++spectra;
  }
  if (first == nullptr && !other.what.empty()) {
    reader.Fail(other.line, "the file holds " + other.what + "; only 1D spectra can be read");
  }
  if (first == nullptr) {
    reader.Fail(0, std::string("no spectrum: no ##XYDATA=, ##XYPOINTS= or ##NTUPLES= table") +
                       (peakTable ? " (a peak table is not a spectrum)" : ""));
  }
  if (options.column) {
    reader.Fail(0, "a JCAMP-DX file has one ordinate per point; a column applies to CSV and text files only");
  }
  auto spectrum = reader.Spectrum(*first);
  if (spectra > 1) {
    const std::string note = "file holds " + std::to_string(spectra) + " spectra; the first is used";
    spectrum.note = spectrum.note.empty() ? note : note + "; " + spectrum.note;
  }
  return spectrum;
}

}  // namespace formats::detail
