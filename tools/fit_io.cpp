#include "tools/fit_io.h"

#include <filesystem>
#include <iostream>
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
    std::vector<double> residual(result.x.size());
    for (std::size_t k = 0; k < residual.size(); ++k) residual[k] = result.measured[k] - result.fitted[k];
    const std::string name = std::filesystem::path(line.fit.measuredPath).filename().string();
    const std::vector<display::Trace> traces{
        {result.x, result.fitted, display::kBlue, "fitted", true},
        {result.x, result.measured, display::kMeasuredColour, name, true},
        {result.x, residual, display::kResidualColour, "residual", false},
    };
    CheckDrawing(Drawings().writeImage(
        line.pictures.plotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawTraces(canvas, traces, plot, inputs); }));
  }
}

}  // namespace cwnmr
