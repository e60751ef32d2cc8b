#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "formats/format_error.h"
#include "formats/grid.h"
#include "formats/jcamp.h"
#include "formats/limits.h"
#include "formats/text.h"

namespace formats {

std::vector<std::pair<std::string, std::string>> RunLabels(const engine::ParameterSet& values) {
  std::vector<std::pair<std::string, std::string>> labels{{"PROGRAM", std::string(values.GetModel().Name())}};
  const auto parameters = values.GetModel().Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (!values.Exists(parameters[i])) continue;
    labels.emplace_back(parameters[i].key, engine::ValueText(parameters[i], values.At(i)));
  }
  labels.emplace_back("OBSERVE", engine::ObservationText(values.observation));
  return labels;
}

namespace {

constexpr int kLineLimit = 80;
// Ordinates and X check values stay within a signed 32-bit integer, which
// every reader holds exactly.
constexpr double kLargestInteger = 2147483647.0;
// Farthest that a point may lie from the even grid, in steps, to be written as
// (X++(Y..Y)), where a reader places it on the grid: a shift that no plot or
// fit can see. Sweeps stay far below it unless their steps are within a few
// thousand rounding units of their frequencies; those go out as exact pairs.
constexpr double kGridTolerance = 1e-3;

// m * 10^k as the double nearest to it (std::pow need not be correctly rounded).
double Decimal(std::int64_t m, int k) {
  const std::string text = std::to_string(m) + "e" + std::to_string(k);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}
double PowerOfTen(int k) { return Decimal(1, k); }

std::string OneLine(std::string_view text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line;
}

void Label(std::string& out, std::string_view name, std::string_view value) {
  const std::string line = OneLine(value);
  if (const std::string why = UnwritableText(line); !why.empty()) {
    throw FormatError("cannot write ##" + std::string(name) + ": " + why);
  }
  out += "##";
  out += name;
  out += '=';
  out += line;
  out += '\n';
}

void NumberLabel(std::string& out, std::string_view name, double value) { Label(out, name, ShortestText(value)); }

// The pseudo-digit forms: the sign and first digit of an integer as one
// character, the other digits as they are.
void AppendPseudo(std::string& out, std::int64_t value, const char* positive, const char* negative) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  const int first = digits[0] - '0';
  out += value < 0 ? negative[first] : positive[first];
  out.append(digits, 1);
}
void AppendSqz(std::string& out, std::int64_t value) { AppendPseudo(out, value, "@ABCDEFGHI", "@abcdefghi"); }
void AppendDif(std::string& out, std::int64_t value) { AppendPseudo(out, value, "%JKLMNOPQR", "%jklmnopqr"); }
void AppendDup(std::string& out, std::int64_t count) { AppendPseudo(out, count, " STUVWXYZs", ""); }

bool IsEvenGrid(std::span<const double> x) {
  const std::size_t n = x.size();
  if (n < 2) return false;
  const double first = x.front();
  const double last = x.back();
  const double step = (last - first) / static_cast<double>(n - 1);
  if (!std::isfinite(last - first) || step == 0) return false;
  double previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double g = detail::GridX(first, last, n, i);
    if (!(std::abs(x[i] - g) <= kGridTolerance * std::abs(step))) return false;
    if (i > 0 && !(step > 0 ? g > previous : g < previous)) return false;
    previous = g;
  }
  return true;
}

void CheckFinite(std::span<const double> values, const char* axis) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      throw FormatError("cannot write " + std::string(axis) + " " + ShortestText(values[i]) + " of point " +
                        std::to_string(i + 1) + ": only finite numbers are written");
    }
  }
}

