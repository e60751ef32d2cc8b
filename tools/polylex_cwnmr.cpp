// The plug-in "cwnmr-polylex.so": `cwnmr polylex` and `cwnmr scan polylex`,
// the N-spin program without its window. It fills the window's edits from
// the designed defaults, a parameter file and the command line, presses
// Calculate, and writes what was asked for, as cwnmr does for the other
// programs. `cwnmr fit polylex` goes on to "cwnmr-polylex-fit.so", so that
// a run does not load Ceres Solver.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/polylex_listing.h"
#include "display/stack_plot.h"
#include "engine/errors.h"
#include "engine/scan.h"
#include "engine/sweep.h"
#include "formats/formats.h"
#include "tools/command_line_files.h"
#include "tools/drawing.h"
#include "tools/outputs.h"
#include "tools/plugins.h"
#include "tools/polylex_command_line.h"

namespace cwnmr {

namespace {

// Printed after kPolylexUsage for --help; it lists the keys and exit statuses, so a change to
// either below needs a change here too.
constexpr const char* kHelp =
    "cwnmr polylex - continuous-wave NMR spectra of two to five coupled spins, headless\n"
    "\n"
    "KEY=VALUE the text typed into a parameter edit or a cell of the polylex window\n"
    "          before the first Calculate; it is converted exactly as the window\n"
    "          converts it. Keys: N (2 to 5) FNORM RFF DV FMIN FMAX FINC; per spin\n"
    "          X = 1 ... N: VX (shift, Hz) FX (random field) QX (scalar field of\n"
    "          the second kind) DNX (dipolar correlation); per pair XY, X < Y <= N:\n"
    "          JXY (coupling, Hz) CXY (random-field correlation) DPXY (dipolar\n"
    "          modulation field); plot options PENSIZE FONTTITLE FONTAXIS\n"
    "          FONTSCALE XOFFSET YOFFSET. A key of a spin or pair beyond N is a\n"
    "          usage error.\n"
    "--params FILE  a parameter file (\"# polylex parameters, version 2\", \"KEY = VALUE\"\n"
    "          lines, \"# end\", as --save-params and the window's Save Parameters\n"
    "          write it)\n"
    "--observe LIST  observe these elements, each with weight 1: populations P11,\n"
    "          P22, ..., parts PabRe and PabIm with a < b (e.g. P12Im,P13Im)\n"
    "--observe-spin X  observe the transverse magnetisation of spin X\n"
    "          (without either: the single-quantum absorption of every spin)\n"
    "--exact   solve the whole system at every point (LU with partial pivoting)\n"
    "          instead of the automatic choice of pole expansion or Schur form\n"
    "--threads N, --csv, --jcamp, --save-params, --plot, --size, --report,\n"
    "--page-size, --normalise, --overlay, --column: as for the other programs\n"
    "scan: KEY=FROM:TO:COUNT[:log] over any key, the runs in parallel\n"
    "fit: MEASURED --vary KEY,... [--baseline] [--range LO:HI]\n"
    "\n"
    "The finish message and the solver's report go to standard error.\n"
    "Exit status: 0 done, 1 run or file error, 2 usage, 3 fit that does not explain the data.\n";

// Applied to every Program made here: the single run's, the scan's first one and each scan run's,
// which then sets its own threads.
void Prepare(polylex::Program& program, const PolylexCommandLine& line, const polylex::PlotTexts& texts) {
  program.Sweep.threads = line.threads;
  // Without --exact the solver's method is left as the program sets it.
  if (line.exact) program.Solver.method = polylex::Method::Dense;
  // The plot texts come from ApplyParams, so pictures carry a parameter file's title and labels.
  program.Plot.Title = texts.title;
  program.Plot.XLabel = texts.xLabel;
  program.Plot.YLabel = texts.yLabel;
}

// One Calculate; a text that is not a number is named by its key.
engine::RunOutcome Calculate(polylex::Program& program, const engine::RunInputs& inputs,
                             engine::MessageSink& messages) {
  try {
    // A text that is not a number throws ConversionError; it is rethrown as PolylexFailure with
    // the key in front, for example "V3: " followed by the conversion's message, and exits with 1.
    return program.CalculateClick(inputs, messages);
  } catch (const engine::ConversionError& error) {
    throw PolylexFailure{FailedKey(inputs) + error.what()};
  }
}

int Run(PolylexCommandLine& line) {
  // ApplyParams comes first, so a key that N lacks exits with 2 before anything is read or
  // computed.
  const polylex::PlotTexts texts = ApplyParams(line);
  const auto& pictures = line.pictures;
  const bool plot = !pictures.plotPath.empty(), report = !pictures.reportPath.empty();
  // The overlay is read before Calculate, so its failure comes before the calculation.
  const std::optional<formats::MeasuredSpectrum> overlay = PrepareRunPictures(line);

  auto program = std::make_unique<polylex::Program>();
  Prepare(*program, line, texts);
  StderrMessages messages;
  // A refused run exits with 1 and writes no output files.
  if (Calculate(*program, line.inputs, messages) == engine::RunOutcome::Refused) return 1;
  std::cerr << "Solver: " << program->Report().Text() << '\n';
  const engine::SpectrumTable& table = program->Spectrum();

  if (plot || report) {
    // Normalise is set only when drawing; the CSV and JCAMP outputs take the table as computed.
    program->Plot.Normalise = pictures.normalise;
    std::vector<display::Trace> traces;
    if (overlay) {
      // The overlay is labelled by its file name without folders: "/data/x.csv" shows as "x.csv".
      traces.push_back({overlay->x, overlay->y, display::kMeasuredColour,
                        std::filesystem::path(pictures.overlayPath).filename().string(), true});
    }
    if (plot) {
      display::PlotInputs inputs = display::PolylexPlotInputs(*program, display::Surface::Window);
      inputs.traces = traces;
      // Drawings() is reached only inside the plot and report branches, so a run that writes
      // numbers alone does not call it.
      CheckDrawing(Drawings().writeImage(pictures.plotPath, pictures.width, pictures.height,
                                         [&](display::Canvas& canvas) {
                                           display::DrawPlot(canvas, table, program->Plot, inputs);
                                         }));
    }
    if (report) {
      CheckDrawing(Drawings().writePage(pictures.reportPath, pictures.pageSize, [&](display::Canvas& page) {
        display::DrawPolylexPage(page, *program, pictures.normalise, /*listParameters=*/true, traces);
      }));
    }
  }
  if (!line.jcampPath.empty()) {
    formats::JcampSpectrum spectrum;
    spectrum.title = texts.title;
    spectrum.x.assign(Frequencies(table).begin(), Frequencies(table).end());
    spectrum.y.assign(Intensities(table).begin(), Intensities(table).end());
    // The JCAMP-DX file carries every key's text as user labels, so the run can be set up again
    // from it.
    spectrum.userLabels = polylex::UserLabelsOf(line.inputs);
    spectrum.origin = "cwnmr polylex";
    WriteOutput(line.jcampPath, formats::WriteJcamp(spectrum));
  }
  if (!line.saveParamsPath.empty()) {
    WriteOutput(line.saveParamsPath,
                formats::FormatParameterFile(polylex::FileSchema(), polylex::ParameterSetOf(line.inputs, texts)));
  }
  // The CSV is written when asked for, and also when nothing else is; the csvPath handed to
  // WriteOutput is then empty.
  if (!line.csvPath.empty() || (line.jcampPath.empty() && !plot && !report)) {
    WriteOutput(line.csvPath, formats::SpectrumCsv(Frequencies(table), Intensities(table)));
  }
  return 0;
}

int Scan(PolylexCommandLine& line) {
  const polylex::PlotTexts texts = ApplyParams(line);
  const ScanRange& range = *line.scan;
  // A bad text of another edit would fail every run alike: it is reported once.
  // (Its intake also gives the plot options of the stack.)
  polylex::Program first;
  Prepare(first, line, texts);
  // The FROM value is put into the scanned edit, so the first intake sees the texts the first run
  // will.
  const engine::InputsWith firstValue(line.inputs, range.edit, range.from);
  try {
    // Intake alone, with no Calculate: a bad text in another edit fails here once instead of in
    // every run, and first's Plot later supplies the stack's plot options.
    first.FirstRunIntake(firstValue);
  } catch (const engine::ConversionError& error) {
    throw PolylexFailure{FailedKey(firstValue) + error.what()};
  }
  // The same values SpinCountsOf used when ApplyParams checked the keys against each N.
  const std::vector<double> values = engine::ScanValues(engine::TextToFloat(range.from), engine::TextToFloat(range.to),
                                                        range.count, range.logarithmic);
  const std::vector<polylex::ScanRun> runs = polylex::RunScan(
      line.inputs, range.edit, values,
      [&](polylex::Program& program) {
        Prepare(program, line, texts);
        // The scan's runs are spread over line.threads by RunScan, so each run's sweep is set to 0
        // threads.
        program.Sweep.threads = 0;  // the cores of the scan
      },
      line.threads);

  std::vector<const polylex::ScanRun*> done;
  // Failed runs are reported one by one and left out; the completed ones keep the scan's order.
  for (const polylex::ScanRun& run : runs) {
    if (run.Completed()) {
      done.push_back(&run);
      continue;
    }
    ReportFailedRun(range.key, run.valueText, run.failure);
  }
  // Every run failed: there is nothing to write.
  if (done.empty()) return 1;
  // Whole frequency vectors are compared: a scan over FMAX gives each run its own sweep.
  const bool sameSweep = std::all_of(done.begin(), done.end(), [&](const polylex::ScanRun* run) {
    return run->frequency == done.front()->frequency;
  });
  std::cerr << "Scan of " << range.key << ": " << done.size() << " of " << runs.size() << " runs, ";
  if (sameSweep) {
    std::cerr << done.front()->frequency.size() << " points each\n";
  } else {
    std::cerr << "each with a sweep of its own\n";
  }

  const bool plot = !line.pictures.plotPath.empty();
  if (!line.csvPath.empty() || (line.jcampPath.empty() && !plot)) {
    std::vector<std::string> header{"frequency"};
    std::vector<std::span<const double>> columns{done.front()->frequency};
    if (!sameSweep) {
      // Thrown only when a CSV is to be written, after the summary; the JCAMP blocks and the
      // stacked plot each carry their own frequencies.
      throw engine::Error("the runs of the scan of " + range.key +
                          " sweep different frequencies, which one CSV table cannot hold: write --jcamp (a "
                          "block per run) or --plot instead");
    }
    for (const polylex::ScanRun* run : done) {
      // Each column is headed by the scanned key and the run's value text, such as "J12=7.5".
      header.push_back(range.key + "=" + run->valueText);
      columns.push_back(run->intensity);
    }
    WriteOutput(line.csvPath, formats::CsvTable(header, columns));
  }
  if (!line.jcampPath.empty()) {
    std::vector<formats::JcampSpectrum> blocks;
    for (const polylex::ScanRun* run : done) {
      formats::JcampSpectrum block;
      // Each block's title adds the run's value, as in "TITLE (J12=7.5)".
      block.title = texts.title + " (" + range.key + "=" + run->valueText + ")";
      block.x = run->frequency;
      block.y = run->intensity;
      // The labels take the run's own value text in the scanned edit, not the one in line.inputs.
      block.userLabels = polylex::UserLabelsOf(engine::InputsWith(line.inputs, range.edit, run->valueText));
      block.origin = "cwnmr scan polylex";
      blocks.push_back(std::move(block));
    }
    WriteOutput(line.jcampPath, formats::WriteJcampBlocks(texts.title, blocks));
  }
  if (plot) {
    std::vector<display::Trace> traces;
    for (const polylex::ScanRun* run : done) {
      // Every scanned trace is blue and told apart by its StackLabel.
      traces.push_back({run->frequency, run->intensity, display::kBlue, display::StackLabel(range.key, run->value),
                        true});
    }
    display::PlotInputs inputs = display::PolylexPlotInputs(first, display::Surface::Window);
    inputs.stacked = true;
    CheckDrawing(Drawings().writeImage(line.pictures.plotPath, line.pictures.width, line.pictures.height,
                                       [&](display::Canvas& canvas) {
                                         display::DrawTraces(canvas, traces, first.Plot, inputs);
                                       }));
  }
  // Any failed run makes the exit status 1, even though the completed runs' outputs were written.
  return done.size() == runs.size() ? 0 : 1;
}

}  // namespace

}  // namespace cwnmr

