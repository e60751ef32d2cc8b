// cwnmr: the headless front end. It gathers a program's values from its
// model's defaults, a parameter file and the command line, runs them through
// the engine, and writes the spectrum as CSV or JCAMP-DX, the plot as an
// image, or the printed page as a PDF file. It also scans a parameter, fits
// a measured spectrum and converts spectrum files. Every program goes the
// same way: only its model and its designed texts differ.
//
// Nothing here loads Qt, Ceres Solver or BLAS: pictures are drawn by the
// plot procedure in this process onto surfaces of the plug-in
// "cwnmr-draw.so", loaded only when a picture is asked for; the fit lives in
// "cwnmr-fit.so", and polylex, whose solvers need LAPACK and OpenBLAS, in
// "cwnmr-polylex.so".
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/peaks.h"
#include "display/draw_plot.h"
#include "display/stack_plot.h"
#include "engine/errors.h"
#include "engine/run.h"
#include "engine/spectrum_table.h"
#include "fitting/fit.h"
#include "formats/formats.h"
#include "programs/program.h"
#include "tools/command_line.h"
#include "tools/command_line_files.h"
#include "tools/drawing.h"
#include "tools/fit_io.h"
#include "tools/fit_plugin.h"
#include "tools/frequency_axis.h"
#include "tools/outputs.h"
#include "tools/plugins.h"
#include "tools/run_values.h"

