/*
 * Turns completed runs into CSV and JCAMP-DX text. The CSV paths convert the Hz sweep with
 * AxisValues before writing. The JCAMP-DX paths copy Hz into a JcampSpectrum through JcampBlock
 * and pass the axis on as units and frequency. A scan as CSV needs one shared sweep, since its
 * table has a single X column taken from the first run.
 */
#include "formats/scan_files.h"

#include <algorithm>

#include "formats/csv.h"
#include "formats/format_error.h"
#include "formats/jcamp.h"

namespace formats {

namespace {

JcampSpectrum JcampBlock(std::string_view title, std::string_view origin, const ScanSpectrum& run, ScanAxis axis) {
  JcampSpectrum block;
  block.title = title;
  block.x.assign(run.x.begin(), run.x.end());  // the writer puts a ppm axis as x / SF
  block.y.assign(run.y.begin(), run.y.end());
  block.spectrometerFrequency = axis.sf;
  block.xUnits = axis.ppm ? JcampXUnits::Ppm : JcampXUnits::Hertz;
  block.userLabels = run.labels;
  block.origin = origin;
  return block;
}

}  // namespace

std::vector<double> AxisValues(std::span<const double> hertz, ScanAxis axis) {
  // !(sf > 0) also refuses a NaN frequency; 400 Hz at sf 400 MHz becomes 1 ppm.
  if (axis.ppm && !(axis.sf > 0)) throw FormatError("a ppm axis needs the spectrometer frequency");
  std::vector<double> x(hertz.begin(), hertz.end());
  // delta = f / SF: Hz over MHz is ppm.
  if (axis.ppm) std::transform(x.begin(), x.end(), x.begin(), [&](double f) { return f / axis.sf; });
  return x;
}

std::string RunCsv(const ScanSpectrum& run, ScanAxis axis) { return SpectrumCsv(AxisValues(run.x, axis), run.y); }

std::string RunJcamp(std::string_view title, std::string_view origin, const ScanSpectrum& run, ScanAxis axis) {
  return WriteJcamp(JcampBlock(title, origin, run, axis));
}

bool SharesOneSweep(std::span<const ScanSpectrum> runs) {
  return std::all_of(runs.begin(), runs.end(), [&](const ScanSpectrum& run) {
    // The four-iterator std::equal also compares lengths, so a shorter sweep counts as different;
    // an empty span makes all_of true without reaching front().
    return std::equal(run.x.begin(), run.x.end(), runs.front().x.begin(), runs.front().x.end());
  });
}

std::string SweepsDifferMessage(std::string_view key) {
  return "the runs of the scan of " + std::string(key) +
         " sweep different frequencies, which one CSV table cannot hold";
}

std::string ScanCsv(std::string_view key, std::span<const ScanSpectrum> runs, ScanAxis axis) {
  if (runs.empty()) throw FormatError("no spectra to write as CSV");
  if (!SharesOneSweep(runs)) throw FormatError(SweepsDifferMessage(key));
  // Every run's x matches the first here, so the first run's axis serves as the one X column.
  const std::vector<double> x = AxisValues(runs.front().x, axis);
  std::vector<std::string> header{axis.ppm ? "ppm" : "frequency"};
  std::vector<std::span<const double>> columns{x};
  for (const ScanSpectrum& run : runs) {
    header.push_back(std::string(key) + "=" + run.valueText);
    // Each run adds one column after the X column, in the order of runs, matching its header
    // "KEY=value".
    columns.push_back(run.y);
  }
  return CsvTable(header, columns);
}

std::string ScanJcamp(std::string_view title, std::string_view key, std::string_view origin,
                      std::span<const ScanSpectrum> runs, ScanAxis axis) {
  std::vector<JcampSpectrum> blocks;
  for (const ScanSpectrum& run : runs) {
    // Title "T", key "K" and value "2.5" give the block title "T (K=2.5)".
    blocks.push_back(JcampBlock(std::string(title) + " (" + std::string(key) + "=" + run.valueText + ")", origin, run, axis));
  }
  return WriteJcampBlocks(title, blocks);
}

}  // namespace formats