// (X++(Y..Y)) in DIFDUP form. Each line: the X check value (X of its first
// ordinate over XFACTOR), the first ordinate in SQZ form, then differences in
// DIF form, a run of equal differences as one DIF and its DUP count. The next
// line starts again at the last ordinate of the line before (the Y check),
// and a last line holds the final point alone, so that a reader can check the
// final difference too.
void AppendXyData(std::string& out, const JcampSpectrum& spectrum, std::span<const double> x,
                  std::string_view xUnits) {
  const auto& y = spectrum.y;
  const std::size_t n = x.size();
  const double first = x.front();
  const double last = x.back();
  const double step = (last - first) / static_cast<double>(n - 1);

  // XFACTOR: a power of ten near a thousandth of a step, so that the check
  // values resolve the grid finely, unless the abscissas would then pass 2^31.
  int xExponent = std::clamp(static_cast<int>(std::floor(std::log10(std::abs(step)))) - 3, -300, 300);
  double xFactor = PowerOfTen(xExponent);
  const double widestX = std::max(std::abs(first), std::abs(last));
  while (std::round(widestX / xFactor) > kLargestInteger) xFactor = PowerOfTen(++xExponent);

  // YFACTOR: the smallest power of ten that keeps the largest |y| within 2^31
  // units, so that rounding loses less than 2.4e-9 of it.
  double largest = 0;
  for (const double value : y) largest = std::max(largest, std::abs(value));
  double yFactor = 1;
  int yExponent = 0;
  if (largest > 0) {
    yExponent = std::clamp(static_cast<int>(std::ceil(std::log10(largest) - std::log10(kLargestInteger))), -300, 300);
    yFactor = PowerOfTen(yExponent);
    while (std::round(largest / yFactor) > kLargestInteger) yFactor = PowerOfTen(++yExponent);
  }
  std::vector<std::int64_t> ordinate(n);
  for (std::size_t i = 0; i < n; ++i) ordinate[i] = std::llround(y[i] / yFactor);
  const auto [lowest, highest] = std::minmax_element(ordinate.begin(), ordinate.end());

  Label(out, "DATA CLASS", "XYDATA");
  Label(out, "XUNITS", xUnits);
  Label(out, "YUNITS", "ARBITRARY UNITS");
  NumberLabel(out, "FIRSTX", first);
  NumberLabel(out, "LASTX", last);
  NumberLabel(out, "DELTAX", step);
  Label(out, "NPOINTS", std::to_string(n));
  NumberLabel(out, "XFACTOR", xFactor);
  NumberLabel(out, "YFACTOR", yFactor);
  // Ordinates in the header as the exact decimals that they stand for.
  NumberLabel(out, "FIRSTY", Decimal(ordinate[0], yExponent));
  NumberLabel(out, "MAXY", Decimal(*highest, yExponent));
  NumberLabel(out, "MINY", Decimal(*lowest, yExponent));
  for (const auto& [key, value] : spectrum.userLabels) Label(out, "$" + key, value);
  Label(out, "XYDATA", "(X++(Y..Y))");

  const auto startLine = [&](std::string& line, std::size_t i) {
    line = std::to_string(std::llround(x[i] / xFactor));
    AppendSqz(line, ordinate[i]);
  };
  std::string line;
  std::string token;
  std::size_t i = 0;  // the last ordinate written
  bool fresh = true;  // nothing but the start on the line yet
  startLine(line, 0);
  while (i + 1 < n) {
    const std::int64_t difference = ordinate[i + 1] - ordinate[i];
    std::size_t run = 1;
    while (i + run + 1 < n && ordinate[i + run + 1] - ordinate[i + run] == difference) ++run;
    token.clear();
    AppendDif(token, difference);
    if (run > 1) AppendDup(token, static_cast<std::int64_t>(run));
    if (!fresh && line.size() + token.size() > kLineLimit) {
      out += line;
      out += '\n';
      startLine(line, i);
      fresh = true;
      continue;
    }
    line += token;
    fresh = false;
    i += run;
  }
  out += line;
  out += '\n';
  startLine(line, n - 1);
  out += line;
  out += '\n';
}

// (XY..XY): one pair per line in shortest exact texts, factors 1.
void AppendXyPoints(std::string& out, const JcampSpectrum& spectrum, std::span<const double> x,
                  std::string_view xUnits) {
  const auto& y = spectrum.y;
  const auto [lowest, highest] = std::minmax_element(y.begin(), y.end());
  Label(out, "DATA CLASS", "XYPOINTS");
  Label(out, "XUNITS", xUnits);
  Label(out, "YUNITS", "ARBITRARY UNITS");
  NumberLabel(out, "FIRSTX", x.front());
  NumberLabel(out, "LASTX", x.back());
  Label(out, "NPOINTS", std::to_string(x.size()));
  Label(out, "XFACTOR", "1");
  Label(out, "YFACTOR", "1");
  NumberLabel(out, "FIRSTY", y.front());
  NumberLabel(out, "MAXY", *highest);
  NumberLabel(out, "MINY", *lowest);
  for (const auto& [key, value] : spectrum.userLabels) Label(out, "$" + key, value);
  Label(out, "XYPOINTS", "(XY..XY)");
  for (std::size_t i = 0; i < x.size(); ++i) {
    AppendShortest(out, x[i]);
    out += ',';
    AppendShortest(out, y[i]);
    out += '\n';
  }
}