namespace {

using cwnmr::CheckDrawing;
using cwnmr::CommandLine;
using cwnmr::UsageError;
using cwnmr::WriteOutput;

// duolex and trilex are linked in; polylex comes from its plug-in.
const programs::Program& ProgramNamed(std::string_view name) {
  if (name == "duolex") return programs::Duolex();
  if (name == "trilex") return programs::Trilex();
  if (name == "polylex") {
    // The points of a sweep run on threads of their own and BLAS on one
    // thread each; OpenBLAS would otherwise start a thread per core while it
    // loads, which costs more than a small run takes.
    ::setenv("OPENBLAS_NUM_THREADS", "1", 0);
    using Entry = const programs::Program* (*)();
    return *reinterpret_cast<Entry>(cwnmr::PluginEntry("cwnmr-polylex.so", "cwnmr_program"))();
  }
  throw UsageError{"unknown program \"" + std::string(name) + "\"; the programs are " +
                   std::string(cwnmr::kProgramNames)};
}

// The plot of a run as the plot window first shows it, on the axis of --axis.
display::PlotInputs WindowPlotInputs(const CommandLine& line, const engine::ParameterSet& values,
                                     const std::optional<bool>& allPopulationsObserved) {
  display::PlotInputs inputs = programs::PlotInputsOf(*line.program, values["FNORM"],
                                                      allPopulationsObserved.value_or(false), display::Surface::Window);
  inputs.axis = cwnmr::PlotAxis(line, engine::SpectrometerFrequency(values));
  return inputs;
}

// What --axis ppm says without a spectrometer frequency.
constexpr std::string_view kSfUnknown = "SF is unknown (0); give SF=MHz, e.g. SF=300.13";

// --plot and --report of a completed run, with the measured spectrum of
// --overlay laid under it.
void WriteRunPictures(const CommandLine& line, const cwnmr::RunValues& run, const engine::RunResult& result,
                      const std::optional<formats::MeasuredSpectrum>& overlay) {
  const auto& pictures = line.pictures;
  auto table = std::make_unique<engine::SpectrumTable>();
  engine::FillTable(*table, result);
  display::PlotInputs inputs = WindowPlotInputs(line, result.values, result.allPopulationsObserved);
  if (overlay) {
    inputs.traces.push_back({overlay->x, overlay->y, display::kMeasuredColour,
                             std::filesystem::path(pictures.overlayPath).filename().string(), true});
  }
  if (!pictures.plotPath.empty()) {
    CheckDrawing(cwnmr::Drawings().writeImage(
        pictures.plotPath, pictures.width, pictures.height,
        [&](display::Canvas& canvas) { display::DrawPlot(canvas, *table, run.plot, inputs); }));
  }
  if (!pictures.reportPath.empty()) {
    CheckDrawing(cwnmr::Drawings().writePage(pictures.reportPath, pictures.pageSize, [&](display::Canvas& page) {
      programs::DrawPrintedPage(page, *line.program, *table, run.plot, inputs, &result.values);
    }));
  }
}

int Run(const CommandLine& line) {
  const programs::Program& program = *line.program;
  const cwnmr::RunTexts texts = cwnmr::GatherTexts(line);
  const cwnmr::RunValues run = cwnmr::ValuesOf(texts, line);
  const double sf = engine::SpectrometerFrequency(run.values);
  cwnmr::CheckAxis(line, sf, kSfUnknown);
  const auto& pictures = line.pictures;
  const bool plot = !pictures.plotPath.empty(), report = !pictures.reportPath.empty();
  // A measured spectrum to lay over the pictures is read before the run.
  const std::optional<formats::MeasuredSpectrum> overlay = cwnmr::PrepareRunPictures(line);

  std::optional<engine::RunResult> ran;
  try {
    ran = engine::Run(run.values, {line.threads, {line.exact, true}, line.dumpDirectory});
  } catch (const engine::RunRefused& refusal) {
    cwnmr::ShowMessage(refusal.what());
    return 1;
  }
  const engine::RunResult& result = *ran;
  if (!result.Completed()) std::rethrow_exception(result.fault);
  cwnmr::ShowMessage(program.finishMessage(result));
  if (!result.report.empty()) std::cerr << "Solver: " << result.report << '\n';

  if (plot || report) WriteRunPictures(line, run, result, overlay);
  if (!line.jcampPath.empty()) {
    formats::JcampSpectrum spectrum;
    spectrum.title = texts.title;
    spectrum.x = result.frequency;  // the writer puts a ppm axis as x / SF
    spectrum.y = result.intensity;
    spectrum.spectrometerFrequency = sf;
    spectrum.xUnits = cwnmr::JcampUnits(line);
    spectrum.userLabels = formats::RunLabels(result.values);
    spectrum.origin = "cwnmr " + std::string(program.name);
    WriteOutput(line.jcampPath, formats::WriteJcamp(spectrum));
  }
  if (!line.saveParamsPath.empty()) {
    WriteOutput(line.saveParamsPath,
                formats::FormatParameterFile(formats::SchemaOf(program.model()), cwnmr::ParameterFileOf(texts)));
  }
  if (!line.peaksPath.empty()) {
    WriteOutput(line.peaksPath, analysis::PeakListCsv(analysis::FindPeaks(result.frequency, result.intensity), sf));
  }
  if (!line.csvPath.empty() || (line.jcampPath.empty() && !plot && !report && line.peaksPath.empty())) {
    WriteOutput(line.csvPath, formats::SpectrumCsv(cwnmr::XColumn(line, result.frequency, sf), result.intensity));
  }
  return 0;
}

int Scan(const CommandLine& line) {
  const programs::Program& program = *line.program;
  const cwnmr::RunTexts texts = cwnmr::GatherTexts(line);
  const cwnmr::RunValues run = cwnmr::ValuesOf(texts, line);
  const double sf = engine::SpectrometerFrequency(run.values);
  cwnmr::CheckAxis(line, sf, kSfUnknown);
  const cwnmr::ScanRange& range = *line.scan;
  const std::vector<double> values = engine::ScanValues(range.from, range.to, range.count, range.logarithmic);
  // Every run at once on the cores; the sweep of each stays on its thread.
  engine::ScanOptions options;
  options.threads = line.threads;
  options.solve.exact = line.exact;
  const std::vector<engine::ScanRun> runs = engine::RunScan(run.values, range.key, values, options);

  std::vector<const engine::ScanRun*> done;
  for (const engine::ScanRun& scanRun : runs) {
    if (scanRun.Completed()) {
      done.push_back(&scanRun);
    } else {
      cwnmr::ReportFailedRun(range.key, scanRun.valueText,
                             scanRun.error ? cwnmr::ErrorMessage(scanRun.error) : scanRun.failure);
    }
  }
  if (done.empty()) return 1;
  std::vector<formats::ScanSpectrum> spectra;
  for (const engine::ScanRun* scanRun : done) {
    spectra.push_back({scanRun->valueText, scanRun->result->frequency, scanRun->result->intensity,
                       formats::RunLabels(scanRun->result->values)});
  }
  // One CSV table has one frequency column: a scan through the sweep itself
  // (FMIN, FMAX, FINC) gives each run frequencies of its own.
  const engine::RunResult& first = *done.front()->result;
  const bool oneSweep = formats::SharesOneSweep(spectra);
  const formats::ScanAxis scanAxis{sf, line.axis != cwnmr::Axis::Hz};
  std::cerr << "Scan of " << range.key << ": " << done.size() << " of " << runs.size() << " runs, ";
  if (oneSweep) {
    std::cerr << first.frequency.size() << " points each\n";
  } else {
    std::cerr << "sweeps of their own\n";
  }

  const bool plot = !line.pictures.plotPath.empty();
  const bool csv = !line.csvPath.empty() || (line.jcampPath.empty() && !plot && line.peaksPath.empty());
  bool csvRefused = false;
  if (csv && !oneSweep) {
    std::cerr << "cwnmr: " << formats::SweepsDifferMessage(range.key)
              << ": write --jcamp (a block per run) or --plot instead\n";
    csvRefused = true;
  } else if (csv) {
    WriteOutput(line.csvPath, formats::ScanCsv(range.key, spectra, scanAxis));
  }
  if (!line.jcampPath.empty()) {
    WriteOutput(line.jcampPath,
                formats::ScanJcamp(texts.title, range.key, "cwnmr scan " + std::string(program.name), spectra,
                                   scanAxis));
  }
  if (!line.peaksPath.empty()) {
    std::vector<analysis::ScanPeaks> peaks;
    for (const engine::ScanRun* scanRun : done) {
      peaks.push_back({scanRun->value, analysis::FindPeaks(scanRun->result->frequency, scanRun->result->intensity)});
    }
    WriteOutput(line.peaksPath, analysis::ScanPeakListCsv(range.key, peaks, first.values["SF"]));
  }
  if (plot) {
    std::vector<display::Trace> traces;
    for (const engine::ScanRun* scanRun : done) {
      traces.push_back(
          display::StackTrace(scanRun->result->frequency, scanRun->result->intensity, range.key, scanRun->value));
    }
    display::PlotInputs inputs = WindowPlotInputs(line, first.values, first.allPopulationsObserved);
    inputs.stacked = true;
    CheckDrawing(cwnmr::Drawings().writeImage(
        line.pictures.plotPath, line.pictures.width, line.pictures.height,
        [&](display::Canvas& canvas) { display::DrawTraces(canvas, traces, run.plot, inputs); }));
  }
  return done.size() == runs.size() && !csvRefused ? 0 : 1;
}

int Fit(const CommandLine& line) {
  const programs::Program& program = *line.program;
  const cwnmr::RunTexts texts = cwnmr::GatherTexts(line);
  // The start: the values a run would take.
  const cwnmr::RunValues run = cwnmr::ValuesOf(texts, line);
  using Entry = void (*)(const cwnmr::FitCall&, cwnmr::FitAnswer&) noexcept;
  const auto fit = reinterpret_cast<Entry>(cwnmr::PluginEntry("cwnmr-fit.so", "cwnmr_fit"));
  cwnmr::TerminalProgress progress;
  // The run's spectrometer frequency, or else the measured file's.
  double sf = engine::SpectrometerFrequency(run.values);
  const cwnmr::FitCall call{&run.values, line.fit.vary,
                            [&](fitting::FitOptions& options) {
                              fitting::MeasuredData data = cwnmr::ReadMeasured(line, sf, options);
                              cwnmr::CheckAxis(line, sf,
                                               "SF is unknown (0) and " + line.fit.measuredPath +
                                                   " gives none; give SF=MHz, e.g. SF=300.13");
                              return data;
                            },
                            cwnmr::FitOptionsOf(line, &progress)};
  cwnmr::FitAnswer answer;
  fit(call, answer);
  progress.Finish();
  if (answer.error) std::rethrow_exception(answer.error);
  const fitting::FitResult& result = *answer.result;
  if (!answer.report.ends_with('\n')) answer.report += '\n';
  cwnmr::WriteStandardOutput(answer.report);

  if (!line.saveParamsPath.empty()) {
    cwnmr::RunTexts fitted = texts;
    for (const fitting::FittedValue& value : result.parameters) fitted[value.key] = engine::ShortestValueText(value.value);
    cwnmr::FollowLeaderTexts(program.model(), fitted);
    WriteOutput(line.saveParamsPath,
                formats::FormatParameterFile(formats::SchemaOf(program.model()), cwnmr::ParameterFileOf(fitted)));
  }
  display::PlotInputs inputs = WindowPlotInputs(line, run.values, std::nullopt);
  inputs.axis = cwnmr::PlotAxis(line, sf);
  cwnmr::WriteFitOutputs(line, result, run.plot, inputs);
  if (!line.peaksPath.empty()) {
    WriteOutput(line.peaksPath, analysis::PeakListCsv(analysis::FindPeaks(result.x, result.fitted), sf));
  }
  return cwnmr::FitExitStatus(result);
}

// A temperature series: DH and DS through the rate key of --eyring.
int FitSeries(const CommandLine& line) {
  const cwnmr::RunTexts texts = cwnmr::GatherTexts(line);
  const cwnmr::RunValues run = cwnmr::ValuesOf(texts, line);
  const auto startOf = [](const std::optional<std::string>& text, const char* key, double standard) {
    if (!text) return standard;
    try {
      return engine::TextToFloat(*text);
    } catch (const engine::Error& error) {
      throw engine::InputError(std::string(key) + ": " + error.what());
    }
  };
  using Entry = void (*)(const cwnmr::SeriesCall&, cwnmr::SeriesAnswer&) noexcept;
  const auto fit = reinterpret_cast<Entry>(cwnmr::PluginEntry("cwnmr-fit.so", "cwnmr_fit_series"));
  cwnmr::TerminalProgress progress;
  double sf = engine::SpectrometerFrequency(run.values);
  cwnmr::SeriesCall call;
  call.start = &run.values;
  call.vary = line.fit.vary;
  call.rateKey = line.fit.eyringKey;
  call.enthalpyStart = startOf(line.fit.enthalpyText, "DH", call.enthalpyStart);
  call.entropyStart = startOf(line.fit.entropyText, "DS", call.entropyStart);
  call.spectra = [&](fitting::FitOptions& options) {
    std::vector<fitting::SeriesSpectrum> spectra = cwnmr::ReadSeries(line, sf, options);
    cwnmr::CheckAxis(line, sf, "SF is unknown (0) and the first spectrum of " + line.fit.seriesPath +
                                   " gives none; give SF=MHz, e.g. SF=300.13");
    return spectra;
  };
  call.options = cwnmr::FitOptionsOf(line, &progress);
  cwnmr::SeriesAnswer answer;
  fit(call, answer);
  progress.Finish();
  if (answer.error) std::rethrow_exception(answer.error);
  if (!answer.report.ends_with('\n')) answer.report += '\n';
  cwnmr::WriteStandardOutput(answer.report);
  display::PlotInputs inputs = WindowPlotInputs(line, run.values, std::nullopt);
  inputs.axis = cwnmr::PlotAxis(line, sf);
  cwnmr::WriteSeriesOutputs(line, *answer.result, answer.eyring, answer.eyringTitle, run.plot, inputs);
  return cwnmr::FitExitStatus(answer.result->fit);
}

int Convert(const CommandLine& line) {
  const formats::MeasuredSpectrum spectrum = formats::ReadSpectrumFile(line.inPath, {line.column});
  if (!spectrum.note.empty()) std::cerr << "cwnmr: " << line.inPath << ": " << spectrum.note << '\n';
  // A measured file brings its own spectrometer frequency.
  cwnmr::CheckAxis(line, spectrum.spectrometerFrequency, line.inPath + " gives none (no ##.OBSERVE FREQUENCY)");
  const std::vector<double> x = cwnmr::XColumn(line, spectrum.x, spectrum.spectrometerFrequency);
  if (formats::SpectrumFileTypeOf(line.outPath) == formats::SpectrumFileType::Csv) {
    WriteOutput(line.outPath, formats::SpectrumCsv(x, spectrum.y));
  } else {
    formats::JcampSpectrum out;
    out.title = std::filesystem::path(line.inPath).filename().string();
    out.x = spectrum.x;
    out.y = spectrum.y;
    out.xUnits = cwnmr::JcampUnits(line);
    out.origin = "cwnmr convert";
    out.spectrometerFrequency = spectrum.spectrometerFrequency;
    out.nucleus = spectrum.nucleus;
    WriteOutput(line.outPath, formats::WriteJcamp(out));
  }
  const char* unit = line.axis == cwnmr::Axis::Hz ? " Hz" : " ppm";
  std::cerr << "cwnmr: " << x.size() << " points from " << x.front() << unit << " to " << x.back() << unit << '\n';
  return 0;
}

int Command(const std::vector<std::string_view>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    cwnmr::WriteStandardOutput(cwnmr::GeneralHelp());
    return 0;
  }
  const CommandLine line = cwnmr::ParseCommandLine(args, ProgramNamed);
  if (line.help) {
    cwnmr::WriteStandardOutput(cwnmr::ProgramHelp(*line.program));
    return 0;
  }
  cwnmr::CheckFiles(cwnmr::FilesOf(line));
  switch (line.command) {
    case cwnmr::Command::Convert: return Convert(line);
    case cwnmr::Command::Scan: return Scan(line);
    case cwnmr::Command::Fit: return line.fit.Series() ? FitSeries(line) : Fit(line);
    default: return Run(line);
  }
}

}  // namespace

// Every error ends as a message and an exit status, never as an abort: a
// script trusts the status of the run.
int main(int argc, char** argv) {
  formats::TreatFileSizeLimitAsWriteError();
  try {
    return Command(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::cerr << "cwnmr: " << error.message << '\n' << cwnmr::Usage();
    return 2;
  } catch (const fitting::VaryError& error) {
    // Keys to vary that the model cannot vary are a mistake of the command.
    std::cerr << "cwnmr: " << error.what() << '\n';
    return 2;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      std::cerr << "cwnmr: " << cwnmr::ErrorMessage(error) << '\n';
    } catch (...) {
      std::fputs("cwnmr: out of memory\n", stderr);
    }
    return 1;
  }
}
