// cwnmr: the headless front end. It fills the edits and check boxes of a
// program's main window from the command line, presses Calculate once, and
// writes the spectrum in the dump's line format.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/errors.h"
#include "engine/number_text.h"
#include "engine/observation.h"
#include "engine/program.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace {

constexpr const char* kUsage =
    "usage: cwnmr duolex|trilex [KEY=VALUE ...] [--observe LIST] [--csv FILE] [--dump DIR]\n"
    "       cwnmr --help\n";

constexpr const char* kHelp =
    "cwnmr - continuous-wave NMR spectra of coupled spin-1/2 systems, headless\n"
    "\n"
    "usage: cwnmr PROGRAM [KEY=VALUE ...] [--observe LIST] [--csv FILE] [--dump DIR]\n"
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
    "\n"
    "Output: one line per point, \"frequency,intensity\" (5 significant digits).\n"
    "The finish message (or the too-many-points message) goes to standard error.\n"
    "Exit status: 0 done, 1 run error or refused run, 2 usage error.\n";

struct UsageError {
  std::string message;
};

// The window's controls as cwnmr sets them: designed defaults, then the
// command line.
class CommandLineInputs : public engine::RunInputs {
 public:
  std::map<std::string, std::string, std::less<>> edits;
  std::map<std::string, bool, std::less<>> boxes;

  std::string EditText(std::string_view edit) const override {
    const auto it = edits.find(edit);
    return it == edits.end() ? std::string() : it->second;
  }
  bool IsChecked(std::string_view box) const override {
    const auto it = boxes.find(box);
    return it != boxes.end() && it->second;
  }
};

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

std::vector<std::string_view> SplitList(std::string_view list) {
  std::vector<std::string_view> items;
  while (!list.empty()) {
    const auto comma = list.find(',');
    items.push_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return items;
}

template <class Model>
int Run(const std::vector<std::string_view>& args) {
  CommandLineInputs inputs;
  for (const auto& field : Model::Fields()) inputs.edits[std::string(field.edit)] = std::string(field.defaultText);
  for (const auto& field : Model::PlotNumberFields()) {
    inputs.edits[std::string(field.edit)] = std::string(field.defaultText);
  }
  for (const auto& box : Model::ObservationBoxes()) inputs.boxes[std::string(box.control)] = box.checkedAtStart;

  std::string csvPath;
  std::string dumpDirectory;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= args.size()) throw UsageError{std::string(arg) + " needs a value"};
      return args[++i];
    };
    if (arg == "--observe") {
      inputs.boxes[std::string(engine::kDensityMatrixSelect)] = true;
      for (auto& [name, checked] : inputs.boxes) {
        if (name != engine::kDensityMatrixSelect) checked = false;
      }
      for (std::string_view name : SplitList(value())) {
        const auto* box = engine::FindBox(Model::ObservationBoxes(), name);
        if (box == nullptr) throw UsageError{"unknown element box \"" + std::string(name) + "\""};
        inputs.boxes[std::string(box->control)] = true;
      }
    } else if (arg == "--csv") {
      csvPath = value();
    } else if (arg == "--dump") {
      dumpDirectory = value();
      inputs.boxes[std::string(engine::kSpecDumpCheckBox)] = true;
    } else if (const auto eq = arg.find('='); eq != std::string_view::npos && !arg.starts_with("-")) {
      const std::string_view key = arg.substr(0, eq);
      std::string edit;
      if (const auto* field = engine::FindByKey(Model::Fields(), key)) {
        edit = field->edit;
      } else {
        for (const auto& plotField : Model::PlotNumberFields()) {
          if (plotField.key == key) edit = plotField.edit;
        }
      }
      if (edit.empty()) {
        std::string keys;
        for (const auto& field : Model::Fields()) (keys += ' ') += field.key;
        for (const auto& field : Model::PlotNumberFields()) (keys += ' ') += field.key;
        throw UsageError{"unknown key \"" + std::string(key) + "\"; valid keys:" + keys};
      }
      inputs.edits[edit] = std::string(arg.substr(eq + 1));
    } else {
      throw UsageError{"unexpected argument \"" + std::string(arg) + "\""};
    }
  }

  auto program = std::make_unique<engine::Program<Model>>();
  if (!dumpDirectory.empty()) program->DumpDirectory = dumpDirectory;
  StderrMessages messages;
  try {
    if (program->CalculateClick(inputs, messages) == engine::RunOutcome::Refused) return 1;
  } catch (const engine::Error& error) {
    std::cerr << "cwnmr: " << error.what() << '\n';
    return 1;
  }

  std::ofstream file;
  if (!csvPath.empty()) {
    file.open(csvPath, std::ios::binary | std::ios::trunc);
    if (!file) {
      std::cerr << "cwnmr: cannot create " << csvPath << '\n';
      return 1;
    }
  }
  std::ostream& out = csvPath.empty() ? std::cout : file;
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
    std::cerr << "cwnmr: cannot write " << (csvPath.empty() ? "standard output" : csvPath) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kHelp;
    return 0;
  }
  try {
    if (args.empty()) throw UsageError{"which program: duolex or trilex"};
    const std::string_view program = args[0];
    args.erase(args.begin());
    if (program == "duolex") return Run<duolex::TwoSpinModel>(args);
    if (program == "trilex") return Run<trilex::ThreeSpinModel>(args);
    throw UsageError{"unknown program \"" + std::string(program) + "\""};
  } catch (const UsageError& error) {
    std::cerr << "cwnmr: " << error.message << '\n' << kUsage;
    return 2;
  }
}
