/*
 * Turns the window's edit texts into runs of the N-spin model. Observation texts are parsed into
 * an ObservationChoice and printed back, and TextInputs supplies default edit texts to callers
 * that have no window. Program keeps the parameters in force, copies them at each Calculate and
 * solves the sweep. It stores the spectrum, parameters, report and observation only after the
 * solve returns. RunScan builds a fresh Program for each value, so every run reads every edit as a
 * first Calculate does.
 */
#include "models/polylex/program.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "engine/conversions.h"
#include "engine/scan.h"
#include "engine/number_text.h"
#include "models/polylex/basis.h"
#include "models/polylex/model.h"
#include "models/polylex/sweep.h"

namespace polylex {
namespace {

constexpr std::string_view kSpin = "SPIN";
constexpr std::string_view kNone = "none";

// Strips spaces and tabs at both ends; an all-blank text gives the empty view, and the second find
// cannot return npos once the first did not.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "SPIN3" -> 3; 0 for a text that does not start with SPIN.
int SpinOf(std::string_view name) {
  if (!name.starts_with(kSpin)) return 0;
  const std::string_view digits = name.substr(kSpin.size());
  int spin = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), spin);
  // Accepts only a whole, in-range decimal with no leading zero: SPIN3 gives 3, while SPIN,
  // SPIN03, SPIN3x and SPIN0 throw; only a name without the SPIN prefix gives 0.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || spin < 1 ||
      spin > kMaxSpins || digits.starts_with("0")) {
    throw InputError("\"" + std::string(name) + "\": the spin observed is SPIN1 to SPIN5");
  }
  return spin;
}

}  // namespace

