// The plug-in "cwnmr-polylex-fit.so": `cwnmr fit polylex`, loaded by
// "cwnmr-polylex.so" only for a fit, so that a run does not load Ceres Solver.
#include <iostream>
#include <string>

#include "display/polylex_listing.h"
#include "engine/errors.h"
#include "fitting/polylex_fit.h"
#include "formats/formats.h"
#include "tools/fit_io.h"
#include "tools/outputs.h"
#include "tools/plugins.h"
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

  const formats::MeasuredSpectrum measured = ReadMeasured(line);
  const fitting::FitResult result =
      fitting::FitPolylex(program.Parameters, observation, {measured.x, measured.y}, line.fit.vary, FitOptionsOf(line));
  PrintFitReport(result);

  if (!line.saveParamsPath.empty()) {
    polylex::TextInputs fitted = line.inputs;
    for (const auto& value : result.parameters) fitted.SetKey(value.key, fitting::RoundTripText(value.value));
    WriteOutput(line.saveParamsPath,
                formats::FormatParameterFile(polylex::FileSchema(), polylex::ParameterSetOf(fitted, texts)));
  }
  program.Plot.Title = texts.title;
  program.Plot.XLabel = texts.xLabel;
  program.Plot.YLabel = texts.yLabel;
  WriteFitOutputs(line, result, program.Plot, display::PolylexPlotInputs(program, display::Surface::Window));
  return FitExitStatus(result);
}

}  // namespace

// Exit status as cwnmr's: 0 done, 1 an error (message on standard error),
// 2 a usage error or a list of keys to vary that cannot be used, 3 a fit
// that does not explain the data.
extern "C" int cwnmr_polylex_fit(int argc, const char* const* argv) {
  const fitting::QuietSolverLog quiet;
  return ExitStatusOf([&] {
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
  });
}
