// The plug-in "cwnmr-fit.so": `cwnmr fit`. It lives apart from cwnmr so that
// a run that only computes a spectrum does not load Ceres Solver and its
// libraries.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "display/draw_plot.h"
#include "display/program_plot.h"
#include "engine/errors.h"
#include "engine/observation.h"
#include "engine/program.h"
#include "fitting/fit.h"
#include "formats/formats.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tools/command_line.h"
#include "tools/drawing.h"
#include "tools/program_inputs.h"

namespace {

using cwnmr::CommandLine;

void Write(const std::string& path, std::string_view content) {
  if (path == "-") {
    std::cout << content;
    return;
  }
  formats::WriteFileAtomically(path, content);
}

template <class Model>
int Fit(CommandLine line) {
  const cwnmr::PlotTexts texts = cwnmr::ApplyParams<Model>(line);
  auto program = std::make_unique<engine::Program<Model>>();
  program->FirstRunIntake(line.inputs);  // the start: the values a run would take
  const engine::Observation observation = engine::ObservationOf(Model::ObservationBoxes(), line.inputs);

  const formats::MeasuredSpectrum measured = formats::ReadSpectrumFile(line.fit.measuredPath, {line.column});
  if (!measured.note.empty()) std::cerr << "cwnmr: " << line.fit.measuredPath << ": " << measured.note << '\n';
  fitting::FitOptions options;
  options.baseline = line.fit.baseline;
  options.range = line.fit.range;
  options.threads = line.threads;
  const fitting::FitResult result = fitting::FitSpectrum<Model>(program->RunParameters, observation,
                                                                {measured.x, measured.y}, line.fit.vary, options);
  const std::string report = fitting::FormatFitReport(result);
  std::cout << report << (report.ends_with('\n') ? "" : "\n");
  std::cout.flush();

  if (!line.saveParamsPath.empty()) {
    cwnmr::CommandLineInputs fitted = line.inputs;
    for (const auto& value : result.parameters) {
      fitted.edits[std::string(engine::FindByKey(Model::Fields(), value.key)->edit)] = fitting::RoundTripText(value.value);
    }
    Write(line.saveParamsPath, formats::FormatParameterFile(formats::SchemaOf<Model>(line.program),
                                                            cwnmr::ParameterSetOf<Model>(fitted, texts)));
  }
  if (!line.csvPath.empty()) {
    const std::vector<std::string> header{"frequency", "measured", "fitted"};
    const std::vector<std::span<const double>> columns{result.x, result.measured, result.fitted};
    Write(line.csvPath, formats::CsvTable(header, columns));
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
    program->Plot.Title = texts.title;
    program->Plot.XLabel = texts.xLabel;
    program->Plot.YLabel = texts.yLabel;
    const display::PlotInputs inputs = display::PlotInputsOf(*program, display::Surface::Window);
    const std::string error = cwnmr::Drawings().writeImage(
        line.pictures.plotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawTraces(canvas, traces, program->Plot, inputs); });
    if (!error.empty()) throw engine::Error(error);
  }
  return 0;
}

}  // namespace

// Exit status as cwnmr's: 0 done, 1 an error (message on standard error),
// 2 a list of keys to vary that cannot be used.
extern "C" int cwnmr_fit(const CommandLine& line) {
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
}
