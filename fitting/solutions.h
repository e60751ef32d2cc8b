// Other assignments that may explain the data as well as the fit: couplings
// with the other sign, couplings swapped, close spins relabelled. Internal
// to nmr_fitting.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "fitting/cost.h"
#include "fitting/fit.h"
#include "fitting/points.h"
#include "fitting/stages.h"

namespace fitting::detail {

// A set of values with its full-resolution sum of squared residuals.
using Candidate = Best::End;

// From the best values: each coupling (a parameter that tries its sign)
// with its sign flipped, all of them flipped, each pair of them swapped,
// and the Relabellings; each judged at full resolution with its own scale.
// A relabelling whose spectrum is the fit's, or another try's, is only a
// renaming of it and is left out. Those that come close
// to the fit (an rms within twice the fit's or the noise's) are refined in
// a last stage, two at most; one the data prefer to the fit (beyond
// kIndistinguishable) becomes the best.
// Returns every candidate judged, refined or not. Stops where the time or
// the spectra run out. Throws FitCancelled.
std::vector<Candidate> TryOtherAssignments(std::span<const FitParameter> parameters, const Points& points,
                                           double noise, int blockCount, const FitOptions& options,
                                           Simulator& simulator, Best& best);

// Two spins whose shifts are both varied and lie close, strongly coupled
// (no further apart than kRelabelReach times the largest varied coupling),
// may be assigned the other way round: their lines mix, and which of them
// couples more to a third spin shows only in the details. The fit's values
// with the two shifts exchanged (their couplings to the others thereby
// exchanged too), one for each such pair. None where no coupling is varied.
std::vector<std::vector<double>> Relabellings(std::span<const FitParameter> parameters, std::span<const double> fit);

inline constexpr double kRelabelReach = 3;

// Whether two simulated spectra at the same points are the same to the
// rounding of the simulation (kExact of the larger's largest magnitude):
// values that no data can tell apart.
bool SameSpectrum(std::span<const double> a, std::span<const double> b);

// Whether two sets of values (the minimiser's coordinates) are the same
// solution: every value within a hundred derivative steps of the other.
bool SameSolution(std::span<const FitParameter> parameters, std::span<const double> a, std::span<const double> b,
                  double spacing);

// The distinct solutions among `others` (not the fit at `fit`, whose
// full-resolution residual sum of squares is `rss`), best first, into
// result.solutions, kShownSolutions at most, each marked when the data
// cannot tell it from the fit; and the couplings of result.parameters whose
// sign such a solution shows the data do not fix.
void DescribeSolutions(std::span<const FitParameter> parameters, const Points& points, std::vector<Candidate> others,
                       const State& fit, double rss, double noise, int blockCount, FitResult& result);

inline constexpr std::size_t kShownSolutions = 3;

// How far the data prefer a residual sum of squares `rss` over `bestRss`,
// in units of the noise variance: indistinguishable up to kIndistinguishable
// (three standard deviations).
inline constexpr double kIndistinguishable = 9;

}  // namespace fitting::detail
