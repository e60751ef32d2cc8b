#include "tools/command_line.h"

#include <vector>

#include "engine/conversions.h"
#include "engine/observation.h"
#include "engine/parameters.h"
#include "engine/program.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tools/command_line_parts.h"

namespace cwnmr {

std::string CommandLineInputs::EditText(std::string_view edit) const {
  const auto it = edits.find(edit);
  return it == edits.end() ? std::string() : it->second;
}

bool CommandLineInputs::IsChecked(std::string_view box) const {
  const auto it = boxes.find(box);
  return it != boxes.end() && it->second;
}

namespace {

// The edit of a key: a parameter or a plot option.
template <class Model>
std::string EditOf(std::string_view key) {
  if (const auto* field = engine::FindByKey(Model::Fields(), key)) return std::string(field->edit);
  for (const auto& plotField : Model::PlotNumberFields()) {
    if (plotField.key == key) return std::string(plotField.edit);
  }
  return {};
}

// The parameter keys (what a scan runs over), with the plot options too
// for what a KEY=VALUE may set.
template <class Model>
std::string ValidKeys(bool plotOptions = true) {
  std::string keys;
  for (const auto& field : Model::Fields()) (keys += ' ') += field.key;
  if (!plotOptions) return keys;
  for (const auto& field : Model::PlotNumberFields()) (keys += ' ') += field.key;
  return keys;
}

template <class Model>
void ParseFor(std::span<const std::string_view> args, CommandLine& line) {
  auto& inputs = line.inputs;
  for (const auto& field : Model::Fields()) inputs.edits[std::string(field.edit)] = std::string(field.defaultText);
  for (const auto& field : Model::PlotNumberFields()) {
    inputs.edits[std::string(field.edit)] = std::string(field.defaultText);
  }
  for (const auto& box : Model::ObservationBoxes()) inputs.boxes[std::string(box.control)] = box.checkedAtStart;

  ProgramOptions program;
  program.scanEdit = [](const std::string& key) {
    const auto* field = engine::FindByKey(Model::Fields(), key);
    if (field == nullptr) {
      throw UsageError{"unknown scan key \"" + key + "\"; a scan runs over a parameter:" +
                       ValidKeys<Model>(/*plotOptions=*/false)};
    }
    return std::string(field->edit);
  };
  // The keys of --vary are the fit's to check (a usage error, exit 2): it
  // knows which of them can vary and lists only those.
  program.own = [&](std::string_view arg, const std::function<std::string_view()>& value) {
    if (arg == "--observe") {
      std::vector<std::string> controls;
      for (std::string_view name : Split(value(), ',')) {
        const auto* box = engine::FindBox(Model::ObservationBoxes(), name);
        if (box == nullptr) throw UsageError{"unknown element box \"" + std::string(name) + "\""};
        controls.emplace_back(box->control);
      }
      line.givenObservation = controls;
      inputs.boxes[std::string(engine::kDensityMatrixSelect)] = true;
      for (auto& [name, checked] : inputs.boxes) {
        if (name != engine::kDensityMatrixSelect) checked = false;
      }
      for (const auto& control : controls) inputs.boxes[control] = true;
    } else if (arg == "--jcamp" && line.command != Command::Fit) {
      line.jcampPath = value();
    } else if (arg == "--dump" && line.command == Command::Run) {
      line.dumpDirectory = value();
      inputs.boxes[std::string(engine::kSpecDumpCheckBox)] = true;
    } else if (const auto eq = arg.find('='); eq != std::string_view::npos && !arg.starts_with("-")) {
      const std::string_view key = arg.substr(0, eq);
      const std::string edit = EditOf<Model>(key);
      if (edit.empty()) throw UsageError{"unknown key \"" + std::string(key) + "\"; valid keys:" + ValidKeys<Model>()};
      if (line.scan && edit == line.scan->edit) {
        throw UsageError{"the scan sets " + std::string(key) + " itself; it cannot be given as well"};
      }
      inputs.edits[edit] = std::string(arg.substr(eq + 1));
      line.givenEdits.emplace_back(edit, std::string(arg.substr(eq + 1)));
    } else {
      return false;
    }
    return true;
  };
  ParseOptions(args, line, program);
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  if (!args.empty() && args[0] == "convert") {
    line.command = Command::Convert;
    std::vector<std::string_view> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--column") {
        int column = 0;
        if (i + 1 >= args.size()) throw UsageError{"--column needs a value"};
        if (line.column) throw UsageError{"--column is given twice; give each option once"};
        if (!WholeNumber(args[++i], column, 2, 1000)) {
          throw UsageError{"--column needs the number of a Y column, 2 or more, not \"" + std::string(args[i]) + "\""};
        }
        line.column = column;
      } else {
        files.push_back(args[i]);
      }
    }
    if (files.size() != 2) throw UsageError{"convert needs the file to read and the file to write: cwnmr convert IN OUT"};
    if (files[0].empty() || files[1].empty()) {
      throw UsageError{"convert needs the file to read and the file to write, not an empty name: cwnmr convert IN OUT"};
    }
    line.inPath = files[0];
    line.outPath = files[1];
    if (!EndsWith(line.outPath, {".csv", ".jdx", ".dx", ".jcamp"})) {
      throw UsageError{"convert writes CSV (.csv) or JCAMP-DX (.jdx, .dx, .jcamp), not \"" + line.outPath + "\""};
    }
    return line;
  }
  if (!args.empty() && args[0] == "scan") {
    line.command = Command::Scan;
    args = args.subspan(1);
  } else if (!args.empty() && args[0] == "fit") {
    line.command = Command::Fit;
    args = args.subspan(1);
  }
  if (args.empty()) throw UsageError{"which program: duolex or trilex"};
  line.program = args[0];
  if (line.program == "duolex") {
    ParseFor<duolex::TwoSpinModel>(args.subspan(1), line);
  } else if (line.program == "trilex") {
    ParseFor<trilex::ThreeSpinModel>(args.subspan(1), line);
  } else {
    throw UsageError{"unknown program \"" + line.program + "\""};
  }
  if (!line.jcampPath.empty() && !EndsWith(line.jcampPath, {".jdx", ".dx", ".jcamp"})) {
    throw UsageError{"--jcamp FILE must end in .jdx, .dx or .jcamp: \"" + line.jcampPath + "\""};
  }
  return line;
}

}  // namespace cwnmr
