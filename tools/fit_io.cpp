#include "tools/fit_io.h"

#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "display/fit_traces.h"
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

fitting::FitOptions FitOptionsOf(const CommandLine& line) {
  fitting::FitOptions options;
  options.baseline = line.fit.baseline;
  options.range = line.fit.range;
  options.threads = line.threads;
  return options;
}

void WriteFitOutputs(const CommandLine& line, const fitting::FitResult& result, const engine::PlotSettings& plot,
                     const display::PlotInputs& inputs) {
  if (!line.csvPath.empty()) {
    const std::vector<std::string> header{"frequency", "measured", "fitted"};
    const std::vector<std::span<const double>> columns{result.x, result.measured, result.fitted};
    WriteOutput(line.csvPath, formats::CsvTable(header, columns));
  }
  if (!line.pictures.plotPath.empty()) {
    const display::FitPlot fit = display::MakeFitPlot(
        result.x, result.measured, result.fitted,
        std::filesystem::path(line.fit.measuredPath).filename().string());
    const std::vector<display::Trace> traces = fit.Traces();
    CheckDrawing(Drawings().writeImage(
        line.pictures.plotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawTraces(canvas, traces, plot, inputs); }));
  }
}

}  // namespace cwnmr
