/*
 * Turns the arguments after "cwnmr" into a PolylexCommandLine, checks the keys it holds against
 * the system's spin count once a parameter file is in, and names the key whose text a run cannot
 * convert. ParsePolylexCommandLine takes an optional "scan" or "fit", then "polylex", and hands
 * the rest to the shared ParseOptions with three hooks: the scan key's edit, the --vary key check,
 * and a handler for polylex's own options and KEY=VALUE. ApplyParams must follow parsing, since it
 * lays the file under givenKeys and givenObservation before checking them. FailedKey is consulted
 * after a ConversionError, to put the key in front of its message.
 */
#include "tools/polylex_command_line.h"

#include "display/plot_options.h"
#include "engine/conversions.h"
#include "engine/scan.h"
#include "tools/command_line_parts.h"
#include "tools/program_inputs.h"

namespace cwnmr {
namespace {

using polylex::FindField;

// The parameter keys (what a scan runs over and a fit may vary), with the
// plot options too for what a KEY=VALUE may set.
std::string ValidKeys(bool plotOptions) {
  std::string keys;
  // Each key is preceded by a space, so the result joins directly onto "the keys are".
  for (const polylex::ParameterField& field : polylex::Fields()) (keys += ' ') += field.key;
  if (!plotOptions) return keys;
  for (const auto& field : polylex::PlotNumberFields()) (keys += ' ') += field.key;
  return keys;
}

// A key that no N has: why, in the words of the parameter table.
[[noreturn]] void UnknownKey(std::string_view key, std::string_view what, bool plotOptions) {
  std::string reason;
  // The largest N is used only for CheckKey's wording: its InputError text becomes the reason
  // given to the user.
  try {
    polylex::CheckKey(key, polylex::kMaxSpins);
  } catch (const polylex::InputError& error) {
    reason = error.what();
  }
  throw UsageError{std::string(what) + ": " + reason + "; the keys are" + ValidKeys(plotOptions)};
}

// The N of each run: the one N of a run, or every N of a scan over N that
// is one (a value such as 2.5 fails its own run).
std::vector<int> SpinCountsOf(const PolylexCommandLine& line) {
  // Nt is read even in a scan over another key; an N that is not 2 to 5 throws InputError here,
  // before any key is checked.
  const int N = polylex::SpinCountFromText(line.inputs.EditText("Nt"));
  if (!line.scan || line.scan->key != "N") return {N};
  std::vector<int> counts;
  // Each scan value is turned back into its shortest text and read as a count; with values 2, 2.5
  // and 3 the counts are 2 and 3, and 2.5 is left to fail its own run.
  for (double value : engine::ScanValues(engine::TextToFloat(line.scan->from), engine::TextToFloat(line.scan->to),
                                         line.scan->count, line.scan->logarithmic)) {
    try {
      counts.push_back(polylex::SpinCountFromText(engine::ShortestValueText(value)));
    } catch (const polylex::InputError&) {
    }
  }
  return counts;
}

}  // namespace

PolylexCommandLine ParsePolylexCommandLine(std::span<const std::string_view> args) {
  PolylexCommandLine line;
  // The command word comes before the program, as in "scan polylex"; without it the command keeps
  // its default.
  if (!args.empty() && (args[0] == "scan" || args[0] == "fit")) {
    line.command = args[0] == "scan" ? Command::Scan : Command::Fit;
    args = args.subspan(1);
  }
  if (args.empty() || args[0] != "polylex") throw UsageError{"which program: polylex"};
  args = args.subspan(1);

  // --help counts only straight after "polylex"; anywhere else it goes to ParseOptions like any
  // other argument.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    line.help = true;
    return line;
  }
  ProgramOptions program;
  // UnknownKey never returns, so field is not null when its edit is returned.
  program.scanEdit = [](const std::string& key) {
    const polylex::ParameterField* field = FindField(key);
    if (field == nullptr) UnknownKey(key, "unknown scan key", /*plotOptions=*/false);
    return field->edit;
  };
  program.checkVaryKey = [](std::string_view key) {
    if (FindField(key) == nullptr) UnknownKey(key, "unknown key in --vary", /*plotOptions=*/false);
  };
  // The handler sees each argument first: it returns true when it took the argument and false to
  // leave it to ParseOptions.
  program.own = [&](std::string_view arg, const std::function<std::string_view()>& value) {
    if (arg == "--observe" || arg == "--observe-spin") {
      // givenObservation also records that an observation was given, so a second --observe or
      // --observe-spin is refused.
      if (line.givenObservation) throw UsageError{"give one observation: --observe or --observe-spin, once"};
      const std::string_view text = value();
      if (arg == "--observe-spin") {
        int spin = 0;
        if (!WholeNumber(text, spin, 1, polylex::kMaxSpins)) {
          throw UsageError{"--observe-spin needs the number of a spin, 1 to 5, not \"" + std::string(text) + "\""};
        }
        // "--observe-spin 3" is stored as the text "SPIN3"; --observe refuses names starting with
        // SPIN, so that form comes only from here.
        line.givenObservation = "SPIN" + std::to_string(spin);
      } else {
        for (std::string_view name : Split(text, ',')) {
          // Names are checked against the basis of the largest system, so an element of a spin
          // beyond the run's N passes here.
          if (name.empty() || name.starts_with("SPIN") || !polylex::Basis(polylex::kMaxSpins).FindUnknown(name)) {
            throw UsageError{"unknown element \"" + std::string(name) +
                             "\" in --observe: populations P11, P22, ..., parts PabRe and PabIm with a < b, "
                             "e.g. P12Im,P11 (--observe-spin X for a spin's magnetisation)"};
          }
        }
        line.givenObservation = std::string(text);
      }
      // Written into the edit at once so a run without --params has it; ApplyParams writes it
      // again over a file's.
      line.inputs.edits[std::string(polylex::kObserveEdit)] = *line.givenObservation;
    } else if (arg == "--jcamp" && line.command != Command::Fit) {
      line.jcampPath = value();
      if (!EndsWith(line.jcampPath, {".jdx", ".dx", ".jcamp"})) {
        throw UsageError{"--jcamp FILE must end in .jdx, .dx or .jcamp: \"" + line.jcampPath + "\""};
      }
    } else if (arg == "--exact" && line.command != Command::Fit) {
      line.exact = true;
    } else if (arg == "--dump") {
      throw UsageError{"--dump is not available for polylex: its run log would hold a matrix of up to a million "
                       "cells; --csv and --save-params write the spectrum and the parameters"};
    } else if (const auto eq = arg.find('='); eq != std::string_view::npos && !arg.starts_with("-")) {
      const std::string key(arg.substr(0, eq));
      if (polylex::EditOfKey(key).empty()) UnknownKey(key, "unknown key", /*plotOptions=*/true);
      if (line.scan && key == line.scan->key) {
        throw UsageError{"the scan sets " + key + " itself; it cannot be given as well"};
      }
      line.inputs.SetKey(key, std::string(arg.substr(eq + 1)));
      // Kept in order so that ApplyParams can set them again over a parameter file's values.
      line.givenKeys.emplace_back(key, std::string(arg.substr(eq + 1)));
    } else {
      return false;
    }
    return true;
  };
  ParseOptions(args, line, program);
  return line;
}

