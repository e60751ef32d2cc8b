// The plug-in "cwnmr-fit.so": `cwnmr fit`. It lives apart from cwnmr so that
// a run that only computes a spectrum does not load Ceres Solver and its
// libraries.
#include <iostream>
#include <memory>
#include <string>

#include "display/program_plot.h"
#include "engine/errors.h"
#include "engine/observation.h"
#include "engine/program.h"
#include "fitting/fit.h"
#include "formats/formats.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tools/command_line.h"
#include "tools/fit_io.h"
#include "tools/outputs.h"
#include "tools/plugins.h"
#include "tools/program_inputs.h"

namespace {

using cwnmr::CommandLine;

template <class Model>
int Fit(CommandLine line) {
  const cwnmr::PlotTexts texts = cwnmr::ApplyParams<Model>(line);
  auto program = std::make_unique<engine::Program<Model>>();
  program->FirstRunIntake(line.inputs);  // the start: the values a run would take
  const engine::BoxObservation observation = engine::ObservationOf(Model::ObservationBoxes(), line.inputs);

  const formats::MeasuredSpectrum measured = cwnmr::ReadMeasured(line);
  const fitting::FitResult result = fitting::FitSpectrum<Model>(program->RunParameters, observation,
                                                                {measured.x, measured.y}, line.fit.vary,
                                                                cwnmr::FitOptionsOf(line));
  cwnmr::PrintFitReport(result);

  if (!line.saveParamsPath.empty()) {
    cwnmr::CommandLineInputs fitted = line.inputs;
    for (const auto& value : result.parameters) {
      fitted.edits[std::string(engine::FindByKey(Model::Fields(), value.key)->edit)] = fitting::RoundTripText(value.value);
    }
    cwnmr::WriteOutput(line.saveParamsPath, formats::FormatParameterFile(formats::SchemaOf<Model>(line.program),
                                                                         cwnmr::ParameterSetOf<Model>(fitted, texts)));
  }
  program->Plot.Title = texts.title;
  program->Plot.XLabel = texts.xLabel;
  program->Plot.YLabel = texts.yLabel;
  cwnmr::WriteFitOutputs(line, result, program->Plot, display::PlotInputsOf(*program, display::Surface::Window));
  return cwnmr::FitExitStatus(result);
}

}  // namespace

// Exit status as cwnmr's: 0 done, 1 an error (message on standard error),
// 2 a list of keys to vary that cannot be used, 3 a fit that does not
// explain the data.
extern "C" int cwnmr_fit(const CommandLine& line) {
  const fitting::QuietSolverLog quiet;
  return cwnmr::ExitStatusOf([&] {
    try {
      if (line.program == "duolex") return Fit<duolex::TwoSpinModel>(line);
      return Fit<trilex::ThreeSpinModel>(line);
    } catch (const fitting::VaryError& error) {
      std::cerr << "cwnmr: " << error.what() << '\n';
      return 2;
    } catch (const engine::ConversionError& error) {
      std::cerr << "cwnmr: start values: " << error.what() << '\n';
      return 1;
    } catch (const engine::Error& error) {
      std::cerr << "cwnmr: " << error.what() << '\n';
      return 1;
    }
  });
}