void AppendBlock(std::string& out, const JcampSpectrum& spectrum, int blockId) {
  if (spectrum.x.size() != spectrum.y.size()) throw std::invalid_argument("WriteJcamp: x and y differ in length");
  if (spectrum.x.empty()) throw FormatError("no points to write as JCAMP-DX");
  CheckSpectrumSize(spectrum.x.size());
  for (const auto& [key, value] : spectrum.userLabels) {
    const bool bad = key.empty() || std::any_of(key.begin(), key.end(), [](char c) {
                       return c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                     });
    if (bad) {
      throw std::invalid_argument("WriteJcamp: user label key \"" + key +
                                  "\" is empty or holds '=' or a control character");
    }
  }
  CheckFinite(spectrum.x, "X");
  CheckFinite(spectrum.y, "Y");
  // The reader takes a positive frequency (0 stands for none: not written)
  // and drops what follows "$$" as a comment.
  if (!(spectrum.spectrometerFrequency >= 0 && std::isfinite(spectrum.spectrometerFrequency))) {
    throw FormatError("cannot write ##.OBSERVE FREQUENCY: " + ShortestText(spectrum.spectrometerFrequency) +
                      "; a spectrometer frequency is a positive number of MHz, or 0 when unknown");
  }
  if (spectrum.nucleus.find("$$") != std::string::npos) {
    throw FormatError("cannot write ##.OBSERVE NUCLEUS: " + detail::Quoted(spectrum.nucleus) +
                      " holds \"$$\", which starts a comment in JCAMP-DX");
  }

  // On a ppm axis the abscissas are x / SF, which the reader multiplies back.
  std::vector<double> ppm;
  if (spectrum.xUnits == JcampXUnits::Ppm) {
    if (!(spectrum.spectrometerFrequency > 0)) {
      throw FormatError("cannot write X in ppm without the spectrometer frequency (##.OBSERVE FREQUENCY=)");
    }
    ppm.resize(spectrum.x.size());
    for (std::size_t i = 0; i < ppm.size(); ++i) ppm[i] = spectrum.x[i] / spectrum.spectrometerFrequency;
    CheckFinite(ppm, "X in ppm");
    for (std::size_t i = 1; i < ppm.size(); ++i) {
      if (ppm[i] == ppm[i - 1] && spectrum.x[i] != spectrum.x[i - 1]) {
        throw FormatError("cannot write X in ppm: points " + std::to_string(i) + " and " + std::to_string(i + 1) +
                          " (" + ShortestText(spectrum.x[i - 1]) + " and " + ShortestText(spectrum.x[i]) +
                          " Hz) fall on the same ppm value");
      }
    }
  }
  const std::span<const double> x = ppm.empty() ? std::span<const double>(spectrum.x) : std::span<const double>(ppm);
  const std::string_view xUnits = ppm.empty() ? "HZ" : "PPM";

  Label(out, "TITLE", spectrum.title);
  Label(out, "JCAMP-DX", "5.01");
  if (blockId > 0) Label(out, "BLOCK_ID", std::to_string(blockId));
  Label(out, "DATA TYPE", "NMR SPECTRUM");
  Label(out, "ORIGIN", spectrum.origin.empty() ? "unknown" : spectrum.origin);
  Label(out, "OWNER", spectrum.owner.empty() ? "unknown" : spectrum.owner);
  if (spectrum.spectrometerFrequency > 0) NumberLabel(out, ".OBSERVE FREQUENCY", spectrum.spectrometerFrequency);
  if (!spectrum.nucleus.empty()) Label(out, ".OBSERVE NUCLEUS", "^" + spectrum.nucleus);
  if (IsEvenGrid(x)) {
    AppendXyData(out, spectrum, x, xUnits);
  } else {
    AppendXyPoints(out, spectrum, x, xUnits);
  }
  Label(out, "END", "");
}

}  // namespace

std::string WriteJcamp(const JcampSpectrum& spectrum) {
  std::string out;
  AppendBlock(out, spectrum, 0);
  CheckFileSize(out.size(), kMaxSpectrumFileBytes, "a spectrum file");
  return out;
}

std::string WriteJcampBlocks(std::string_view title, std::span<const JcampSpectrum> blocks) {
  if (blocks.empty()) throw FormatError("no spectra to write as JCAMP-DX");
  std::string out;
  Label(out, "TITLE", title);
  Label(out, "JCAMP-DX", "5.01");
  Label(out, "DATA TYPE", "LINK");
  Label(out, "BLOCKS", std::to_string(blocks.size()));
  for (std::size_t i = 0; i < blocks.size(); ++i) AppendBlock(out, blocks[i], static_cast<int>(i + 1));
  Label(out, "END", "");
  CheckFileSize(out.size(), kMaxSpectrumFileBytes, "a spectrum file");
  return out;
}

}  // namespace formats
