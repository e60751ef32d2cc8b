/*
 * Converts frequency ranges from the command line or a scan file into Hz, and derives from --axis
 * the X column, the file axis, the JCAMP-DX units and the plot axis. RangeInHertz also guards a
 * range of bare numbers that was likely meant as ppm: it counts the spectrum's points under both
 * readings and either notes, throws, or stays silent.
 */
#include "tools/frequency_axis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/model.h"
#include "engine/run.h"
#include "formats/scan_files.h"

namespace cwnmr {
namespace {

// Seven significant digits: enough to tell where a range lies.
std::string Short(double value) {
  char text[32];
  // `to_chars` in general format with 7 significant digits, for example 2281.9453 as "2281.945";
  // the string ends where `to_chars` stopped writing.
  return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 7).ptr);
}

}  // namespace

HertzRange RangeInHertz(const engine::FrequencyRangeText& range, std::span<const double> x, std::string_view fileName,
                        double sf) {
  HertzRange hertz{engine::FrequencyInHertz(range.low, range.text, sf),
                   engine::FrequencyInHertz(range.high, range.text, sf), {}};
  // Without points, with a unit on either end, or with `sf` unknown there is nothing to compare,
  // and the converted range is returned as is.
  if (x.empty() || range.low.unitGiven || range.high.unitGiven || !(sf > 0)) return hertz;
  const auto pointsIn = [&](double low, double high) {
    // Reversed limits such as 7.6:6.7 count the same points as 6.7:7.6.
    if (low > high) std::swap(low, high);
    return std::count_if(x.begin(), x.end(), [&](double f) { return f >= low && f <= high; });
  };
  // Bare numbers such as 6.7:7.6 were likely meant as shifts when the
  // spectrum lies at their ppm reading.
  const double largest = std::numeric_limits<double>::max() / sf;  // the ppm reading stays finite
  // Ends so large that multiplying by `sf` would overflow are kept in Hz without the check.
  if (std::fabs(hertz.low) > largest || std::fabs(hertz.high) > largest) return hertz;
  const auto inHertz = pointsIn(hertz.low, hertz.high);
  // The ppm reading is the value times `sf` in Hz: 6.7:7.6 at SF 300.13 is 2010.871:2280.988 Hz.
  // If that holds no point either, the Hz reading stands with no note.
  if (pointsIn(hertz.low * sf, hertz.high * sf) == 0) return hertz;
  const std::string ppmText =
      engine::ShortestValueText(range.low.value) + "ppm:" + engine::ShortestValueText(range.high.value) + "ppm";
  const std::string atSf = " ppm at SF " + engine::ShortestValueText(sf);
  // No point in Hz while the ppm reading has some: the range is refused rather than fitted over
  // nothing.
  if (inHertz == 0) {
    const auto [lowest, highest] = std::minmax_element(x.begin(), x.end());
    throw engine::InputError("--range " + range.text + " holds no point of " + std::string(fileName) + " (" +
                             Short(*lowest) + " to " + Short(*highest) + " Hz); in" + atSf +
                             " it would: write " + ppmText);
  }
  // Both readings hold points: Hz is kept and the note says how to ask for ppm.
  hertz.note = "--range " + range.text + " is read in Hz (" + std::to_string(inHertz) + " points of " +
               std::string(fileName) + "); for" + atSf + " write " + ppmText;
  return hertz;
}

ScanRange ScanInHertz(ScanRange range, double sf) {
  // Only an end flagged as ppm is converted; its flag is then cleared so the returned copy reads
  // as Hz.
  const auto inHertz = [&](double& value, bool& ppm, const std::string& text, const char* end) {
    if (!ppm) return;
    try {
      value = engine::FrequencyInHertz({value, engine::FrequencyUnit::Ppm, true}, text, sf);
    } catch (const engine::ConversionError& error) {
      // The message is prefixed with the scan's key and the end, FROM or TO.
      throw engine::ConversionError(range.key + " " + end + ": " + error.what(), range.key);
    }
    ppm = false;
  };
  inHertz(range.from, range.fromPpm, range.fromText, "FROM");
  inHertz(range.to, range.toPpm, range.toText, "TO");
  return range;
}

void CheckAxis(const CommandLine& line, double sf, std::string_view source) {
  // Any axis other than Hz needs a known frequency; 0, negative and NaN count as unknown.
  if (line.axis != Axis::Hz && !(sf > 0)) {
    throw UsageError{"--axis ppm needs the spectrometer frequency: " + std::string(source)};
  }
}

std::vector<double> XColumn(const CommandLine& line, std::span<const double> hertz, double sf) {
  return formats::AxisValues(hertz, FileAxis(line, sf));
}

formats::ScanAxis FileAxis(const CommandLine& line, double sf) { return {sf, line.axis != Axis::Hz}; }

formats::JcampXUnits JcampUnits(const CommandLine& line) {
  return line.axis == Axis::Hz ? formats::JcampXUnits::Hertz : formats::JcampXUnits::Ppm;
}

std::string XColumnName(const CommandLine& line) { return line.axis == Axis::Hz ? "frequency" : "ppm"; }

display::FrequencyAxis PlotAxis(const CommandLine& line, double sf) {
  if (line.axis == Axis::Hz) return {};
  // The second member is true only for Axis::Ppm.
  return {sf, line.axis == Axis::Ppm};
}

}  // namespace cwnmr
