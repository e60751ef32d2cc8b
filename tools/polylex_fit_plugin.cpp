// The plug-in "cwnmr-polylex-fit.so": `cwnmr fit polylex`, loaded by
// "cwnmr-polylex.so" only for a fit, so that a run does not load Ceres Solver.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "display/polylex_listing.h"
#include "engine/errors.h"
#include "fitting/polylex_fit.h"
#include "formats/formats.h"
#include "tools/drawing.h"
#include "tools/polylex_command_line.h"

namespace {

using namespace cwnmr;

int Fit(PolylexCommandLine& line) {
  const polylex::PlotTexts texts = ApplyParams(line);
  // The start: the values a run would take.
  polylex::Program program;
  try {
    program.FirstRunIntake(line.inputs);
  } catch (const engine::ConversionError& error) {
    throw PolylexFailure{"start values: " + FailedKey(line.inputs) + error.what()};
  }
  fitting::PolylexFitParameters(program.Parameters, line.fit.vary);
  const polylex::ObservationChoice observation =
      polylex::ParseObservation(line.inputs.EditText(polylex::kObserveEdit));
  polylex::CheckObservation(observation, program.Parameters.N);

  const formats::MeasuredSpectrum measured = formats::ReadSpectrumFile(line.fit.measuredPath, {line.column});
  if (!measured.note.empty()) std::cerr << "cwnmr: " << line.fit.measuredPath << ": " << measured.note << '\n';
  fitting::FitOptions options;
  options.baseline = line.fit.baseline;
  options.range = line.fit.range;
  options.threads = line.threads;
  const fitting::FitResult result = fitting::FitPolylex(program.Parameters, observation, {measured.x, measured.y},
                                                        line.fit.vary, options);
  const std::string report = fitting::FormatFitReport(result);
  std::cout << report << (report.ends_with('\n') ? "" : "\n");
  std::cout.flush();

  if (!line.saveParamsPath.empty()) {
    polylex::TextInputs fitted = line.inputs;
    for (const auto& value : result.parameters) fitted.SetKey(value.key, fitting::RoundTripText(value.value));
    WriteOutput(line.saveParamsPath,
                formats::FormatParameterFile(polylex::FileSchema(), polylex::ParameterSetOf(fitted, texts)));
  }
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
    program.Plot.Title = texts.title;
    program.Plot.XLabel = texts.xLabel;
    program.Plot.YLabel = texts.yLabel;
    const display::PlotInputs inputs = display::PolylexPlotInputs(program, display::Surface::Window);
    const std::string error = Drawings().writeImage(
        line.pictures.plotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawTraces(canvas, traces, program.Plot, inputs); });
    if (!error.empty()) throw engine::Error(error);
  }
  return 0;
}

}  // namespace

// Exit status as cwnmr's: 0 done, 1 an error (message on standard error),
// 2 a usage error or a list of keys to vary that cannot be used.
extern "C" int cwnmr_polylex_fit(int argc, const char* const* argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  try {
    PolylexCommandLine line = ParsePolylexCommandLine(args);
    return Fit(line);
  } catch (const UsageError& error) {
    std::cerr << "cwnmr: " << error.message << '\n' << kPolylexUsage;
    return 2;
  } catch (const fitting::VaryError& error) {
    std::cerr << "cwnmr: " << error.what() << '\n';
    return 2;
  } catch (const PolylexFailure& failure) {
    std::cerr << "cwnmr: " << failure.message << '\n';
    return 1;
  } catch (const engine::Error& error) {
    std::cerr << "cwnmr: " << error.what() << '\n';
    return 1;
  }
}
