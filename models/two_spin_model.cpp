// The two-spin AB system with exchange as the engine runs it: its
// parameters, its observable elements and its bordered system.
#include <array>
#include <cmath>

#include "engine/bordered.h"
#include "engine/broadening.h"
#include "models/two_spin.h"

namespace duolex {
namespace {

using engine::OnAxis;
using engine::Parameter;
using engine::Quantity;
using engine::Role;
using P = RunParameters;
constexpr double kInf = engine::kUnbounded;
constexpr const char* kField = "rad -1/2 sec -1/2";

// In the order the run log lists them and a first run reads them. Shifts and
// couplings are free; the mean life is a positive time; FB^2 = FA^2 (1 -
// ASYM)/(1 + ASYM) needs -1 < ASYM <= 1 (the lower bound keeps FB below
// about 1400 FA); fields, the window and the dipolar field are sizes.
// Made with the model on its first use, so that a process builds the
// tables of the models it runs and no others.
std::vector<Parameter> MakeParameters() {
  return {
    {"FNORM", "", "scale of the observed signal", "1.0", Role::Scale},
    OnAxis({"WO", "Hz", "centre of the AB pair: A at WO + DELTA/2, B at WO - DELTA/2", "0.0", Role::Physics,
            Quantity::Frequency}),
    {"AJB", "Hz", "scalar coupling between A and B", "2.0", Role::Physics, Quantity::Frequency, true},
    {"DELTA", "Hz", "chemical shift difference A - B", "5.0", Role::Physics, Quantity::Frequency, true},
    OnAxis({"FMIN", "Hz", "first frequency of the sweep", "-10.0", Role::Sweep, Quantity::Frequency}),
    OnAxis({"FMAX", "Hz", "last frequency of the sweep", "10.0", Role::Sweep, Quantity::Frequency}),
    {"FINC", "Hz", "step of the sweep", "0.01", Role::Sweep, Quantity::Frequency},
    {"RFF", "nT", "amplitude of the radio-frequency field", "0.1", Role::Physics, Quantity::Amount, false, 0, kInf,
     0.1},
    {"PHASE", "%", "share of the dispersion-mode signal in the observed signal", "0.0", Role::Physics,
     Quantity::Amount, false, -kInf, kInf, 100},
    {"DV", "Hz", "spectrometer window (instrumental broadening, a full width)", "0.01", Role::Physics,
     Quantity::Frequency, true, 0, kInf},
    {"FA", kField, "random field at nucleus A", "0.1", Role::Physics, Quantity::Amount, true, 0, kInf, 0.1},
    {"COREL", "", "correlation of the random fields at A and B (0 to 1)", "1.0", Role::Physics, Quantity::Fraction,
     true, 0, 1},
    {"ASYM", "", "asymmetry of the random fields at A and B", "0.0", Role::Physics, Quantity::Fraction, true,
     -0.999999, 1},
    {"RT", "s", "mean life of the A-B exchange", "1000.0", Role::Physics, Quantity::Lifetime, true, 0, kInf},
    {"QA", kField, "scalar (second kind) field at A from a rapidly relaxing quadrupolar nucleus", "0.0",
     Role::Physics, Quantity::Amount, true, 0, kInf, 0.1},
    {"RJQ", "", "ratio of the couplings of B and of A to the quadrupolar nucleus", "1.0", Role::Physics,
     Quantity::Amount, true, -kInf, kInf, 1},
    {"DIPOLE", kField, "dipolar field between A and B", "0.0", Role::Physics, Quantity::Amount, true, 0, kInf, 0.1},
    {"SF", "MHz", "spectrometer frequency, for a ppm axis (0: unknown, Hz only)", "0.0", Role::Axis,
     Quantity::Amount, false, 0, kInf},
    engine::GaussianBroadeningParameter(),
  };
}

// Populations weigh -1, so that the four of them observed show the
// (conserved) trace as -1.
constexpr std::array<engine::ObservedElement, 16> kElements{{
    {"P12Im", 1, +1, false}, {"P13Im", 2, +1, false},  {"P24Im", 3, +1, false},  {"P34Im", 4, +1, false},
    {"P12Re", 5, +1, false}, {"P13Re", 6, +1, false},  {"P24Re", 7, +1, false},  {"P34Re", 8, +1, false},
    {"P11", 9, -1, true},    {"P22", 10, -1, true},    {"P33", 11, -1, true},    {"P44", 12, -1, true},
    {"P14Re", 13, +1, false}, {"P14Im", 14, +1, false}, {"P23Re", 15, +1, false}, {"P23Im", 16, +1, false},
}};

class TwoSpinDescription final : public engine::Model {
 public:
  std::string_view Name() const override { return "duolex"; }
  std::span<const Parameter> Parameters() const override { return parameters_; }
  std::vector<std::string> Elements(const engine::ParameterSet&) const override {
    std::vector<std::string> names;
    for (const auto& element : kElements) names.emplace_back(element.name);
    return names;
  }
  // The window adds Pi DV to the decay rate of every single-quantum element:
  // each line's half width grows by DV/2 Hz.
  LineWidth Width() const override { return {"DV", 2}; }

  // The frequency runs as a sum, f := f + FINC, from FMIN - FINC.
  std::vector<double> SweepFrequencies(const engine::ParameterSet& values, std::int32_t count) const override {
    const double FINC = values["FINC"];
    std::vector<double> frequencies(static_cast<std::size_t>(count) + 1);
    double f = values["FMIN"] - FINC;
    for (double& point : frequencies) {
      f = f + FINC;
      point = f;
    }
    return frequencies;
  }

  // A zero mean life divides by zero; an asymmetry of -1 or less, or above
  // 1, leaves no real random field at B.
  std::vector<std::string> FaultSuspects(const engine::ParameterSet& values) const override {
    std::vector<std::string> keys;
    if (values["RT"] == 0) keys.emplace_back("RT");
    if (const double asym = values["ASYM"]; asym <= -1 || asym > 1) keys.emplace_back("ASYM");
    return keys;
  }

  std::unique_ptr<engine::Solution> Build(const engine::ParameterSet& values, engine::TextFile* log) const override {
    return std::make_unique<engine::BorderedSolution<TwoSpinModel>>(
        engine::BorderedValues<P>(values, TwoSpinModel::Keys()), kElements, values.observation, log);
  }

 private:
  std::vector<Parameter> parameters_ = MakeParameters();
};

}  // namespace

const engine::Model& TwoSpin() {
  static const TwoSpinDescription model;
  return model;
}

}  // namespace duolex
