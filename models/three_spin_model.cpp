// The three-spin ABC system as the engine runs it: its parameters, its
// observable elements (every one of the 64 unknowns) and its bordered system.
#include <array>
#include <string>
#include <vector>

#include "engine/bordered.h"
#include "engine/broadening.h"
#include "models/three_spin.h"

namespace trilex {
namespace {

using engine::OnAxis;
using engine::Parameter;
using engine::Quantity;
using engine::Role;
using P = RunParameters;
constexpr double kInf = engine::kUnbounded;
constexpr const char* kField = "rad -1/2 sec -1/2";

// In declaration order. Couplings, shifts and relaxation parameters follow
// the near-zero rule; the normalisation, the sweep and the field do not.
// Shifts and couplings are free (a coupling's sign may be ambiguous among
// three); fields and the window are sizes; the random-field correlations run
// from 0 to 1; the dipolar correlations are cross-correlations of two pair
// interactions sharing a nucleus, which the geometry can make negative (P2
// of the angle between the pairs): -1 to 1. The coupling ratios to the
// quadrupolar nucleus carry a sign.
Parameter Coupling(const char* key, const char* pair) {
  return {key, "Hz", std::string("scalar coupling ") + pair, "5.0", Role::Physics, Quantity::Frequency, true,
          -kInf, kInf, 1, true};
}
Parameter Shift(const char* key, const char* spin, const char* text) {
  return OnAxis({key, "Hz", std::string("chemical shift of spin ") + spin, text, Role::Physics, Quantity::Frequency, true});
}
Parameter Field(const char* key, std::string meaning, const char* text, double typical) {
  return {key, kField, std::move(meaning), text, Role::Physics, Quantity::Amount, true, 0, kInf, typical};
}

// Made with the model on its first use, so that a process builds the
// tables of the models it runs and no others.
std::vector<Parameter> MakeParameters() {
  return {
    {"FNORM", "", "scale of the observed signal", "1.0", Role::Scale},
    Coupling("JAB", "A-B"),
    Coupling("JAC", "A-C"),
    Coupling("JBC", "B-C"),
    Shift("VA", "A", "610.0"),
    Shift("VB", "B", "620.0"),
    Shift("VC", "C", "630.0"),
    OnAxis({"FMIN", "Hz", "first frequency of the sweep", "600.0", Role::Sweep, Quantity::Frequency}),
    OnAxis({"FMAX", "Hz", "last frequency of the sweep", "640.0", Role::Sweep, Quantity::Frequency}),
    {"FINC", "Hz", "step of the sweep", "0.05", Role::Sweep, Quantity::Frequency},
    {"RFF", "nT", "amplitude of the radio-frequency field", "0.1", Role::Physics, Quantity::Amount, false, 0, kInf,
     0.1},
    {"DV", "Hz", "spectrometer window (instrumental broadening, a half width)", "0.01", Role::Physics,
     Quantity::Frequency, true, 0, kInf},
    Field("FA", "random field at nucleus A", "0.5", 0.5),
    Field("FB", "random field at nucleus B", "0.5", 0.5),
    Field("FC", "random field at nucleus C", "0.5", 0.5),
    {"CAB", "", "correlation of the random fields at A and B (0 to 1)", "0.0", Role::Physics, Quantity::Fraction,
     true, 0, 1},
    {"CAC", "", "correlation of the random fields at A and C", "0.0", Role::Physics, Quantity::Fraction, true, 0, 1},
    {"CBC", "", "correlation of the random fields at B and C", "0.0", Role::Physics, Quantity::Fraction, true, 0, 1},
    Field("QA", "scalar (second kind) field at A from a rapidly relaxing quadrupolar nucleus", "0.1", 0.1),
    {"RJQAB", "", "ratio of the couplings of B and of A to the quadrupolar nucleus", "1.0", Role::Physics,
     Quantity::Amount, true, -kInf, kInf, 1},
    {"RJQAC", "", "ratio of the couplings of C and of A to the quadrupolar nucleus", "1.0", Role::Physics,
     Quantity::Amount, true, -kInf, kInf, 1},
    {"DA", "", "dipolar correlation at A", "0.05", Role::Physics, Quantity::Fraction, true, -1, 1},
    {"DB", "", "dipolar correlation at B", "0.05", Role::Physics, Quantity::Fraction, true, -1, 1},
    {"DC", "", "dipolar correlation at C", "0.05", Role::Physics, Quantity::Fraction, true, -1, 1},
    Field("DAB", "dipolar modulation field of the pair A-B", "0.01", 0.01),
    Field("DAC", "dipolar modulation field of the pair A-C", "0.01", 0.01),
    Field("DBC", "dipolar modulation field of the pair B-C", "0.01", 0.01),
    {"SF", "MHz", "spectrometer frequency, for a ppm axis (0: unknown, Hz only)", "0.0", Role::Axis,
     Quantity::Amount, false, 0, kInf},
    engine::GaussianBroadeningParameter(),
  };
}

constexpr std::array<engine::BorderedKey<P>, 27> kKeys{{
    {"FNORM", &P::FNORM}, {"JAB", &P::JAB},     {"JAC", &P::JAC},     {"JBC", &P::JBC}, {"VA", &P::VA},
    {"VB", &P::VB},       {"VC", &P::VC},       {"FMIN", &P::FMIN},   {"FMAX", &P::FMAX}, {"FINC", &P::FINC},
    {"RFF", &P::RFF},     {"DV", &P::DV},       {"FA", &P::FA},       {"FB", &P::FB},   {"FC", &P::FC},
    {"CAB", &P::CAB},     {"CAC", &P::CAC},     {"CBC", &P::CBC},     {"QA", &P::QA},   {"RJQAB", &P::RJQAB},
    {"RJQAC", &P::RJQAC}, {"DA", &P::DA},       {"DB", &P::DB},       {"DC", &P::DC},   {"DAB", &P::DAB},
    {"DAC", &P::DAC},     {"DBC", &P::DBC},
}};

// One element per unknown, each weighing +1: the eight populations and the
// real and imaginary part of every coherence.
struct Elements {
  std::vector<std::string> names;
  std::vector<engine::ObservedElement> elements;
  Elements() {
    names.reserve(kUnknownCount);
    for (int level = 1; level <= kLevelCount; ++level) {
      names.push_back("P" + std::to_string(level) + std::to_string(level));
    }
    for (const Coherence& c : Coherences()) {
      names.push_back(std::string(c.name) + "Re");
      names.push_back(std::string(c.name) + "Im");
    }
    for (int level = 1; level <= kLevelCount; ++level) {
      elements.push_back({names[static_cast<std::size_t>(level - 1)], PopulationUnknown(level), +1, true});
    }
    std::size_t k = kLevelCount;
    for (const Coherence& c : Coherences()) {
      elements.push_back({names[k++], c.re, +1, false});
      elements.push_back({names[k++], c.im, +1, false});
    }
  }
};
const Elements& TheElements() {
  static const Elements elements;
  return elements;
}

class ThreeSpinDescription final : public engine::Model {
 public:
  std::string_view Name() const override { return "trilex"; }
  std::span<const Parameter> Parameters() const override { return parameters_; }
  std::vector<std::string> Elements(const engine::ParameterSet&) const override { return TheElements().names; }
  // The window adds 2 Pi DV to the decay rate of every single-quantum
  // element: each line's half width grows by DV Hz.
  LineWidth Width() const override { return {"DV", 1}; }
  bool SpectrumLinesInLog() const override { return true; }

  std::unique_ptr<engine::Solution> Build(const engine::ParameterSet& values, engine::TextFile* log) const override {
    return std::make_unique<engine::BorderedSolution<ThreeSpinModel>>(
        engine::BorderedValues<P>(values, kKeys), TheElements().elements, values.observation, log);
  }

 private:
  std::vector<Parameter> parameters_ = MakeParameters();
};

}  // namespace

const engine::Model& ThreeSpin() {
  static const ThreeSpinDescription model;
  return model;
}

}  // namespace trilex