// Exit status as cwnmr's: 0 done, 1 a run or file error or a refused run,
// 2 a usage error.
extern "C" int cwnmr_polylex(int argc, const char* const* argv) {
  using namespace cwnmr;
  // ExitStatusOf turns any exception the catches below leave into exit status 1, so none crosses
  // the plug-in's entry point.
  return ExitStatusOf([&] {
    const std::vector<std::string_view> args(argv, argv + argc);
    try {
      PolylexCommandLine line = ParsePolylexCommandLine(args);
      if (line.help) {
        WriteStandardOutput(std::string(kPolylexUsage) + '\n' + kHelp);
        return 0;
      }
      // The files named by the shared options are checked before any command, a fit's included.
      CheckFiles(CommonFiles(line));
      if (line.command == Command::Fit) {
        using Entry = int (*)(int, const char* const*);
        // The fit plug-in gets the same argc and argv and parses them again; only a fit loads it.
        return reinterpret_cast<Entry>(PluginEntry("cwnmr-polylex-fit.so", "cwnmr_polylex_fit"))(argc, argv);
      }
      if (line.command == Command::Scan) return Scan(line);
      return Run(line);
    } catch (const UsageError& error) {
      // A usage error prints the usage after the message and exits with 2.
      std::cerr << "cwnmr: " << error.message << '\n' << kPolylexUsage;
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
