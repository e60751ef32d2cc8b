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

// The plot of a run as the plot window first shows it.
display::PlotInputs WindowPlotInputs(const programs::Program& program, const engine::ParameterSet& values,
                                     const std::optional<bool>& allPopulationsObserved) {
  return programs::PlotInputsOf(program, values["FNORM"], allPopulationsObserved.value_or(false),
                                display::Surface::Window);
}

// --plot and --report of a completed run, with the measured spectrum of
// --overlay laid under it.
void WriteRunPictures(const CommandLine& line, const cwnmr::RunValues& run, const engine::RunResult& result,
                      const std::optional<formats::MeasuredSpectrum>& overlay) {
  const auto& pictures = line.pictures;
  auto table = std::make_unique<engine::SpectrumTable>();
  engine::FillTable(*table, result);
  display::PlotInputs inputs = WindowPlotInputs(*line.program, result.values, result.allPopulationsObserved);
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
    spectrum.x = result.frequency;
    spectrum.y = result.intensity;
    spectrum.userLabels = formats::RunLabels(result.values);
    spectrum.origin = "cwnmr " + std::string(program.name);
    WriteOutput(line.jcampPath, formats::WriteJcamp(spectrum));
  }
  if (!line.saveParamsPath.empty()) {
    WriteOutput(line.saveParamsPath,
                formats::FormatParameterFile(formats::SchemaOf(program.model()), cwnmr::ParameterFileOf(texts)));
  }
  if (!line.csvPath.empty() || (line.jcampPath.empty() && !plot && !report)) {
    WriteOutput(line.csvPath, formats::SpectrumCsv(result.frequency, result.intensity));
  }
  return 0;
}

int Scan(const CommandLine& line) {
  const programs::Program& program = *line.program;
  const cwnmr::RunTexts texts = cwnmr::GatherTexts(line);
  const cwnmr::RunValues run = cwnmr::ValuesOf(texts, line);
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
  // One CSV table has one frequency column: a scan through the sweep itself
  // (FMIN, FMAX, FINC) gives each run frequencies of its own.
  const engine::RunResult& first = *done.front()->result;
  const bool oneSweep = std::all_of(done.begin(), done.end(), [&](const engine::ScanRun* scanRun) {
    return scanRun->result->frequency == first.frequency;
  });
  std::cerr << "Scan of " << range.key << ": " << done.size() << " of " << runs.size() << " runs, ";
  if (oneSweep) {
    std::cerr << first.frequency.size() << " points each\n";
  } else {
    std::cerr << "sweeps of their own\n";
  }

  const bool plot = !line.pictures.plotPath.empty();
  const bool csv = !line.csvPath.empty() || (line.jcampPath.empty() && !plot);
  bool csvRefused = false;
  if (csv && !oneSweep) {
    std::cerr << "cwnmr: the runs of the scan of " << range.key
              << " sweep different frequencies, which one CSV table cannot hold: write --jcamp (a block per run) or "
                 "--plot instead\n";
    csvRefused = true;
  } else if (csv) {
    std::vector<std::string> header{"frequency"};
    std::vector<std::span<const double>> columns{first.frequency};
    for (const engine::ScanRun* scanRun : done) {
      header.push_back(range.key + "=" + scanRun->valueText);
      columns.push_back(scanRun->result->intensity);
    }
    WriteOutput(line.csvPath, formats::CsvTable(header, columns));
  }
  if (!line.jcampPath.empty()) {
    std::vector<formats::JcampSpectrum> blocks;
    for (const engine::ScanRun* scanRun : done) {
      formats::JcampSpectrum block;
      block.title = texts.title + " (" + range.key + "=" + scanRun->valueText + ")";
      block.x = scanRun->result->frequency;
      block.y = scanRun->result->intensity;
      block.userLabels = formats::RunLabels(scanRun->result->values);
      block.origin = "cwnmr scan " + std::string(program.name);
      blocks.push_back(std::move(block));
    }
    WriteOutput(line.jcampPath, formats::WriteJcampBlocks(texts.title, blocks));
  }
  if (plot) {
    std::vector<display::Trace> traces;
    for (const engine::ScanRun* scanRun : done) {
      traces.push_back({scanRun->result->frequency, scanRun->result->intensity, display::kBlue,
                        display::StackLabel(range.key, scanRun->value), true});
    }
    display::PlotInputs inputs = WindowPlotInputs(program, first.values, first.allPopulationsObserved);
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
  const cwnmr::FitCall call{&run.values, line.fit.vary, [&] { return cwnmr::ReadMeasured(line); },
                            cwnmr::FitOptionsOf(line)};
  cwnmr::FitAnswer answer;
  fit(call, answer);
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
  cwnmr::WriteFitOutputs(line, result, run.plot, WindowPlotInputs(program, run.values, std::nullopt));
  return cwnmr::FitExitStatus(result);
}

int Convert(const CommandLine& line) {
  const formats::MeasuredSpectrum spectrum = formats::ReadSpectrumFile(line.inPath, {line.column});
  if (!spectrum.note.empty()) std::cerr << "cwnmr: " << line.inPath << ": " << spectrum.note << '\n';
  if (formats::SpectrumFileTypeOf(line.outPath) == formats::SpectrumFileType::Csv) {
    WriteOutput(line.outPath, formats::SpectrumCsv(spectrum.x, spectrum.y));
  } else {
    formats::JcampSpectrum out;
    out.title = std::filesystem::path(line.inPath).filename().string();
    out.x = spectrum.x;
    out.y = spectrum.y;
    out.origin = "cwnmr convert";
    WriteOutput(line.outPath, formats::WriteJcamp(out));
  }
  std::cerr << "cwnmr: " << spectrum.x.size() << " points from " << spectrum.x.front() << " Hz to "
            << spectrum.x.back() << " Hz\n";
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
    case cwnmr::Command::Fit: return Fit(line);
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
