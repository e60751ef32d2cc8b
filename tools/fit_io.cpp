/*
 * Reads what `cwnmr fit` needs and writes what it produces: one measured spectrum, or the spectra
 * of a temperature series, with each --range converted to Hz into the fit options; the options
 * themselves from the command line; a progress line on a terminal; and the CSV tables and pictures
 * of a single or a series fit. The readers fill `sf` and `options.ranges` as they go, so they must
 * run before the fit takes those options. TerminalProgress keeps only whether a line is on screen
 * and when it was last drawn, so Finish after the last Show is what clears the line. Each writer
 * skips an output whose path is empty.
 */
#include "tools/fit_io.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <optional>
#include <iostream>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "display/fit_traces.h"
#include "formats/csv.h"
#include "formats/format_error.h"
#include "formats/measured_spectrum.h"
#include "formats/series_file.h"
#include "display/stack_plot.h"
#include "tools/command_line_files.h"
#include "tools/drawing.h"
#include "tools/frequency_axis.h"
#include "tools/outputs.h"

namespace cwnmr {

fitting::MeasuredData ReadMeasured(const CommandLine& line, double& sf, fitting::FitOptions& options) {
  formats::MeasuredSpectrum measured = formats::ReadSpectrumFile(line.fit.measuredPath, {line.column});
  if (!measured.note.empty()) std::cerr << "cwnmr: " << line.fit.measuredPath << ": " << measured.note << '\n';
  // `!(sf > 0)` treats 0, negative and NaN as unknown; only then does the file's own frequency
  // replace it, so a frequency given on the command line wins.
  if (!(sf > 0)) sf = measured.spectrometerFrequency;
  const std::string name = std::filesystem::path(line.fit.measuredPath).filename().string();
  // The ranges are read after `sf` is settled, so a range in ppm can use the file's frequency when
  // none was given; they are appended to whatever ranges `options` already holds.
  for (const engine::FrequencyRangeText& text : line.fit.ranges) {
    const HertzRange range = RangeInHertz(text, measured.x, name, sf);
    if (!range.note.empty()) std::cerr << "cwnmr: " << range.note << '\n';
    options.ranges.push_back({range.low, range.high});
  }
  // The spectrum's vectors are moved out; `measured` is not used afterwards.
  return {std::move(measured.x), std::move(measured.y)};
}

fitting::FitOptions FitOptionsOf(const CommandLine& line, TerminalProgress* progress) {
  fitting::FitOptions options;
  options.baseline = line.fit.baseline;
  options.local = line.fit.local;
  options.maxSeconds = line.fit.maxSeconds;
  options.maxEvaluations = line.fit.maxEvaluations;
  options.threads = line.threads;
  // The lambda keeps the raw pointer, so the TerminalProgress must outlive every call the fit
  // makes to `options.progress`.
  if (progress != nullptr) options.progress = [progress](const fitting::FitProgress& p) { progress->Show(p); };
  return options;
}

std::string ProgressLine(const fitting::FitProgress& progress) {
  char rms[32];
  // Three significant digits, for example 0.0012345 as "0.00123"; 32 bytes hold any `%.3g` text of
  // a double.
  std::snprintf(rms, sizeof rms, "%.3g", progress.rms);
  return "fit: stage " + std::to_string(progress.stage) + " of " + std::to_string(progress.stages) + ", start " +
         std::to_string(progress.start) + " of " + std::to_string(progress.starts) + ", " +
         std::to_string(progress.evaluations) + " spectra, rms " + rms;
}

// Whether standard error is a terminal is decided once, at construction.
TerminalProgress::TerminalProgress() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void TerminalProgress::Show(const fitting::FitProgress& progress) {
  if (!terminal_) return;
  // Seconds on the steady clock: its epoch is arbitrary, but differences between two readings stay
  // valid even if the wall clock changes.
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // The first call always draws; after that at most one redraw per 0.2 s, so calls at 0.0, 0.1 and
  // 0.25 s draw at 0.0 and 0.25.
  if (shown_ && now - last_ < 0.2) return;
  last_ = now;
  shown_ = true;
  // Over the line before, its end cleared.
  std::cerr << '\r' << ProgressLine(progress) << "\x1b[K" << std::flush;
}

void TerminalProgress::Finish() {
  // A carriage return plus erase-to-end-of-line leaves the cursor at column 0 of an empty line;
  // resetting `shown_` lets the next Show draw at once.
  if (shown_) std::cerr << "\r\x1b[K" << std::flush;
  shown_ = false;
}

void WriteFitOutputs(const CommandLine& line, const fitting::FitResult& result, const engine::PlotSettings& plot,
                     const display::PlotInputs& inputs) {
  if (!line.csvPath.empty()) {
    const bool ppm = inputs.axis.Ppm();
    const std::vector<std::string> header{ppm ? "ppm" : "frequency", "measured", "fitted"};
    // The fitted points are in Hz; XColumn converts them to the unit --axis asks for at the axis's
    // `sf`.
    const std::vector<double> x = XColumn(line, result.x, inputs.axis.sf);
    // The spans only view `x` and the result's vectors, which all live until CsvTable has built
    // the text.
    const std::vector<std::span<const double>> columns{x, result.measured, result.fitted};
    WriteOutput(line.csvPath, formats::CsvTable(header, columns));
  }
  if (!line.pictures.plotPath.empty()) {
    const display::FitPlot fit = display::MakeFitPlot(
        result.x, result.measured, result.fitted,
        std::filesystem::path(line.fit.measuredPath).filename().string());
    const std::vector<display::Trace> traces = fit.Traces();
    // The axes from the traces alone: no FNORM or population top, no zero
    // frequency pulled in, each trace in its own units.
    display::PlotInputs fitInputs = inputs;
    fitInputs.FNORM = 1;
    fitInputs.AllPopulationsObserved = false;
    fitInputs.spins = display::Spins::Three;
    engine::PlotSettings settings = plot;
    settings.Normalise = false;
    // writeImage returns an error message, empty on success; CheckDrawing turns a non-empty one
    // into engine::Error.
    CheckDrawing(Drawings().writeImage(
        line.pictures.plotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawTraces(canvas, traces, settings, fitInputs); }));
  }
}

