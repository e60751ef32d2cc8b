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
#include "models/polylex/exchange.h"
#include "models/polylex/model.h"
#include "models/polylex/observation.h"
#include "models/polylex/solver.h"
#include "models/polylex/sweep.h"
#include "models/polylex/symmetry.h"

namespace polylex {
namespace {

using engine::OnAxis;
using engine::Parameter;
using engine::Quantity;
using engine::Role;
constexpr double kInf = engine::kUnbounded;
constexpr const char* kField = "rad -1/2 sec -1/2";
constexpr const char* kGroupsKey = "EQ";

std::string PairName(int index) {
  const SpinPair pair = PairSpins(index);
  return std::to_string(pair.x) + std::to_string(pair.y);
}

// The keys of chemical exchange, after the others so that the files and
// listings of systems without exchange read as before: the mutual exchange
// (XPERM, XRATE) and the second site (SITES, PB, KAB, MAP, then site B's
// shifts and couplings). A permutation names the new number of each spin
// and counts as structure, like N: it cannot be fitted, and the numbers of
// a scan are no permutations (each run says so). Site B's shifts and
// couplings are those of site A until they are given values of their own
// (their empty texts), so that a file or a command line that sets V1 = 700
// and no V1B puts spin 1 at 700 Hz at both sites, and a scan or fit
// through V1 moves both.
void AddExchangeParameters(std::vector<Parameter>& parameters) {
  const auto permutation = [](std::string key, std::string meaning) {
    return Parameter{std::move(key), "", std::move(meaning), "", Role::Structure, Quantity::Permutation, false, 0,
                     kMaxExchangedSpins};
  };
  parameters.push_back(permutation(
      "XPERM", "mutual exchange: the new number of each spin in turn, such as 2143 (spins 1 and 2 exchange, and 3 "
               "and 4); empty or 12...N: none"));
  parameters.push_back({"XRATE", "s^-1", "rate of the mutual exchange XPERM", "0.0", Role::Physics, Quantity::Rate,
                        false, 0, kInf});
  parameters.push_back({"SITES", "",
                        "sites of the exchange: 1, or 2 for a second site B (PB, KAB, MAP, V1B ..., J12B ...) whose "
                        "density-matrix elements are observed with the suffix B (P12ImB, P11B); the default and SPINX "
                        "observe both sites",
                        "1", Role::Structure, Quantity::Count, false, 1, 2});
  parameters.push_back({"PB", "", "population of site B (0 < PB < 1; site A has 1 - PB)", "0.5", Role::Physics,
                        Quantity::Fraction, false, 0, 1});
  parameters.push_back({"KAB", "s^-1", "rate from site A to site B (back: KAB (1 - PB) / PB)", "0.0", Role::Physics,
                        Quantity::Rate, false, 0, kInf});
  parameters.push_back(permutation(
      "MAP", "the spin of site B that each spin of site A becomes, in turn, such as 2134; empty: the same numbers"));
  for (int s = 1; s <= kMaxExchangedSpins; ++s) {
    const std::string own = "V" + std::to_string(s);
    Parameter parameter{own + "B", "Hz", "chemical shift of spin " + std::to_string(s) + " at site B (empty: " + own + "'s)",
                        "", Role::Physics, Quantity::Frequency, true, -kInf, kInf, 1, false, std::max(s, kMinSpins)};
    parameter.onAxis = true;
    parameter.follows = own;
    parameters.push_back(std::move(parameter));
  }
  for (int k = 0; k < kMaxPairs; ++k) {
    const SpinPair spins = PairSpins(k);
    if (spins.y > kMaxExchangedSpins) continue;
    const std::string own = "J" + PairName(k);
    Parameter parameter{own + "B", "Hz", "scalar coupling of spins " + PairName(k) + " at site B (empty: " + own + "'s)",
                        "", Role::Physics, Quantity::Frequency, true, -kInf, kInf, 1, true, spins.y};
    parameter.follows = own;
    parameters.push_back(std::move(parameter));
  }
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
      {"N", "", "number of spins (up to 5; up to 8 in groups of equivalent spins, EQ)", "4", Role::Structure, Quantity::Count, false, kMinSpins, kMaxSpins});
  parameters.push_back({"EQ", "", "groups of equivalent spins, such as 123,45 (spins 1 to 3 one group, 4 and 5 another): a group shares its first spin's shift, couplings and relaxation",
                        "", Role::Structure, Quantity::Groups, false, 0, kMaxSpins});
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
    pair("J", k, "Hz", "scalar coupling of spins " + PairName(k), CouplingDefault(PairSpins(k).x, PairSpins(k).y), Quantity::Frequency, -kInf,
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
  AddExchangeParameters(parameters);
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

// Whether the elements named are every population of the basis, at each
// of the sites.
bool AllPopulations(const Basis& basis, const engine::Observation& observation, int sites = 1) {
  if (observation.kind != engine::Observation::Kind::Elements) return false;
  for (int site = 0; site < sites; ++site) {
    for (int level = 1; level <= basis.Levels(); ++level) {
      std::string name = basis.UnknownName(basis.PopulationUnknown(level));
      if (site == 1) name += kSiteBSuffix;
      if (std::find(observation.elements.begin(), observation.elements.end(), name) == observation.elements.end()) {
        return false;
      }
    }
  }
  return true;
}

// A run: its system with the observation row written, then its solver,
// chosen for the frequencies the run asks for.
class NSpinSolution : public engine::Solution {
 public:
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

 protected:
  static SolverOptions OptionsOf(const engine::SolveOptions& options) {
    SolverOptions solver;
    if (options.exact) solver.method = Method::Dense;
    if (!options.confirm) solver.checkPoints = 0;
    return solver;
  }

  std::unique_ptr<SweepSolver> solver_;
  bool allPopulations_ = false;
};

// The whole system of 4^N unknowns.
class FullSolution final : public NSpinSolution {
 public:
  FullSolution(const RunParameters& p, const engine::Observation& observation) : model_(p), system_(model_.Build()) {
    WriteObservation(system_, MakeObservation(model_, ChoiceOf(observation)));
    allPopulations_ = AllPopulations(model_.GetBasis(), observation);
  }

  void PrepareSolver(std::span<const double> frequencies, const engine::SolveOptions& options) override {
    solver_ = std::make_unique<SweepSolver>(model_, system_, frequencies, OptionsOf(options));
  }
  std::int64_t Unknowns() const override { return model_.GetBasis().Unknowns(); }

 private:
  Model model_;
  LiouvilleSystem system_;
};

// Two sites in exchange: both sites' density matrices.
class TwoSiteSolution final : public NSpinSolution {
 public:
  TwoSiteSolution(const RunParameters& p, const engine::Observation& observation) : model_(p), system_(model_.Build()) {
    WriteObservation(system_, model_.MakeObservation(ChoiceOf(observation)));
    allPopulations_ = AllPopulations(model_.GetBasis(), observation, 2);
  }

  void PrepareSolver(std::span<const double> frequencies, const engine::SolveOptions& options) override {
    solver_ = std::make_unique<SweepSolver>(system_, model_.Cells(), model_.FixedUnknowns(), frequencies,
                                            OptionsOf(options));
  }
  std::int64_t Unknowns() const override { return model_.Unknowns(); }

 private:
  TwoSiteModel model_;
  LiouvilleSystem system_;
};

// Groups of equivalent spins: the system in the subspace that their
// permutations leave unchanged.
class SymmetricSolution final : public NSpinSolution {
 public:
  SymmetricSolution(const RunParameters& p, const engine::Observation& observation)
      : model_(p), system_(model_.System()) {
    model_.WriteObservation(system_, MakeObservation(model_.GetBasis(), p.FNORM, ChoiceOf(observation)));
    allPopulations_ = AllPopulations(model_.GetBasis(), observation);
  }

  void PrepareSolver(std::span<const double> frequencies, const engine::SolveOptions& options) override {
    solver_ = std::make_unique<SweepSolver>(system_, model_.Cells(), model_.GetSymmetry().FixedUnknowns(), frequencies,
                                            OptionsOf(options));
  }
  std::int64_t Unknowns() const override { return model_.GetSymmetry().Unknowns(); }

 private:
  SymmetricModel model_;
  LiouvilleSystem system_;
};

// The key that holds the value of a spin's or pair's key for the groups:
// the group's first spin for a spin, the first pair of the groups' spins
// for a pair ("J14" for J25 with EQ = 123,45; "J12" for J23); the key
// itself for any other key.
std::string LeadingKey(const std::string& key, const engine::SpinGroups& groups) {
  const auto digits = key.find_first_of("123456789");
  if (digits == std::string::npos) return key;
  const std::string prefix = key.substr(0, digits), spins = key.substr(digits);
  const bool spin = prefix == "V" || prefix == "F" || prefix == "Q" || prefix == "DN";
  const bool pair = prefix == "J" || prefix == "C" || prefix == "DP";
  if (!(spin && spins.size() == 1) && !(pair && spins.size() == 2)) return key;
  const auto groupOf = [&](int s) -> const std::vector<int>* {
    for (const std::vector<int>& group : groups) {
      if (std::find(group.begin(), group.end(), s) != group.end()) return &group;
    }
    return nullptr;
  };
  const auto leader = [&](int s) {
    const std::vector<int>* group = groupOf(s);
    return group ? group->front() : s;
  };
  if (spin) return prefix + std::to_string(leader(spins[0] - '0'));
  const int x = spins[0] - '0', y = spins[1] - '0';
  if (const std::vector<int>* group = groupOf(x); group != nullptr && group == groupOf(y)) {
    return prefix + std::to_string((*group)[0]) + std::to_string((*group)[1]);
  }
  return prefix + std::to_string(std::min(leader(x), leader(y))) + std::to_string(std::max(leader(x), leader(y)));
}

class NSpinDescription final : public engine::Model {
 public:
  std::string_view Name() const override { return "polylex"; }
  std::span<const Parameter> Parameters() const override { return parameters_; }
  std::vector<std::string> Elements(const engine::ParameterSet& values) const override {
    const Basis basis(values.Structure());
    std::vector<std::string> names;
    for (int k = 1; k <= basis.Unknowns(); ++k) names.push_back(basis.UnknownName(k));
    // Site B's elements carry its suffix; two sites are solved without
    // groups, for at most kMaxExchangedSpins.
    if (values["SITES"] == 2) {
      const Basis siteB(std::min(values.Structure(), kMaxExchangedSpins));
      for (int k = 1; k <= siteB.Unknowns(); ++k) names.push_back(siteB.UnknownName(k) + kSiteBSuffix);
    }
    return names;
  }
  bool ObservesOneSpin() const override { return true; }
  // The window adds 2 Pi DV to the decay rate of every coherence: each
  // line's half width grows by DV Hz.
  LineWidth Width() const override { return {"DV", 1}; }
  // Its matrix has up to a million cells: no run log.
  bool WritesLog() const override { return false; }

  // The groups name spins of the system; without groups the whole system
  // is solved, up to 5 spins; the keys of a group's other members agree
  // with its first member's.
  void CheckValues(const engine::ParameterSet& values) const override {
    const int N = values.Structure();
    const engine::Parameter& eq = *Find(kGroupsKey);
    const engine::SpinGroups groups = engine::GroupsOfValue(eq, values[kGroupsKey]);
    const std::string groupsText = "EQ = " + engine::GroupsText(groups);
    for (const std::vector<int>& group : groups) {
      if (group.back() > N) {
        throw InputError(groupsText + " names spin " + std::to_string(group.back()) + "; N is " + std::to_string(N));
      }
    }
    if (groups.empty() && N > kMaxUngroupedSpins) {
      throw InputError("N = " + std::to_string(N) + " needs groups of equivalent spins (EQ, such as 123,45): without them polylex solves " +
                       std::to_string(kMinSpins) + " to " + std::to_string(kMaxUngroupedSpins) + " spins");
    }
    CheckExchange(values, groups, groupsText);
    for (const engine::Parameter& parameter : parameters_) {
      const engine::Parameter* leader = Leader(values, parameter);
      if (leader == nullptr || !values.Exists(parameter)) continue;
      const double value = values[parameter.key], lead = values[leader->key];
      if (value != lead) {
        throw InputError(parameter.key + " = " + engine::ValueText(parameter, value) + " disagrees with " + leader->key +
                         " = " + engine::ValueText(*leader, lead) + ": the spins of " + groupsText +
                         " are equivalent and share it");
      }
    }
  }

  // The exchange's values: rates of 0 or more, a population of site B
  // strictly between 0 and 1, permutations of the N spins, and no groups of
  // equivalent spins beside an exchange.
  void CheckExchange(const engine::ParameterSet& values, const engine::SpinGroups& groups,
                     const std::string& groupsText) const {
    const int N = values.Structure();
    for (const char* key : {"XRATE", "KAB"}) {
      const double rate = values[key];
      if (!(rate >= 0 && rate < kInf)) {
        throw InputError(std::string(key) + " must be a rate of 0 or more, in s^-1: \"" +
                         engine::ValueText(*Find(key), rate) + "\"");
      }
    }
    if (const double PB = values["PB"]; !(PB > 0 && PB < 1)) {
      throw InputError("PB, the population of site B, must lie between 0 and 1 (both excluded): \"" +
                       engine::ValueText(*Find("PB"), PB) + "\"");
    }
    for (const char* key : {"XPERM", "MAP"}) {
      const engine::SpinPermutation permutation = engine::PermutationOfValue(*Find(key), values[key]);
      if (!permutation.empty() && static_cast<int>(permutation.size()) != N) {
        throw InputError(std::string(key) + " = \"" + engine::PermutationText(permutation) +
                         "\" is no permutation of the spins 1 to " + std::to_string(N) + ": give the new number of each of the " +
                         std::to_string(N) + " spins in turn, or leave it empty");
      }
    }
    if (groups.empty()) return;
    const RunParameters p = RunParametersOf(values);
    if (MutualExchange(p)) {
      throw InputError("XPERM = " + engine::PermutationText(p.XPERM) + " and " + groupsText +
                       ": an exchange is solved without groups of equivalent spins; leave EQ empty");
    }
    if (p.SITES == 2) {
      throw InputError("SITES = 2 and " + groupsText +
                       ": an exchange is solved without groups of equivalent spins; leave EQ empty");
    }
  }

  const engine::Parameter* Leader(const engine::ParameterSet& values, const engine::Parameter& parameter) const override {
    const engine::SpinGroups groups = engine::GroupsOfValue(*Find(kGroupsKey), values[kGroupsKey]);
    if (groups.empty()) return nullptr;
    const std::string leading = LeadingKey(parameter.key, groups);
    return leading == parameter.key ? nullptr : Find(leading);
  }

  void CheckObservation(const engine::ParameterSet& values) const override {
    polylex::CheckObservation(ChoiceOf(values.observation), values.Structure(), static_cast<int>(values["SITES"]));
  }

  std::unique_ptr<engine::Solution> Build(const engine::ParameterSet& values, engine::TextFile*) const override {
    const RunParameters p = RunParametersOf(values);
    if (p.SITES == 2) return std::make_unique<TwoSiteSolution>(p, values.observation);
    if (!p.groups.empty()) return std::make_unique<SymmetricSolution>(p, values.observation);
    return std::make_unique<FullSolution>(p, values.observation);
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
  p.groups = engine::GroupsOfValue(*values.GetModel().Find(kGroupsKey), values[kGroupsKey]);
  // Each key of a group's member takes its group's value; a key of site B
  // without a value of its own takes site A's.
  const engine::Model& model = values.GetModel();
  for (const Parameter& parameter : model.Parameters()) {
    if (double* value = ValueOf(p, parameter.key)) {
      *value = engine::ValueInUse(values, *model.Find(LeadingKey(parameter.key, p.groups)));
    }
  }
  p.XPERM = engine::PermutationOfValue(*model.Find("XPERM"), values["XPERM"]);
  p.MAP = engine::PermutationOfValue(*model.Find("MAP"), values["MAP"]);
  p.SITES = static_cast<int>(values["SITES"]);
  return p;
}

const engine::Model& NSpin() {
  static const NSpinDescription model;
  return model;
}

}  // namespace polylex