polylex::PlotTexts ApplyParams(PolylexCommandLine& line) {
  polylex::PlotTexts texts{std::string(display::kTitleForPlot), std::string(display::kXAxisLabel),
                           std::string(display::kYAxisLabel)};
  if (!line.paramsPath.empty()) {
    const formats::ParameterSet set =
        polylex::ReadParameterFile(ReadParamsFile(line), line.paramsPath);
    polylex::ApplyParameterSet(set, line.inputs, texts);
    // The command line has the last word.
    for (const auto& [key, text] : line.givenKeys) line.inputs.SetKey(key, text);
    // The observation given on the command line likewise overrides the file's.
    if (line.givenObservation) line.inputs.edits[std::string(polylex::kObserveEdit)] = *line.givenObservation;
  }
  // A run checks one N and a scan over N each whole N it reaches, so J15=1 with N=4 fails as "J15
  // needs N = 5; N is 4" followed by the pair wording.
  for (const int N : SpinCountsOf(line)) {
    if (line.scan) {
      try {
        polylex::CheckKey(line.scan->key, N);
      } catch (const polylex::InputError& error) {
        throw UsageError{std::string(error.what()) + " (the scan runs over a " +
                         (FindField(line.scan->key)->kind == polylex::ParameterField::Kind::Pair ? "pair" : "spin") +
                         " that the system does not have)"};
      }
    }
    for (const auto& [key, text] : line.givenKeys) {
      if (FindField(key) == nullptr) continue;  // a plot option: every N has it
      try {
        polylex::CheckKey(key, N);
      } catch (const polylex::InputError& error) {
        throw UsageError{std::string(error.what()) + " (" + key + "=" + text + " names a " +
                         (FindField(key)->kind == polylex::ParameterField::Kind::Pair ? "pair" : "spin") +
                         " that the system does not have)"};
      }
    }
  }
  return texts;
}

std::string FailedKey(const engine::RunInputs& inputs) {
  int N = polylex::kMaxSpins;
  try {
    // An N that cannot be read is named before any other key, as every other key depends on it.
    N = polylex::SpinCountFromText(inputs.EditText("Nt"));
  } catch (const polylex::InputError&) {
    return "N: ";
  }
  // The first field is skipped because N has been read above.
  for (const polylex::ParameterField& field : polylex::Fields().subspan(1)) {
    // Keys of spins or pairs beyond N are not read by the run: with N = 3, V4 and J14 are passed
    // over even if their texts are not numbers.
    if (field.SpinsNeeded() > N) continue;
    try {
      engine::TextToFloat(inputs.EditText(field.edit));
    } catch (const engine::ConversionError&) {
      return field.key + ": ";
    }
  }
  for (const auto& field : polylex::PlotNumberFields()) {
    try {
      // Plot options are whole numbers, so they are converted as 32-bit integers, not as floats.
      engine::TextToInt32(inputs.EditText(field.edit));
    } catch (const engine::ConversionError&) {
      return std::string(field.key) + ": ";
    }
  }
  // Empty when every text converts, so the message is then the conversion error alone.
  return "";
}

}  // namespace cwnmr