std::vector<fitting::SeriesSpectrum> ReadSeries(const CommandLine& line, double& sf, fitting::FitOptions& options) {
  const std::string& list = line.fit.seriesPath;
  // The whole list is read before any spectrum, so the file check below can cover every spectrum
  // it names.
  const std::vector<formats::SeriesEntry> entries = formats::ReadSeriesFile(list);
  // No output may be written over a spectrum of the series.
  CommandFiles files = FilesOf(line);
  for (const formats::SeriesEntry& entry : entries) {
    // Each spectrum is added as an input, with a description naming the list, so CheckFiles can
    // refuse an output path that would overwrite it.
    files.inputs.push_back({"the spectrum " + entry.file + " of --series " + list, entry.path});
  }
  // Runs before any spectrum is read; if it throws, nothing has been read.
  CheckFiles(files);

  std::vector<fitting::SeriesSpectrum> spectra;
  for (const formats::SeriesEntry& entry : entries) {
    formats::MeasuredSpectrum measured;
    try {
      measured = formats::ReadSpectrumFile(entry.path, {line.column});
    } catch (const engine::Error& error) {
      throw formats::FormatError(list + ", line " + std::to_string(entry.line) + ": " + error.what());
    }
    if (!measured.note.empty()) std::cerr << "cwnmr: " << entry.path << ": " << measured.note << '\n';
    // The first file sets an unknown `sf`; if that file reports 0 too, the next file with a
    // frequency sets it.
    if (!(sf > 0)) sf = measured.spectrometerFrequency;
    const std::string name = std::filesystem::path(entry.file).filename().string();
    // Ranges are converted once, against the first spectrum's points, and the same Hz windows then
    // apply to the whole series.
    if (spectra.empty()) {
      for (const engine::FrequencyRangeText& text : line.fit.ranges) {
        const HertzRange range = RangeInHertz(text, measured.x, name, sf);
        if (!range.note.empty()) std::cerr << "cwnmr: " << range.note << '\n';
        options.ranges.push_back({range.low, range.high});
      }
    }
    fitting::SeriesSpectrum spectrum;
    spectrum.name = name;
    spectrum.kelvin = entry.kelvin;
    spectrum.data = {std::move(measured.x), std::move(measured.y)};
    spectra.push_back(std::move(spectrum));
  }
  return spectra;
}

