// The N-spin system as the engine runs it: N and the keys of each spin and
// pair, the elements of the 4^N unknowns, and a run through the model, its
// observation and its sweep solver.
#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "engine/broadening.h"
#include "engine/conversions.h"
#include "engine/dump.h"
#include "engine/number_text.h"
#include "models/polylex/description.h"
#include "models/polylex/model.h"
#include "models/polylex/observation.h"
#include "models/polylex/solver.h"
#include "models/polylex/sweep.h"

namespace polylex {
namespace {

using engine::OnAxis;
using engine::Parameter;
using engine::Quantity;
using engine::Role;
constexpr double kInf = engine::kUnbounded;
constexpr const char* kField = "rad -1/2 sec -1/2";

// Spins 1-3 start from the three-spin defaults (610, 620 and 630 Hz, all
// couplings 5 Hz); spins 4 and 5 extend them to a strongly coupled ABCD(E)
// with smaller long-range couplings, all inside the default sweep.
constexpr const char* kShiftDefaults[kMaxSpins] = {"610.0", "620.0", "630.0", "650.0", "660.0"};
constexpr const char* kCouplingDefaults[kMaxPairs] = {"5.0", "5.0", "2.0", "0.5",  // 12 13 14 15
                                                      "5.0", "3.0", "1.0",         // 23 24 25
                                                      "7.0", "1.5",                // 34 35
                                                      "4.0"};                      // 45

std::string PairName(int index) {
  const SpinPair pair = PairSpins(index);
  return std::to_string(pair.x) + std::to_string(pair.y);
}

// The keys in the order N, FNORM, V1..V5, J12..J45, F1..F5, Q1..Q5,
// DN1..DN5, C12..C45, DP12..DP45, RFF, DV, FMIN, FMAX, FINC. Couplings,
// shifts and relaxation parameters follow the near-zero rule; N, the
// normalisation, the sweep and the field do not. Shifts and couplings are
// free; a coupling among several may have either sign. Random fields,
// dipolar modulation fields, the field and the window are sizes. Random-field
// correlations run from 0 to 1; the dipolar correlations, cross-correlations
// of two pair interactions sharing a nucleus, from -1 to 1 (P2 of the angle
// between the pairs). The scalar fields of the second kind carry the sign of
// each spin's coupling to the quadrupolar nucleus: the width of a coherence
// goes with (sum of Q times the change of m)^2, so their relative signs
// matter and they are free.
std::vector<Parameter> MakeParameters() {
  std::vector<Parameter> parameters;
  parameters.push_back(
      {"N", "", "number of spins", "4", Role::Structure, Quantity::Count, false, kMinSpins, kMaxSpins});
  parameters.push_back({"FNORM", "", "scale of the observed signal", "1.0", Role::Scale});
  const auto spin = [&](std::string prefix, int s, std::string unit, std::string meaning, std::string text,
                        Quantity quantity, double lower, double upper, double typical) {
    Parameter parameter{prefix + std::to_string(s), std::move(unit),  std::move(meaning), std::move(text),
                        Role::Physics,             quantity,         true,               lower,
                        upper,                     typical,          false,              std::max(s, kMinSpins)};
    parameter.onAxis = prefix == "V";  // a shift
    parameters.push_back(std::move(parameter));
  };
  const auto pair = [&](std::string prefix, int k, std::string unit, std::string meaning, std::string text,
                        Quantity quantity, double lower, double upper, double typical, bool trySign) {
    Parameter parameter{prefix + PairName(k), std::move(unit), std::move(meaning), std::move(text),
                        Role::Physics,        quantity,        true,               lower,
                        upper,                typical,         trySign,            PairSpins(k).y};
    parameters.push_back(std::move(parameter));
  };
  for (int s = 1; s <= kMaxSpins; ++s) {
    spin("V", s, "Hz", "chemical shift of spin " + std::to_string(s), kShiftDefaults[s - 1], Quantity::Frequency,
         -kInf, kInf, 1);
  }
  for (int k = 0; k < kMaxPairs; ++k) {
    pair("J", k, "Hz", "scalar coupling of spins " + PairName(k), kCouplingDefaults[k], Quantity::Frequency, -kInf,
         kInf, 1, true);
  }
  for (int s = 1; s <= kMaxSpins; ++s) {
    spin("F", s, kField, "random field at spin " + std::to_string(s), "0.5", Quantity::Amount, 0, kInf, 0.5);
  }
  for (int s = 1; s <= kMaxSpins; ++s) {
    spin("Q", s, kField, "scalar (second kind) field at spin " + std::to_string(s), "0.1", Quantity::Amount, -kInf,
         kInf, 0.1);
  }
  for (int s = 1; s <= kMaxSpins; ++s) {
    spin("DN", s, "", "dipolar correlation at spin " + std::to_string(s), "0.05", Quantity::Fraction, -1, 1, 1);
  }
  for (int k = 0; k < kMaxPairs; ++k) {
    pair("C", k, "", "correlation of the random fields of spins " + PairName(k) + " (0 to 1)", "0.0",
         Quantity::Fraction, 0, 1, 1, false);
  }
  for (int k = 0; k < kMaxPairs; ++k) {
    pair("DP", k, kField, "dipolar modulation field of the pair " + PairName(k), "0.01", Quantity::Amount, 0, kInf,
         0.01, false);
  }
  parameters.push_back({"RFF", "nT", "amplitude of the radio-frequency field", "0.1", Role::Physics,
                        Quantity::Amount, false, 0, kInf, 0.1});
  parameters.push_back({"DV", "Hz", "spectrometer window (instrumental broadening, a half width)", "0.01",
                        Role::Physics, Quantity::Frequency, true, 0, kInf});
  parameters.push_back(OnAxis({"FMIN", "Hz", "first frequency of the sweep", "595.0", Role::Sweep, Quantity::Frequency}));
  parameters.push_back(OnAxis({"FMAX", "Hz", "last frequency of the sweep", "675.0", Role::Sweep, Quantity::Frequency}));
  parameters.push_back({"FINC", "Hz", "step of the sweep", "0.1", Role::Sweep, Quantity::Frequency});
  parameters.push_back({"SF", "MHz", "spectrometer frequency, for a ppm axis (0: unknown, Hz only)", "0.0",
                        Role::Axis, Quantity::Amount, false, 0, kInf});
  parameters.push_back(engine::GaussianBroadeningParameter());
  return parameters;
}

ObservationChoice ChoiceOf(const engine::Observation& observation) {
  ObservationChoice choice;
  switch (observation.kind) {
    case engine::Observation::Kind::Spin:
      choice.kind = ObservationChoice::Kind::Spin;
      choice.spin = observation.spin;
      break;
    case engine::Observation::Kind::Elements:
      choice.kind = ObservationChoice::Kind::Selected;
      choice.names = observation.elements;
      break;
    default:
      break;
  }
  return choice;
}

// A run: the model of its values with the observation row written, then its
// solver, chosen for the frequencies the run asks for.
class NSpinSolution final : public engine::Solution {
 public:
  NSpinSolution(const RunParameters& p, const engine::Observation& observation)
      : model_(p), system_(model_.Build()) {
    WriteObservation(system_, MakeObservation(model_, ChoiceOf(observation)));
    if (observation.kind == engine::Observation::Kind::Elements) {
      const Basis& basis = model_.GetBasis();
      bool all = true;
      for (int level = 1; level <= basis.Levels(); ++level) {
        const std::string name = basis.UnknownName(basis.PopulationUnknown(level));
        if (std::find(observation.elements.begin(), observation.elements.end(), name) == observation.elements.end()) {
          all = false;
        }
      }
      allPopulations_ = all;
    }
  }

