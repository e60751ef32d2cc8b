// cwnmr: the headless front end. It fills the edits and check boxes of a
// program's main window from a parameter file and the command line, presses
// Calculate, and writes the spectrum as CSV or JCAMP-DX, the plot as an
// image, or the printed page as a PDF file. It also scans a parameter, fits
// a measured spectrum and converts spectrum files.
//
// Nothing here loads Qt: pictures are drawn by the plot procedure in this
// process onto surfaces of the plug-in "cwnmr-draw.so", which is loaded only
// when a picture is asked for; fitting lives in "cwnmr-fit.so".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/program_plot.h"
#include "display/stack_plot.h"
#include "engine/errors.h"
#include "engine/program.h"
#include "engine/scan.h"
#include "formats/formats.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tools/command_line.h"
#include "tools/command_line_files.h"
#include "tools/drawing.h"
#include "tools/outputs.h"
#include "tools/plugins.h"
#include "tools/polylex_dispatch.h"
#include "tools/program_inputs.h"

namespace {

constexpr const char* kUsage =
    "usage: cwnmr duolex|trilex [KEY=VALUE ...] [--params FILE] [--observe LIST] [--threads N]\n"
    "             [--csv FILE] [--jcamp FILE] [--save-params FILE] [--dump DIR]\n"
    "             [--plot FILE [--size WxH]] [--report FILE.pdf [--page-size NAME]]\n"
    "             [--normalise] [--overlay FILE [--column N]]\n"
    "       cwnmr scan duolex|trilex KEY=FROM:TO:COUNT[:log] [KEY=VALUE ...] [--params FILE]\n"
    "             [--observe LIST] [--threads N] [--csv FILE] [--jcamp FILE] [--plot FILE [--size WxH]]\n"
    "       cwnmr fit duolex|trilex MEASURED [KEY=VALUE ...] [--params FILE] --vary KEY,KEY,...\n"
    "             [--baseline] [--range LO:HI] [--observe LIST] [--column N] [--threads N]\n"
    "             [--save-params FILE] [--plot FILE [--size WxH]] [--csv FILE]\n"
    "       cwnmr convert IN OUT [--column N]\n"
    "       cwnmr [scan|fit] polylex N=4 ...   (N spins; cwnmr polylex --help)\n"
    "       cwnmr --help\n";

constexpr const char* kHelp =
    "cwnmr - continuous-wave NMR spectra of coupled spin-1/2 systems, headless\n"
    "\n"
    "usage: cwnmr PROGRAM [KEY=VALUE ...] [options]     one run\n"
    "       cwnmr scan PROGRAM KEY=FROM:TO:COUNT[:log] ...  a run for each value of a parameter\n"
    "       cwnmr fit PROGRAM MEASURED --vary KEY,... ...   fit parameters to a measured spectrum\n"
    "       cwnmr convert IN OUT                         read a spectrum file, write CSV or JCAMP-DX\n"
    "\n"
    "PROGRAM   duolex (two spins A, B) or trilex (three spins A, B, C); polylex\n"
    "          (two to five spins) has its own keys: cwnmr polylex --help\n"
    "KEY=VALUE the text typed into a parameter edit before the first Calculate;\n"
    "          it is converted exactly as the window converts it. Keys:\n"
    "          duolex: FNORM WO AJB DELTA FMIN FMAX FINC RFF PHASE DV FA COREL\n"
    "                  ASYM RT QA RJQ DIPOLE\n"
    "          trilex: FNORM JAB JAC JBC VA VB VC FMIN FMAX FINC RFF DV FA FB FC\n"
    "                  CAB CAC CBC QA RJQAB RJQAC DA DB DC DAB DAC DBC\n"
    "          both:   PENSIZE FONTTITLE FONTAXIS FONTSCALE XOFFSET YOFFSET\n"
    "                  (plot options, whole numbers)\n"
    "--params FILE  a parameter file (\"KEY = VALUE\" lines, as --save-params and\n"
    "          the windows' Save Parameters write it), applied before KEY=VALUE\n"
    "          and --observe of the command line\n"
    "--observe LIST  observe by density matrix: a comma-separated list of\n"
    "          element boxes, e.g. P12Im,P13Im,P11 (duolex: P12Im P13Im P24Im\n"
    "          P34Im P12Re P13Re P24Re P34Re P11 P22 P33 P44 P14Re P14Im P23Re\n"
    "          P23Im; trilex: P11 ... P88 and PabRe, PabIm for the 28 elements\n"
    "          a < b, e.g. P58Im, P18Re). Without it the single-quantum\n"
    "          absorption is observed.\n"
    "--threads N  threads of the sweep (default: every core; 1: one plain loop)\n"
    "--csv FILE  write the spectrum as \"frequency,intensity\" lines, every number\n"
    "          in the shortest text that reads back to the same double\n"
    "--jcamp FILE  write the spectrum as JCAMP-DX 5.01 (DIFDUP, with the\n"
    "          parameters as ##$ labels)\n"
    "--save-params FILE  write the parameters of a completed run as a parameter file\n"
    "--dump DIR  also write the program's spectrum dump DIR/NMR.csv and run log\n"
    "          DIR/NMR.log, as the window's \"Output Spectrum to csv file\" does in\n"
    "          /tmp (DIR must exist; links and other users' files are refused)\n"
    "--plot FILE  draw the plot as the plot window shows it into FILE: PNG, SVG\n"
    "          or PDF by its extension (.png, .svg, .pdf)\n"
    "--size WxH  size of that plot in pixels (96 per inch), each 1 to 10000;\n"
    "          default 1200x800\n"
    "--report FILE.pdf  write the printed page: the plot in the printed font\n"
    "          sizes with the parameter listing, at 600 pixels per inch\n"
    "--page-size NAME  paper of that page: A4 (default), Letter, Legal, A3, A5,\n"
    "          B5, Executive, ...; always portrait\n"
    "--normalise  normalise the intensities of the plot and of the page, as the\n"
    "          \"Normalise Intensity\" box does\n"
    "--overlay FILE  lay a measured spectrum (CSV, text or JCAMP-DX) over the plot\n"
    "          and the page; --column N picks the Y column of a file with more\n"
    "\n"
    "scan: KEY=FROM:TO:COUNT[:log] runs COUNT values of the parameter KEY from\n"
    "          FROM to TO, evenly spaced or geometrically (:log, both above zero),\n"
    "          in parallel; --csv gets a header \"frequency,KEY=v1,...\" and a\n"
    "          column per value, --jcamp a block per value, --plot a stack\n"
    "fit: MEASURED is a spectrum file; --vary names the parameters to fit, from\n"
    "          their values as a run would take them; --baseline fits a constant\n"
    "          baseline besides the scale; --range LO:HI fits part of the spectrum.\n"
    "          Prints KEY = VALUE \xC2\xB1 ERROR, the correlation matrix and the rms;\n"
    "          --plot draws measured, fitted and residual; --csv writes frequency,\n"
    "          measured, fitted; --save-params the parameters with the fitted values.\n"
    "          A residual well above the noise the measured points show, or a\n"
    "          systematic one, is a fit that does not explain the data: a last\n"
    "          line says so, every error reads \"not meaningful\", exit status 3\n"
    "\n"
    "Output: without --csv, --jcamp, --plot or --report the spectrum goes to\n"
    "standard output as CSV. Messages go to standard error.\n"
    "Exit status: 0 done, 1 run or file error, 2 usage, 3 fit that does not explain the data.\n";

using cwnmr::CheckDrawing;
using cwnmr::CommandLine;
using cwnmr::Frequencies;
using cwnmr::Intensities;
using cwnmr::UsageError;
using cwnmr::WriteOutput;

// A run's error, as cwnmr reports it.
struct Failure {
  std::string message;
};

// The key whose text the run's intake could not convert ("AJB: "): the
// first one in the order the intake reads them.
template <class Model>
std::string FailedKey(const engine::RunInputs& inputs) {
  for (std::string_view key : Model::IntakeOrder()) {
    const auto* field = engine::FindByKey(Model::Fields(), key);
    try {
      engine::TextToFloat(inputs.EditText(field->edit));
    } catch (const engine::ConversionError&) {
      return std::string(key) + ": ";
    }
  }
  for (const auto& field : Model::PlotNumberFields()) {
    try {
      engine::TextToInt32(inputs.EditText(field.edit));
    } catch (const engine::ConversionError&) {
      return std::string(field.key) + ": ";
    }
  }
  return "";
}

// One Calculate with these inputs. Nullopt when the run was refused (its
// message has gone to standard error); Failure for an error.
template <class Model>
std::unique_ptr<engine::Program<Model>> Calculate(const CommandLine& line, const engine::RunInputs& inputs,
                                                  const cwnmr::PlotTexts& texts, engine::MessageSink& messages) {
  auto program = std::make_unique<engine::Program<Model>>();
  if (!line.dumpDirectory.empty()) program->DumpDirectory = line.dumpDirectory;
  program->Sweep.threads = line.threads;
  program->Plot.Title = texts.title;
  program->Plot.XLabel = texts.xLabel;
  program->Plot.YLabel = texts.yLabel;
  try {
    if (program->CalculateClick(inputs, messages) == engine::RunOutcome::Refused) return nullptr;
  } catch (const engine::ConversionError& error) {
    throw Failure{FailedKey<Model>(inputs) + error.what()};
  }
  return program;
}

template <class Model>
int Run(CommandLine& line) {
  const cwnmr::PlotTexts texts = cwnmr::ApplyParams<Model>(line);
  const auto& pictures = line.pictures;
  const bool plot = !pictures.plotPath.empty(), report = !pictures.reportPath.empty();
  // A measured spectrum to lay over the pictures is read before the run.
  const std::optional<formats::MeasuredSpectrum> overlay = cwnmr::PrepareRunPictures(line);

  cwnmr::StderrMessages messages;
  const auto program = Calculate<Model>(line, line.inputs, texts, messages);
  if (!program) return 1;
  const auto& table = program->Spectrum;

  if (plot || report) {
    program->Plot.Normalise = pictures.normalise;
    auto inputs = display::PlotInputsOf(*program, display::Surface::Window);
    if (overlay) {
      inputs.traces.push_back({overlay->x, overlay->y, display::kMeasuredColour,
                               std::filesystem::path(pictures.overlayPath).filename().string(), true});
    }
    if (plot) {
      CheckDrawing(cwnmr::Drawings().writeImage(pictures.plotPath, pictures.width, pictures.height,
                                                [&](display::Canvas& canvas) {
                                                  display::DrawPlot(canvas, table, program->Plot, inputs);
                                                }));
    }
    if (report) {
      auto pageInputs = display::PlotInputsOf(*program, display::Surface::Page);
      pageInputs.traces = inputs.traces;
      CheckDrawing(cwnmr::Drawings().writePage(pictures.reportPath, pictures.pageSize, [&](display::Canvas& page) {
        display::DrawPrintedPage(page, *program, pictures.normalise, /*listParameters=*/true, pageInputs.traces);
      }));
    }
  }
  if (!line.jcampPath.empty()) {
    formats::JcampSpectrum spectrum;
    spectrum.title = texts.title;
    spectrum.x.assign(Frequencies(table).begin(), Frequencies(table).end());
    spectrum.y.assign(Intensities(table).begin(), Intensities(table).end());
    spectrum.userLabels = cwnmr::UserLabelsOf<Model>(line.program, line.inputs);
    spectrum.origin = "cwnmr " + line.program;
    WriteOutput(line.jcampPath, formats::WriteJcamp(spectrum));
  }
  if (!line.saveParamsPath.empty()) {
    WriteOutput(line.saveParamsPath,
                formats::FormatParameterFile(formats::SchemaOf<Model>(line.program),
                                             cwnmr::ParameterSetOf<Model>(line.inputs, texts)));
  }
  if (!line.csvPath.empty() || (line.jcampPath.empty() && !plot && !report)) {
    WriteOutput(line.csvPath, formats::SpectrumCsv(Frequencies(table), Intensities(table)));
  }
  return 0;
}

template <class Model>
int Scan(CommandLine& line) {
  const cwnmr::PlotTexts texts = cwnmr::ApplyParams<Model>(line);
  const auto& range = *line.scan;
  // A bad text of another edit would fail every run alike: it is reported once.
  const engine::InputsWith firstValue(line.inputs, range.edit, range.from);
  if (const std::string badKey = FailedKey<Model>(firstValue); !badKey.empty()) {
    try {
      std::make_unique<engine::Program<Model>>()->FirstRunIntake(firstValue);
    } catch (const engine::ConversionError& error) {
      throw Failure{badKey + error.what()};
    }
  }
  const std::vector<double> values = engine::ScanValues(engine::TextToFloat(range.from), engine::TextToFloat(range.to),
                                                        range.count, range.logarithmic);
  // Every run on its own program, all at once on the cores; the sweep of
  // each run stays on the thread of its run.
  const auto runs = engine::RunScan<Model>(
      line.inputs, range.edit, values,
      [&](engine::Program<Model>& program) {
        program.Plot.Title = texts.title;
        program.Plot.XLabel = texts.xLabel;
        program.Plot.YLabel = texts.yLabel;
      },
      line.threads);

  std::vector<const engine::ProgramScanRun<Model>*> done;
  for (const auto& run : runs) {
    if (run.program) {
      done.push_back(&run);
      continue;
    }
    cwnmr::ReportFailedRun(range.key, run.valueText, run.failure);
  }
  if (done.empty()) return 1;
  const auto& first = done.front()->program->Spectrum;
  // One CSV table has one frequency column: a scan through the sweep itself
  // (FMIN, FMAX, FINC) gives each run frequencies of its own.
  const auto frequencies = Frequencies(first);
  const bool oneSweep = std::all_of(done.begin(), done.end(), [&](const auto* run) {
    const auto own = Frequencies(run->program->Spectrum);
    return std::equal(own.begin(), own.end(), frequencies.begin(), frequencies.end());
  });
  std::cerr << "Scan of " << range.key << ": " << done.size() << " of " << runs.size() << " runs, ";
  if (oneSweep)
    std::cerr << first.PointCount + 1 << " points each\n";
  else
    std::cerr << "sweeps of their own\n";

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
    std::vector<std::span<const double>> columns{frequencies};
    for (const auto* run : done) {
      header.push_back(range.key + "=" + run->valueText);
      columns.push_back(Intensities(run->program->Spectrum));
    }
    WriteOutput(line.csvPath, formats::CsvTable(header, columns));
  }
  if (!line.jcampPath.empty()) {
    std::vector<formats::JcampSpectrum> blocks;
    for (const auto* run : done) {
      formats::JcampSpectrum block;
      block.title = texts.title + " (" + range.key + "=" + run->valueText + ")";
      const auto& table = run->program->Spectrum;
      block.x.assign(Frequencies(table).begin(), Frequencies(table).end());
      block.y.assign(Intensities(table).begin(), Intensities(table).end());
      block.userLabels = cwnmr::UserLabelsOf<Model>(line.program, engine::InputsWith(line.inputs, range.edit, run->valueText));
      block.origin = "cwnmr scan " + line.program;
      blocks.push_back(std::move(block));
    }
    WriteOutput(line.jcampPath, formats::WriteJcampBlocks(texts.title, blocks));
  }
  if (plot) {
    const auto& program = *done.front()->program;
    const auto traces = display::StackTraces<engine::ProgramScanRun<Model>>(done, range.key);
    auto inputs = display::PlotInputsOf(program, display::Surface::Window);
    inputs.stacked = true;
    CheckDrawing(cwnmr::Drawings().writeImage(line.pictures.plotPath, line.pictures.width, line.pictures.height,
                                              [&](display::Canvas& canvas) {
                                                display::DrawTraces(canvas, traces, program.Plot, inputs);
                                              }));
  }
  return done.size() == runs.size() && !csvRefused ? 0 : 1;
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

int Fit(const CommandLine& line) {
  using Entry = int (*)(const CommandLine&);
  const auto fit = reinterpret_cast<Entry>(cwnmr::PluginEntry("cwnmr-fit.so", "cwnmr_fit"));
  return fit(line);
}

template <class Model>
int Dispatch(CommandLine& line) {
  switch (line.command) {
    case cwnmr::Command::Scan: return Scan<Model>(line);
    case cwnmr::Command::Fit: return Fit(line);
    default: return Run<Model>(line);
  }
}

}  // namespace

