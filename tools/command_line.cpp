#include "tools/command_line.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "engine/observation.h"
#include "engine/parameters.h"
#include "engine/program.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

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

// "1200x800": two whole numbers of pixels, each 1 to 10000.
void ParseSize(std::string_view text, PictureOptions& options) {
  const auto number = [](std::string_view digits, int& value) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() && value >= 1 && value <= 10000;
  };
  const auto x = text.find('x');
  if (x == std::string_view::npos || !number(text.substr(0, x), options.width) ||
      !number(text.substr(x + 1), options.height)) {
    throw UsageError{"--size needs WIDTHxHEIGHT in pixels, each 1 to 10000, e.g. 1200x800; not \"" +
                     std::string(text) + "\""};
  }
  options.sizeGiven = true;
}

bool EndsWithPdf(std::string_view path) {
  if (path.size() < 4) return false;
  std::string extension(path.substr(path.size() - 4));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".pdf";
}

template <class Model>
void ParseFor(std::span<const std::string_view> args, CommandLine& line) {
  auto& inputs = line.inputs;
  for (const auto& field : Model::Fields()) inputs.edits[std::string(field.edit)] = std::string(field.defaultText);
  for (const auto& field : Model::PlotNumberFields()) {
    inputs.edits[std::string(field.edit)] = std::string(field.defaultText);
  }
  for (const auto& box : Model::ObservationBoxes()) inputs.boxes[std::string(box.control)] = box.checkedAtStart;

  auto& pictures = line.pictures;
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
      line.csvPath = value();
    } else if (arg == "--dump") {
      line.dumpDirectory = value();
      inputs.boxes[std::string(engine::kSpecDumpCheckBox)] = true;
    } else if (arg == "--plot") {
      pictures.plotPath = value();
    } else if (arg == "--size") {
      ParseSize(value(), pictures);
    } else if (arg == "--report") {
      pictures.reportPath = value();
      if (!EndsWithPdf(pictures.reportPath)) {
        throw UsageError{"--report FILE must end in .pdf: \"" + pictures.reportPath + "\""};
      }
    } else if (arg == "--page-size") {
      pictures.pageSize = value();
      pictures.pageSizeGiven = true;
    } else if (arg == "--normalise") {
      pictures.normalise = true;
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
  const bool plot = !pictures.plotPath.empty();
  const bool report = !pictures.reportPath.empty();
  if (pictures.sizeGiven && !plot) throw UsageError{"--size is the size of a --plot"};
  if (pictures.pageSizeGiven && !report) throw UsageError{"--page-size is the paper of a --report"};
  if (pictures.normalise && !plot && !report) throw UsageError{"--normalise acts on a --plot or a --report"};
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  if (args.empty()) throw UsageError{"which program: duolex or trilex"};
  CommandLine line;
  line.program = args[0];
  if (line.program == "duolex") {
    ParseFor<duolex::TwoSpinModel>(args.subspan(1), line);
  } else if (line.program == "trilex") {
    ParseFor<trilex::ThreeSpinModel>(args.subspan(1), line);
  } else {
    throw UsageError{"unknown program \"" + line.program + "\""};
  }
  return line;
}

}  // namespace cwnmr
