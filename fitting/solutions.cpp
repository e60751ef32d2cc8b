// Other assignments: the couplings' signs flipped and pairs of couplings
// swapped, judged at full resolution and the closest refined.
#include "fitting/solutions.h"

#include <algorithm>
#include <cmath>

namespace fitting::detail {

namespace {

// The candidates refined, and how long each may take: they start close to a
// solution or not at all.
constexpr std::size_t kRefined = 2;
constexpr int kRefineIterations = 30;

}  // namespace

bool SameSolution(std::span<const FitParameter> parameters, std::span<const double> a, std::span<const double> b,
                  double spacing) {
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    if (std::abs(a[k] - b[k]) > 100 * DerivativeStep(parameters[k].rule, a[k], spacing)) return false;
  }
  return true;
}

std::vector<Candidate> TryOtherAssignments(std::span<const FitParameter> parameters, const Points& points,
                                           double noise, int blockCount, const FitOptions& options,
                                           Simulator& simulator, Best& best) {
  const std::vector<double> fit(best.Values().Theta().begin(), best.Values().Theta().end());
  std::vector<std::size_t> couplings;
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    if (parameters[k].rule.trySign) couplings.push_back(k);
  }
  // The relative signs of couplings show only in fine detail of a strongly
  // coupled spectrum, their absolute signs not at all, and a coupling's
  // lines may be those of another one; so the assignments next door.
  std::vector<std::vector<double>> tries;
  for (std::size_t k : couplings) {
    if (fit[k] == 0) continue;
    tries.push_back(fit);
    tries.back()[k] = -fit[k];
  }
  if (couplings.size() > 1) {
    tries.push_back(fit);
    for (std::size_t k : couplings) tries.back()[k] = -fit[k];
  }
  for (std::size_t i = 0; i < couplings.size(); ++i) {
    for (std::size_t j = i + 1; j < couplings.size(); ++j) {
      if (fit[couplings[i]] == fit[couplings[j]]) continue;
      tries.push_back(fit);
      std::swap(tries.back()[couplings[i]], tries.back()[couplings[j]]);
    }
  }

  std::vector<Candidate> judged;
  for (const std::vector<double>& theta : tries) {
    if (simulator.Exhausted()) break;
    Candidate candidate{State(theta, best.Values().Spectra()), 0};
    candidate.rss = best.Rss(candidate.state);
    if (simulator.Cancelled()) throw FitCancelled();
    if (std::isfinite(candidate.rss)) judged.push_back(std::move(candidate));
  }
  std::stable_sort(judged.begin(), judged.end(), [](const auto& a, const auto& b) { return a.rss < b.rss; });
  const double n = static_cast<double>(points.x.size());
  const double close = 4 * std::max(best.Residual(), noise * noise * n);
  const double margin = kIndistinguishable * std::max(noise * noise, best.Residual() / (n - blockCount));
  for (std::size_t c = 0; c < std::min(kRefined, judged.size()) && !simulator.Exhausted(); ++c) {
    Candidate& candidate = judged[c];
    if (!(candidate.rss <= close)) break;
    Stage stage(parameters, best.Data(), points.spacing, options.baseline, simulator);
    const FitProgress progress{1, 1, 0, 0, 0, 0, static_cast<int>(c) + 1, static_cast<int>(kRefined)};
    const auto [summary, cost] =
        Minimise(stage, candidate.state, options, simulator, progress, points.yUnit, kRefineIterations, true);
    candidate.rss = 2 * cost;
    // Among solutions the data cannot tell apart the fit keeps the one its
    // search found, nearest the start (its signs, its labels).
    if (candidate.rss < best.Residual() - margin) {
      const bool converged = summary.termination_type == ceres::CONVERGENCE;
      best.Offer(candidate.state, candidate.rss, converged, converged ? "" : "it did not converge");
    }
  }
  return judged;
}

void DescribeSolutions(std::span<const FitParameter> parameters, const Points& points, std::vector<Candidate> others,
                       const State& fit, double rss, double noise, int blockCount, FitResult& result) {
  const std::size_t m = parameters.size();
  const double n = static_cast<double>(points.x.size());
  std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.rss < b.rss; });
  // The noise variance from the fit's residual, unless the points show more.
  const double variance = std::max(noise * noise, rss / (n - blockCount));
  std::vector<const Candidate*> distinct;
  for (const Candidate& other : others) {
    auto same = [&](const State& s) { return SameSolution(parameters, s.Theta(), other.state.Theta(), points.spacing); };
    if (same(fit) || std::any_of(distinct.begin(), distinct.end(), [&](const Candidate* c) { return same(c->state); })) {
      continue;
    }
    distinct.push_back(&other);
  }
  // A coupling whose error does not reach zero counts for its sign.
  auto significant = [&](std::size_t k) {
    const FittedValue& value = result.parameters[k];
    return parameters[k].rule.trySign && value.error && std::abs(value.value) > 2 * *value.error;
  };
  for (const Candidate* other : distinct) {
    Solution solution;
    for (std::size_t k = 0; k < m; ++k) solution.values.push_back(ToValue(parameters[k].rule, other->state.Theta()[k]));
    solution.rms = std::sqrt(other->rss / n) * points.yUnit;
    solution.indistinguishable = (other->rss - rss) / variance <= kIndistinguishable;
    // A coupling with the other sign in a solution the data cannot tell from
    // the fit, while another coupling keeps its own: the data fix its size,
    // not its sign. (All couplings with the other sign at once leave a
    // spectrum as it is; their relative signs are what the data tell.)
    auto flipped = [&](std::size_t k) { return std::signbit(solution.values[k]) != std::signbit(result.parameters[k].value); };
    bool anyKept = false;
    for (std::size_t k = 0; k < m; ++k) anyKept = anyKept || (significant(k) && !flipped(k));
    for (std::size_t k = 0; k < m && solution.indistinguishable && anyKept; ++k) {
      if (significant(k) && flipped(k)) result.parameters[k].signUndetermined = true;
    }
    if (result.solutions.size() < kShownSolutions) result.solutions.push_back(std::move(solution));
  }
}

}  // namespace fitting::detail
