#include "tools/fit_io.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "display/fit_traces.h"
#include "formats/csv.h"
#include "formats/measured_spectrum.h"
#include "tools/drawing.h"
#include "tools/frequency_axis.h"
#include "tools/outputs.h"

namespace cwnmr {

fitting::MeasuredData ReadMeasured(const CommandLine& line, formats::MeasuredSpectrum measured, double sf,
                                   fitting::FitOptions& options) {
  const std::string name = std::filesystem::path(line.fit.measuredPath).filename().string();
  for (const engine::FrequencyRangeText& text : line.fit.ranges) {
    const HertzRange range = RangeInHertz(text, measured.x, name, sf);
    if (!range.note.empty()) std::cerr << "cwnmr: " << range.note << '\n';
    options.ranges.push_back({range.low, range.high});
  }
  return {std::move(measured.x), std::move(measured.y)};
}

fitting::FitOptions FitOptionsOf(const CommandLine& line, TerminalProgress* progress) {
  fitting::FitOptions options;
  options.baseline = line.fit.baseline;
  options.local = line.fit.local;
  options.maxSeconds = line.fit.maxSeconds;
  options.maxEvaluations = line.fit.maxEvaluations;
  options.threads = line.threads;
  if (progress != nullptr) options.progress = [progress](const fitting::FitProgress& p) { progress->Show(p); };
  return options;
}

std::string ProgressLine(const fitting::FitProgress& progress) {
  char rms[32];
  std::snprintf(rms, sizeof rms, "%.3g", progress.rms);
  return "fit: stage " + std::to_string(progress.stage) + " of " + std::to_string(progress.stages) + ", start " +
         std::to_string(progress.start) + " of " + std::to_string(progress.starts) + ", " +
         std::to_string(progress.evaluations) + " spectra, rms " + rms;
}

TerminalProgress::TerminalProgress() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void TerminalProgress::Show(const fitting::FitProgress& progress) {
  if (!terminal_) return;
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (shown_ && now - last_ < 0.2) return;
  last_ = now;
  shown_ = true;
  // Over the line before, its end cleared.
  std::cerr << '\r' << ProgressLine(progress) << "\x1b[K" << std::flush;
}

void TerminalProgress::Finish() {
  if (shown_) std::cerr << "\r\x1b[K" << std::flush;
  shown_ = false;
}

void WriteFitOutputs(const CommandLine& line, const fitting::FitResult& result, const engine::PlotSettings& plot,
                     const display::PlotInputs& inputs) {
  if (!line.csvPath.empty()) {
    const bool ppm = inputs.axis.Ppm();
    const std::vector<std::string> header{ppm ? "ppm" : "frequency", "measured", "fitted"};
    const std::vector<double> x = XColumn(line, result.x, inputs.axis.sf);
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
    CheckDrawing(Drawings().writeImage(
        line.pictures.plotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawTraces(canvas, traces, settings, fitInputs); }));
  }
}

}  // namespace cwnmr
