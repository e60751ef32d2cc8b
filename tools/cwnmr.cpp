// cwnmr: the headless front end. It fills the edits and check boxes of a
// program's main window from the command line, presses Calculate once, and
// writes the spectrum in the dump's line format, the plot as an image, or the
// printed page as a PDF file.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/plot_options.h"
#include "display/program_plot.h"
#include "engine/errors.h"
#include "engine/number_text.h"
#include "engine/program.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tools/command_line.h"

#ifdef CWNMR_PICTURES
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>

#include "platform/plot_output.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: cwnmr duolex|trilex [KEY=VALUE ...] [--observe LIST] [--csv FILE] [--dump DIR]\n"
    "             [--plot FILE [--size WxH]] [--report FILE.pdf [--page-size NAME]] [--normalise]\n"
    "       cwnmr --help\n";

constexpr const char* kHelp =
    "cwnmr - continuous-wave NMR spectra of coupled spin-1/2 systems, headless\n"
    "\n"
    "usage: cwnmr PROGRAM [KEY=VALUE ...] [--observe LIST] [--csv FILE] [--dump DIR]\n"
    "                     [--plot FILE [--size WxH]] [--report FILE.pdf [--page-size NAME]]\n"
    "                     [--normalise]\n"
    "\n"
    "PROGRAM   duolex (two spins A, B) or trilex (three spins A, B, C)\n"
    "KEY=VALUE the text typed into a parameter edit before the first Calculate;\n"
    "          it is converted exactly as the window converts it. Keys:\n"
    "          duolex: FNORM WO AJB DELTA FMIN FMAX FINC RFF PHASE DV FA COREL\n"
    "                  ASYM RT QA RJQ DIPOLE\n"
    "          trilex: FNORM JAB JAC JBC VA VB VC FMIN FMAX FINC RFF DV FA FB FC\n"
    "                  CAB CAC CBC QA RJQAB RJQAC DA DB DC DAB DAC DBC\n"
    "          both:   PENSIZE FONTTITLE FONTAXIS FONTSCALE XOFFSET YOFFSET\n"
    "                  (plot options, whole numbers)\n"
    "--observe LIST  observe by density matrix: a comma-separated list of\n"
    "          element boxes, e.g. P12Im,P13Im,P11 (duolex: P12Im P13Im P24Im\n"
    "          P34Im P12Re P13Re P24Re P34Re P11 P22 P33 P44 P14Re P14Im P23Re\n"
    "          P23Im; trilex: P11 ... P88 and PabRe, PabIm for the 28 elements\n"
    "          a < b, e.g. P58Im, P18Re). Without it the single-quantum\n"
    "          absorption is observed.\n"
    "--csv FILE  write the spectrum to FILE instead of standard output\n"
    "--dump DIR  also write the program's spectrum dump DIR/NMR.csv and run log\n"
    "          DIR/NMR.log, as the window's \"Output Spectrum to csv file\" does in\n"
    "          /tmp (DIR must exist; links and other users' files are refused)\n"
    "--plot FILE  draw the plot as the plot window shows it (\"Title for Plot\",\n"
    "          the designed axis labels, pen and margins from the plot options)\n"
    "          into FILE: PNG, SVG or PDF by its extension (.png, .svg, .pdf)\n"
    "--size WxH  size of that plot in pixels (96 per inch), each 1 to 10000;\n"
    "          default 1200x800\n"
    "--report FILE.pdf  write the printed page: the plot in the printed font\n"
    "          sizes (FONTTITLE, FONTAXIS, FONTSCALE) with the parameter listing,\n"
    "          through the same printing code as the window's Print, at 600\n"
    "          pixels per inch\n"
    "--page-size NAME  paper of that page: A4 (default), Letter, Legal, A3, A5,\n"
    "          B5, Executive, ...; always portrait\n"
    "--normalise  normalise the intensities of the plot and of the page, as the\n"
    "          \"Normalise Intensity\" box does\n"
    "\n"
    "Output: one line per point, \"frequency,intensity\" (5 significant digits),\n"
    "on standard output unless --csv, --plot or --report names a file.\n"
    "The finish message (or the too-many-points message) goes to standard error.\n"
    "Exit status: 0 done, 1 run error or refused run, 2 usage error.\n";

using cwnmr::CommandLine;
using cwnmr::PictureOptions;
using cwnmr::UsageError;

class StderrMessages : public engine::MessageSink {
 public:
  void ShowMessage(const std::string& text) override {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      plain += text[i];
    }
    std::cerr << plain << '\n';
  }
};

#ifdef CWNMR_PICTURES

