// The fit of the two-spin program: which keys may vary, within which bounds.
#include <array>

#include "fitting/model_fit.h"
#include "models/two_spin.h"

namespace fitting {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Every key but the sweep (the measured points) and FNORM (the fitted scale).
// Shifts and couplings are free. The mean life is fitted as its logarithm: it
// stays positive, and a step means the same relative change from slow to fast
// exchange. FB^2 = FA^2 (1 - ASYM)/(1 + ASYM) needs -1 < ASYM <= 1; the lower
// bound keeps FB below about 1400 FA. Fields, the window and the dipolar
// field are sizes (>= 0); the correlation runs from 0 to 1.
constexpr std::array<ParameterRule, 13> kRules{{
    {"WO", Quantity::Frequency},
    {"AJB", Quantity::Frequency},
    {"DELTA", Quantity::Frequency},
    {"RFF", Quantity::Amount, 0, kInfinity, 0.1},
    {"PHASE", Quantity::Amount, -kInfinity, kInfinity, 100},
    {"DV", Quantity::Frequency, 0, kInfinity},
    {"FA", Quantity::Amount, 0, kInfinity, 0.1},
    {"COREL", Quantity::Fraction, 0, 1},
    {"ASYM", Quantity::Fraction, -0.999999, 1},
    {"RT", Quantity::Lifetime, 0, kInfinity},
    {"QA", Quantity::Amount, 0, kInfinity, 0.1},
    {"RJQ", Quantity::Amount, -kInfinity, kInfinity, 1},
    {"DIPOLE", Quantity::Amount, 0, kInfinity, 0.1},
}};

}  // namespace

template <>
struct ModelRules<duolex::TwoSpinModel> {
  static std::span<const ParameterRule> Rules() { return kRules; }
  // The spectrometer window adds Pi DV to the decay rate of every
  // single-quantum element: each line's half width grows by DV/2 Hz, the
  // spectrum (below saturation) is convolved with that Lorentzian.
  static constexpr std::string_view kWidthKey = "DV";
  static constexpr double kWidthPerHalfWidth = 2;
};

template std::span<const ParameterRule> FitRules<duolex::TwoSpinModel>();
template FitResult FitSpectrum<duolex::TwoSpinModel>(const duolex::RunParameters&, const engine::BoxObservation&,
                                                     const MeasuredData&, std::span<const std::string>,
                                                     const FitOptions&);

}  // namespace fitting
