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

#include "formats/csv.h"
#include "formats/measured_spectrum.h"
#include "tools/drawing.h"
#include "tools/outputs.h"

namespace cwnmr {

fitting::MeasuredData ReadMeasured(const CommandLine& line) {
  formats::MeasuredSpectrum measured = formats::ReadSpectrumFile(line.fit.measuredPath, {line.column});
  if (!measured.note.empty()) std::cerr << "cwnmr: " << line.fit.measuredPath << ": " << measured.note << '\n';
  return {std::move(measured.x), std::move(measured.y)};
}

fitting::FitOptions FitOptionsOf(const CommandLine& line, TerminalProgress* progress) {
  fitting::FitOptions options;
  options.baseline = line.fit.baseline;
  options.ranges = line.fit.ranges;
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
    const std::vector<std::string> header{"frequency", "measured", "fitted"};
    const std::vector<std::span<const double>> columns{result.x, result.measured, result.fitted};
    WriteOutput(line.csvPath, formats::CsvTable(header, columns));
  }
  if (!line.pictures.plotPath.empty()) {
    std::vector<double> residual(result.x.size());
    for (std::size_t k = 0; k < residual.size(); ++k) residual[k] = result.measured[k] - result.fitted[k];
    const std::string name = std::filesystem::path(line.fit.measuredPath).filename().string();
    // Each window of the fit a piece of its own, so that no line is drawn
    // across a gap where nothing was fitted; the legend names the first.
    std::vector<double> gaps;
    for (std::size_t k = 1; k < result.x.size(); ++k) gaps.push_back(std::abs(result.x[k] - result.x[k - 1]));
    std::vector<double> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double spacing = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    std::vector<std::pair<std::size_t, std::size_t>> pieces{{0, result.x.size()}};
    for (std::size_t k = 0; k < gaps.size(); ++k) {
      if (gaps[k] > 2 * spacing) {
        pieces.back().second = k + 1;
        pieces.push_back({k + 1, result.x.size()});
      }
    }
    std::vector<display::Trace> traces;
    auto piece = [](const std::vector<double>& v, const std::pair<std::size_t, std::size_t>& p) {
      return std::span<const double>(v).subspan(p.first, p.second - p.first);
    };
    const struct {
      const std::vector<double>* y;
      display::Rgb colour;
      std::string legend;
      bool fit;
    } kinds[] = {{&result.fitted, display::kBlue, "fitted", true},
                 {&result.measured, display::kMeasuredColour, name, false},
                 {&residual, display::kResidualColour, "residual", false}};
    for (const auto& kind : kinds) {
      for (std::size_t p = 0; p < pieces.size(); ++p) {
        traces.push_back({piece(result.x, pieces[p]), piece(*kind.y, pieces[p]), kind.colour,
                          p == 0 ? kind.legend : std::string(), true, kind.fit});
      }
    }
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