  void PrepareSolver(std::span<const double> frequencies, const engine::SolveOptions& options) override {
    SolverOptions solver;
    if (options.exact) solver.method = Method::Dense;
    if (!options.confirm) solver.checkPoints = 0;
    solver_ = std::make_unique<SweepSolver>(model_, system_, frequencies, solver);
  }

  engine::SweepOutcome Evaluate(std::span<const double> frequencies, double* tableFrequency, double* intensity,
                                int threads) override {
    engine::SweepOutcome outcome;
    try {
      const std::vector<double> signal = SweepOnCores(*solver_, frequencies, threads);
      std::copy(frequencies.begin(), frequencies.end(), tableFrequency);
      std::copy(signal.begin(), signal.end(), intensity);
      outcome.completed = static_cast<std::int32_t>(frequencies.size());
    } catch (...) {
      outcome.fault = std::current_exception();
    }
    return outcome;
  }

  std::string Method() const override { return solver_ ? MethodText(solver_->Report()) : std::string(); }
  std::string Report() const override { return solver_ ? solver_->Report().Text() : std::string(); }
  std::optional<bool> AllPopulationsObserved() const override { return allPopulations_; }
  std::int64_t Unknowns() const override { return model_.GetBasis().Unknowns(); }

 private:
  Model model_;
  LiouvilleSystem system_;
  std::unique_ptr<SweepSolver> solver_;
  bool allPopulations_ = false;
};

class NSpinDescription final : public engine::Model {
 public:
  std::string_view Name() const override { return "polylex"; }
  std::span<const Parameter> Parameters() const override { return parameters_; }
  std::vector<std::string> Elements(const engine::ParameterSet& values) const override {
    const Basis basis(values.Structure());
    std::vector<std::string> names;
    for (int k = 1; k <= basis.Unknowns(); ++k) names.push_back(basis.UnknownName(k));
    return names;
  }
  bool ObservesOneSpin() const override { return true; }
  // The window adds 2 Pi DV to the decay rate of every coherence: each
  // line's half width grows by DV Hz.
  LineWidth Width() const override { return {"DV", 1}; }
  // Its matrix has up to a million cells: no run log.
  bool WritesLog() const override { return false; }

  void CheckObservation(const engine::ParameterSet& values) const override {
    polylex::CheckObservation(ChoiceOf(values.observation), values.Structure());
  }

  std::unique_ptr<engine::Solution> Build(const engine::ParameterSet& values, engine::TextFile*) const override {
    return std::make_unique<NSpinSolution>(RunParametersOf(values), values.observation);
  }

 private:
  std::vector<Parameter> parameters_ = MakeParameters();
};

}  // namespace

// The estimate to one significant digit, in the general number form: 3E-13.
static std::string OneDigit(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 0).ptr;
  return engine::GeneralNumberText(engine::TextToFloat(std::string_view(text, static_cast<std::size_t>(end - text))));
}

std::string MethodText(const SolverReport& report) {
  std::string text(MethodName(report.method));
  if (report.method == Method::Dense) text += " solve at every point";
  if (report.estimatedError) text += ", estimated error " + OneDigit(*report.estimatedError);
  if (!report.reason.empty()) text += " (" + report.reason + ")";
  return text;
}

RunParameters RunParametersOf(const engine::ParameterSet& values) {
  RunParameters p;
  p.N = values.Structure();
  for (const Parameter& parameter : NSpin().Parameters()) {
    if (double* value = ValueOf(p, parameter.key)) *value = values[parameter.key];
  }
  return p;
}

const engine::Model& NSpin() {
  static const NSpinDescription model;
  return model;
}

}  // namespace polylex
