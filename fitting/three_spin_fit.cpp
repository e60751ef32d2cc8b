// The fit of the three-spin program: which keys may vary, within which bounds.
#include <array>

#include "fitting/model_fit.h"
#include "models/three_spin.h"

namespace fitting {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Every key but the sweep (the measured points) and FNORM (the fitted scale).
// Shifts and couplings are free. Fields and the window are sizes (>= 0); the
// random-field correlations run from 0 to 1. The dipolar correlations are
// cross-correlations of two pair interactions sharing a nucleus, which the
// geometry can make negative (P2 of the angle between the pairs): -1 to 1.
// The coupling ratios to the quadrupolar nucleus carry a sign.
constexpr std::array<ParameterRule, 23> kRules{{
    {"JAB", Quantity::Frequency, -kInfinity, kInfinity, 1, true},
    {"JAC", Quantity::Frequency, -kInfinity, kInfinity, 1, true},
    {"JBC", Quantity::Frequency, -kInfinity, kInfinity, 1, true},
    {"VA", Quantity::Frequency},
    {"VB", Quantity::Frequency},
    {"VC", Quantity::Frequency},
    {"RFF", Quantity::Amount, 0, kInfinity, 0.1},
    {"DV", Quantity::Frequency, 0, kInfinity},
    {"FA", Quantity::Amount, 0, kInfinity, 0.5},
    {"FB", Quantity::Amount, 0, kInfinity, 0.5},
    {"FC", Quantity::Amount, 0, kInfinity, 0.5},
    {"CAB", Quantity::Fraction, 0, 1},
    {"CAC", Quantity::Fraction, 0, 1},
    {"CBC", Quantity::Fraction, 0, 1},
    {"QA", Quantity::Amount, 0, kInfinity, 0.1},
    {"RJQAB", Quantity::Amount, -kInfinity, kInfinity, 1},
    {"RJQAC", Quantity::Amount, -kInfinity, kInfinity, 1},
    {"DA", Quantity::Fraction, -1, 1},
    {"DB", Quantity::Fraction, -1, 1},
    {"DC", Quantity::Fraction, -1, 1},
    {"DAB", Quantity::Amount, 0, kInfinity, 0.01},
    {"DAC", Quantity::Amount, 0, kInfinity, 0.01},
    {"DBC", Quantity::Amount, 0, kInfinity, 0.01},
}};

}  // namespace

template <>
struct ModelRules<trilex::ThreeSpinModel> {
  static std::span<const ParameterRule> Rules() { return kRules; }
  // The spectrometer window adds 2 Pi DV to the decay rate of every
  // coherence: each line's half width grows by DV Hz, the spectrum (below
  // saturation) is convolved with that Lorentzian.
  static constexpr std::string_view kWidthKey = "DV";
  static constexpr double kWidthPerHalfWidth = 1;
};

template std::span<const ParameterRule> FitRules<trilex::ThreeSpinModel>();
template FitResult FitSpectrum<trilex::ThreeSpinModel>(const trilex::RunParameters&, const engine::BoxObservation&,
                                                       const MeasuredData&, std::span<const std::string>,
                                                       const FitOptions&);

}  // namespace fitting