std::optional<QPageSize> PageSizeNamed(std::string_view name) {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
    const auto size = static_cast<QPageSize::PageSizeId>(id);
    if (size != QPageSize::Custom && QPageSize::key(size).compare(wanted, Qt::CaseInsensitive) == 0) {
      return QPageSize(size);
    }
  }
  return std::nullopt;
}

void CheckPictureOptions(const PictureOptions& options) {
  if (!options.plotPath.empty() && !platform::ImageFormatOf(options.plotPath)) {
    throw UsageError{"--plot FILE must end in .png, .svg or .pdf: \"" + options.plotPath + "\""};
  }
  if (!PageSizeNamed(options.pageSize)) {
    throw UsageError{"unknown page size \"" + options.pageSize + "\" (A4, Letter, Legal, A3, A5, B5, Executive, ...)"};
  }
}

// The plot as the plot window draws it, and the printed page with the
// listing, from the state that the run left.
template <class Model>
void WritePictures(engine::Program<Model>& program, const PictureOptions& options) {
  // Headless always: no display is needed, or used, for files.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "cwnmr";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);

  if (!options.plotPath.empty()) {
    program.Plot.Normalise = options.normalise;
    platform::WriteImage(QString::fromStdString(options.plotPath), *platform::ImageFormatOf(options.plotPath),
                         options.width, options.height,
                         [&](display::Canvas& window) { display::DrawWindowPlot(window, program); });
  }
  if (!options.reportPath.empty()) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(options.reportPath));
    platform::UsePdfFile(printer, QString::fromStdString(options.reportPath), *PageSizeNamed(options.pageSize));
    platform::PrintPage(printer, [&](display::Canvas& page) {
      display::DrawPrintedPage(page, program, options.normalise, /*listParameters=*/true);
    });
  }
}

#else

void CheckPictureOptions(const PictureOptions& options) {
  if (!options.plotPath.empty() || !options.reportPath.empty()) {
    throw UsageError{"this cwnmr was built without Qt: no --plot or --report"};
  }
}

template <class Model>
void WritePictures(engine::Program<Model>&, const PictureOptions&) {}

#endif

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

template <class Model>
int Run(const CommandLine& line) {
  const PictureOptions& pictures = line.pictures;
  const bool plot = !pictures.plotPath.empty();
  const bool report = !pictures.reportPath.empty();
  CheckPictureOptions(pictures);

  auto program = std::make_unique<engine::Program<Model>>();
  if (!line.dumpDirectory.empty()) program->DumpDirectory = line.dumpDirectory;
  // The plot texts as the window starts with them.
  for (const auto& option : display::PlotTextOptions()) {
    display::ApplyPlotText(option, program->Plot, option.designedText);
  }
  StderrMessages messages;
  try {
    if (program->CalculateClick(line.inputs, messages) == engine::RunOutcome::Refused) return 1;
    if (plot || report) WritePictures(*program, pictures);
  } catch (const engine::ConversionError& error) {
    std::cerr << "cwnmr: " << FailedKey<Model>(line.inputs) << error.what() << '\n';
    return 1;
  } catch (const engine::Error& error) {
    std::cerr << "cwnmr: " << error.what() << '\n';
    return 1;
  }
  if (line.csvPath.empty() && (plot || report)) return 0;

  std::ofstream file;
  if (!line.csvPath.empty()) {
    file.open(line.csvPath, std::ios::binary | std::ios::trunc);
    if (!file) {
      std::cerr << "cwnmr: cannot create " << line.csvPath << '\n';
      return 1;
    }
  }
  std::ostream& out = line.csvPath.empty() ? std::cout : file;
  const auto& table = program->Spectrum;
  std::string text;
  text.reserve(static_cast<std::size_t>(std::max(table.PointCount + 1, 0)) * (2 * engine::kNumberTextCapacity));
  for (std::int32_t k = 0; k <= table.PointCount; ++k) {
    char line[2 * engine::kNumberTextCapacity + 2];
    int length = engine::WriteExponentNumberText(table.Frequency[k], line);
    line[length++] = ',';
    length += engine::WriteExponentNumberText(table.Intensity[k], line + length);
    line[length++] = '\n';
    text.append(line, length);
  }
  out << text;
  out.flush();
  if (!out) {
    std::cerr << "cwnmr: cannot write " << (line.csvPath.empty() ? "standard output" : line.csvPath) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kHelp;
    return 0;
  }
  try {
    const CommandLine line = cwnmr::ParseCommandLine(args);
    if (line.program == "duolex") return Run<duolex::TwoSpinModel>(line);
    return Run<trilex::ThreeSpinModel>(line);
  } catch (const UsageError& error) {
    std::cerr << "cwnmr: " << error.message << '\n' << kUsage;
    return 2;
  }
}