ObservationChoice ParseObservation(std::string_view text) {
  text = Trimmed(text);
  ObservationChoice choice;
  // The text is compared after trimming, so " default " also gives the default-constructed choice.
  if (text == kDefaultObservation) return choice;
  choice.kind = ObservationChoice::Kind::Selected;
  // none is a Selected choice with no names, which ObservationText prints back as none.
  if (text == kNone) return choice;
  if (text.empty()) {
    throw InputError("The observation is empty: write default, SPIN1 to SPIN5, none, or elements such as P12Im,P11");
  }
  std::vector<std::string> names;
  // Splits on commas and trims each name; an empty piece, as in P11,,P12 or with a trailing comma,
  // throws, quoting the list from that piece on.
  while (true) {
    const auto comma = text.find(',');
    const std::string_view name = Trimmed(text.substr(0, comma));
    if (name.empty()) throw InputError("An empty element name in the observation list \"" + std::string(text) + "\"");
    names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // A SPIN name anywhere in the list ends the parse: alone it selects that spin, and beside other
  // names it throws. Other names are kept unchecked here; CalculateClick checks them against N.
  for (const std::string& name : names) {
    if (const int spin = SpinOf(name); spin != 0) {
      if (names.size() > 1) {
        throw InputError(name + " observes a spin's magnetisation and stands alone, without elements beside it");
      }
      choice.kind = ObservationChoice::Kind::Spin;
      choice.spin = spin;
      return choice;
    }
  }
  choice.names = std::move(names);
  return choice;
}

std::string ObservationText(const ObservationChoice& observation) {
  switch (observation.kind) {
    case ObservationChoice::Kind::Spin:
      return std::string(kSpin) + std::to_string(observation.spin);
    case ObservationChoice::Kind::Selected: {
      if (observation.names.empty()) return std::string(kNone);
      std::string text;
      // Names are joined with bare commas, so parsing this text gives back the same names.
      for (const std::string& name : observation.names) text += (text.empty() ? "" : ",") + name;
      return text;
    }
    default:
      return std::string(kDefaultObservation);
  }
}

std::span<const engine::PlotNumberField> PlotNumberFields() { return engine::ThreeSpinPlotNumberFields(); }

TextInputs::TextInputs() {
  // Every parameter edit, every plot edit and the observation edit start at their default texts,
  // so a caller that sets only a few keys still supplies a full set of inputs.
  for (const ParameterField& field : Fields()) edits[field.edit] = field.defaultText;
  for (const auto& field : PlotNumberFields()) edits[std::string(field.edit)] = std::string(field.defaultText);
  edits[std::string(kObserveEdit)] = std::string(kDefaultObservation);
}

std::string TextInputs::EditText(std::string_view edit) const {
  const auto it = edits.find(edit);
  return it == edits.end() ? std::string() : it->second;
}

bool TextInputs::SetKey(std::string_view key, std::string text) {
  const std::string edit = EditOfKey(key);
  // An unknown key leaves the map unchanged.
  if (edit.empty()) return false;
  edits[edit] = std::move(text);
  return true;
}

std::string EditOfKey(std::string_view key) {
  // Parameter fields are searched before plot fields, so a key found in both maps to the
  // parameter's edit.
  if (const ParameterField* field = FindField(key)) return field->edit;
  for (const auto& field : PlotNumberFields()) {
    if (field.key == key) return std::string(field.edit);
  }
  return {};
}

std::string FinishMessage(int N, std::int32_t pointCount, std::int64_t milliseconds, const SolverReport& report) {
  // The unknowns are 4^N, written as 1 << 2N: N = 3 gives 64.
  const std::int64_t unknowns = std::int64_t{1} << (2 * N);
  return "Calculation Finished\r\nSolved " + std::to_string(unknowns) + " simultaneous equations at each of " +
         std::to_string(pointCount) + " points\r\nNow Plot or Print\r\n\r\nCalculation time " +
         std::to_string(milliseconds) + " ms\r\nMethod: " + MethodText(report);
}

// The spectrum table is allocated once here and refilled by each completed run.
Program::Program() : Parameters(DefaultParameters()), table_(std::make_unique<engine::SpectrumTable>()) {}

bool Program::ParameterEditChanged(std::string_view edit, std::string_view text) {
  for (const ParameterField& field : Fields()) {
    if (field.edit != edit) continue;
    ApplyEditText(field, Parameters, text);
    return true;
  }
  return false;
}

void Program::FirstRunIntake(const engine::RunInputs& inputs) {
  const auto read = [&](const ParameterField& field) {
    engine::ReadEdit(inputs, field.edit, [&](std::string_view text) { ReadText(field, Parameters, text); });
  };
  // The first field is read alone because the loop compares each later field's SpinsNeeded with
  // the N that this read leaves in Parameters.
  read(Fields().front());
  const int N = Parameters.N;
  for (const ParameterField& field : Fields().subspan(1)) {
    if (field.SpinsNeeded() <= N) {
      read(field);
      continue;
    }
    // Only a ConversionError is swallowed for cells beyond N; any other error, and every error of
    // a cell within N, propagates.
    try {
      read(field);
    } catch (const engine::ConversionError&) {
      // A cell of a spin or pair that this N does not have.
    }
  }
  for (const auto& field : PlotNumberFields()) Plot.*field.value = engine::ReadEdit(inputs, field.edit, engine::TextToInt32);
  // Cleared only after every read, so a throw above leaves the next Calculate to read all edits
  // again.
  IntakePending = false;
}

engine::RunOutcome Program::CalculateClick(const engine::RunInputs& inputs, engine::MessageSink& messages) {
  // Set first, so it stays set even when the run throws or is refused.
  Calculated = true;
  if (IntakePending) FirstRunIntake(inputs);
  // The run works on a copy, so the stored results describe the values it used even if Parameters
  // changes later.
  const RunParameters p = Parameters;
  const ObservationChoice observation = ParseObservation(inputs.EditText(kObserveEdit));
  // The observation is parsed and checked before the sweep, so a bad observation throws before any
  // refusal message can be shown.
  CheckObservation(observation, p.N);

  std::vector<double> frequencies;
  try {
    frequencies = SweepFrequencies(p);
  } catch (const InputError& refusal) {
    messages.ShowMessage(refusal.what());
    return engine::RunOutcome::Refused;
  }

  // The timing covers building the system and solving every point, not the intake or the computing
  // of the sweep's frequencies.
  const auto start = std::chrono::steady_clock::now();
  const Model model(p);
  LiouvilleSystem system = model.Build();
  WriteObservation(system, MakeObservation(model, observation));
  const SweepSolver solver(model, system, frequencies, Solver);
  const std::vector<double> intensity = SweepOnCores(solver, frequencies, Sweep.threads);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

  engine::SpectrumTable& table = *table_;
  // PointCount is the last index, not the count: 101 frequencies give 100.
  table.PointCount = static_cast<std::int32_t>(frequencies.size()) - 1;
  std::copy(frequencies.begin(), frequencies.end(), table.Frequency.begin());
  std::copy(intensity.begin(), intensity.end(), table.Intensity.begin());
  // Results are stored only from here on, after the solve has returned, so an earlier throw or
  // refusal leaves the previous spectrum and its values in place.
  hasSpectrum_ = true;
  run_ = p;
  report_ = solver.Report();
  runObservation_ = observation;
  AllPopulationsObserved = false;
  // True only for a Selected observation that names the population unknown of every level;
  // default, SPINn and none give false.
  if (observation.kind == ObservationChoice::Kind::Selected) {
    const Basis& basis = model.GetBasis();
    AllPopulationsObserved = true;
    for (int level = 1; level <= basis.Levels(); ++level) {
      const std::string name = basis.UnknownName(basis.PopulationUnknown(level));
      if (std::find(observation.names.begin(), observation.names.end(), name) == observation.names.end()) {
        AllPopulationsObserved = false;
      }
    }
  }
  messages.ShowMessage(FinishMessage(p.N, table.PointCount, static_cast<std::int64_t>(elapsed), report_));
  return engine::RunOutcome::Completed;
}

std::vector<ScanRun> RunScan(const engine::RunInputs& inputs, std::string_view edit, std::span<const double> values,
                             const std::function<void(Program&)>& prepare, int threads,
                             const std::atomic<bool>* cancel, const std::function<void(std::size_t)>& done) {
  class Silent final : public engine::MessageSink {
   public:
    // Keeps only the last message, which becomes the failure text of a refused run.
    void ShowMessage(const std::string& text) override { last = text; }
    std::string last;
  };
  // Each run writes only its own pre-sized slot, so the workers need no lock on runs.
  std::vector<ScanRun> runs(values.size());
  std::atomic<std::size_t> finished{0};
  engine::RunChunks(static_cast<std::int32_t>(values.size()), threads, [&](std::int32_t i) {
    ScanRun& run = runs[static_cast<std::size_t>(i)];
    run.value = values[static_cast<std::size_t>(i)];
    run.valueText = engine::ShortestValueText(run.value);
    // A run skipped by cancel returns before the count, so done is not told of it.
    if (cancel != nullptr && cancel->load()) {
      run.failure = "Cancelled";
      return;
    }
    // One program at a time per thread: its spectrum table is large.
    auto program = std::make_unique<Program>();
    // A fresh Program has IntakePending set, so the run reads every edit as a first Calculate
    // would; prepare acts before that intake.
    if (prepare) prepare(*program);
    Silent messages;
    try {
      if (program->CalculateClick(engine::InputsWith(inputs, edit, run.valueText), messages) ==
          engine::RunOutcome::Completed) {
        const engine::SpectrumTable& table = program->Spectrum();
        const auto points = static_cast<std::size_t>(table.PointCount + 1);
        run.frequency.assign(table.Frequency.begin(), table.Frequency.begin() + points);
        run.intensity.assign(table.Intensity.begin(), table.Intensity.begin() + points);
      } else {
        run.failure = messages.last;
      }
    } catch (const engine::Error& error) {
      // Any engine::Error from the run becomes its failure; the slot keeps its value and text.
      run.failure = error.what();
    }
    // Each finished run gets a distinct count from the atomic increment, and done is called from
    // inside the callback that RunChunks runs.
    const std::size_t count = ++finished;
    if (done) done(count);
  });
  return runs;
}

}  // namespace polylex
