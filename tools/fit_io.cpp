#include "tools/fit_io.h"

#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/measured_spectrum.h"
#include "tools/drawing.h"
#include "tools/frequency_axis.h"
#include "tools/outputs.h"

namespace cwnmr {

fitting::MeasuredData ReadMeasured(const CommandLine& line, double& sf, fitting::FitOptions& options) {
  formats::MeasuredSpectrum measured = formats::ReadSpectrumFile(line.fit.measuredPath, {line.column});
  if (!measured.note.empty()) std::cerr << "cwnmr: " << line.fit.measuredPath << ": " << measured.note << '\n';
  if (!(sf > 0)) sf = measured.sf;
  if (line.fit.range) {
    const std::string name = std::filesystem::path(line.fit.measuredPath).filename().string();
    const HertzRange range = RangeInHertz(*line.fit.range, measured.x, name, sf);
    if (!range.note.empty()) std::cerr << "cwnmr: " << range.note << '\n';
    options.range = std::pair{range.low, range.high};
  }
  return {std::move(measured.x), std::move(measured.y)};
}

fitting::FitOptions FitOptionsOf(const CommandLine& line) {
  fitting::FitOptions options;
  options.baseline = line.fit.baseline;
  options.threads = line.threads;
  return options;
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