// Every error ends as a message and an exit status, never as an abort: a
// script trusts the status of the run.
int main(int argc, char** argv) {
  formats::TreatFileSizeLimitAsWriteError();
  try {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      cwnmr::WriteStandardOutput(kHelp);
      return 0;
    }
    if (cwnmr::NamesPolylex(args)) return cwnmr::RunPolylex(argc - 1, argv + 1);
    CommandLine line = cwnmr::ParseCommandLine(args);
    cwnmr::CheckFiles(cwnmr::FilesOf(line));
    if (line.command == cwnmr::Command::Convert) return Convert(line);
    if (line.program == "duolex") return Dispatch<duolex::TwoSpinModel>(line);
    return Dispatch<trilex::ThreeSpinModel>(line);
  } catch (const UsageError& error) {
    std::cerr << "cwnmr: " << error.message << '\n' << kUsage;
    return 2;
  } catch (const Failure& failure) {
    std::cerr << "cwnmr: " << failure.message << '\n';
    return 1;
  } catch (const engine::Error& error) {
    std::cerr << "cwnmr: " << error.what() << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "cwnmr: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "cwnmr: " << error.what() << '\n';
    return 1;
  } catch (...) {
    std::cerr << "cwnmr: an error of unknown kind ended the run\n";
    return 1;
  }
}