void WriteSeriesOutputs(const CommandLine& line, const fitting::SeriesResult& result,
                        const display::EyringPlot& eyring, const std::string& eyringTitle,
                        const engine::PlotSettings& plot,
                        const display::PlotInputs& inputs) {
  if (!line.csvPath.empty()) {
    using Column = std::vector<std::optional<double>>;
    Column kelvin, inverse, logarithm, rate, rateError, alone, aloneError, scale, rms;
    for (const fitting::SeriesSpectrumResult& part : result.spectra) {
      kelvin.push_back(part.kelvin);
      // With T = 300 K this is 0.00333; a temperature of 0 gives infinity.
      inverse.push_back(1 / part.kelvin);
      // ln(k/T): k = 100 at T = 300 gives ln(0.333), about -1.099; a rate of 0 gives -infinity and
      // a negative rate gives NaN.
      logarithm.push_back(std::log(part.rate / part.kelvin));
      rate.push_back(part.rate);
      rateError.push_back(part.rateError);
      alone.push_back(part.separateRate);
      aloneError.push_back(part.separateRateError);
      scale.push_back(part.scale.value);
      rms.push_back(part.rms);
    }
    const std::vector<std::string> header{"temperature_K", "inverse_temperature", "ln_k_over_T", "k",
                                          "k_error",       "k_alone",             "k_alone_error", "scale",
                                          "rms"};
    const std::vector<Column> columns{kelvin, inverse, logarithm, rate, rateError, alone, aloneError, scale, rms};
    WriteOutput(line.csvPath, formats::CsvTable(header, columns));
  }
  engine::PlotSettings settings = plot;
  // Both pictures of the series start from these settings, with normalisation off.
  settings.Normalise = false;
  if (!line.pictures.plotPath.empty()) {
    engine::PlotSettings eyringSettings = settings;
    eyringSettings.Title = eyringTitle;
    eyringSettings.XLabel = "1/T (1/K)";
    eyringSettings.YLabel = "ln(k/T)";
    CheckDrawing(Drawings().writeImage(
        line.pictures.plotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawEyringPlot(canvas, eyring, eyringSettings, inputs); }));
  }
  if (!line.fit.spectraPlotPath.empty()) {
    // From the coldest at the bottom up, each spectrum under its fit.
    std::vector<std::size_t> order(result.spectra.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps list order among equal temperatures; kelvin 310, 290, 300 gives the order
    // 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return result.spectra[a].kelvin < result.spectra[b].kelvin; });
    std::vector<display::Trace> traces;
    for (std::size_t j : order) {
      const fitting::SeriesSpectrumResult& part = result.spectra[j];
      char label[32];
      // `%g` keeps the temperature short, for example 298.15 as "298.15 K".
      std::snprintf(label, sizeof label, "%g K", part.kelvin);
      traces.push_back({part.x, part.measured, display::kMeasuredColour, label, true});
      display::Trace fit{part.x, part.fitted, display::kBlue, "", true, true};
      // The fit is pushed right after its measured spectrum and flagged to share that spectrum's
      // row.
      fit.sameRow = true;
      traces.push_back(fit);
    }
    display::PlotInputs stackInputs = inputs;
    stackInputs.FNORM = 1;
    stackInputs.AllPopulationsObserved = false;
    stackInputs.spins = display::Spins::Three;
    // Stacking is set only for this picture, not for the Eyring plot.
    stackInputs.stacked = true;
    engine::PlotSettings stackSettings = settings;
    stackSettings.Title = "Temperature series: measured (green) and global fit (blue)";
    CheckDrawing(Drawings().writeImage(
        line.fit.spectraPlotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawTraces(canvas, traces, stackSettings, stackInputs); }));
  }
}

}  // namespace cwnmr
