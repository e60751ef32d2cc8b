// Other assignments: the couplings' signs flipped and pairs of couplings
// swapped, judged at full resolution and the closest refined.
#include "fitting/solutions.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace fitting::detail {

namespace {

// The candidates refined, and how long each may take: they start close to a
// solution or not at all.
constexpr std::size_t kRefined = 2;
constexpr int kRefineIterations = 30;
constexpr double kChiSquareSettled = 0.1;

}  // namespace

std::vector<std::vector<double>> Relabellings(std::span<const FitParameter> parameters, std::span<const double> fit) {
  double coupling = 0;
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    if (parameters[k].rule.trySign) coupling = std::max(coupling, std::abs(fit[k]));
  }
  std::vector<std::vector<double>> tries;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    for (std::size_t j = i + 1; j < parameters.size(); ++j) {
      if (!parameters[i].rule.shift || !parameters[j].rule.shift || fit[i] == fit[j]) continue;
      if (!(std::abs(fit[i] - fit[j]) <= kRelabelReach * coupling)) continue;
      tries.emplace_back(fit.begin(), fit.end());
      std::swap(tries.back()[i], tries.back()[j]);
    }
  }
  return tries;
}

bool SameSpectrum(std::span<const double> a, std::span<const double> b) {
  if (a.size() != b.size()) return false;
  double largest = 0, difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    largest = std::max(largest, std::abs(a[i]));
    difference = std::max(difference, std::abs(a[i] - b[i]));
  }
  return difference <= kExact * largest;
}

bool SameSolution(std::span<const FitParameter> parameters, std::span<const double> a, std::span<const double> b,
                  double spacing) {
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    if (std::abs(a[k] - b[k]) > 100 * DerivativeStep(parameters[k].rule, a[k], spacing)) return false;
  }
  return true;
}

namespace {

// The fit's derivative columns mapped as a try maps the fit's values: a
// value with the other sign takes its column with the other sign, a value
// taken from another key takes that key's column. The try's spectrum is
// close to the fit's wherever it is worth refining, and so, roughly, are
// its derivatives.
std::vector<std::vector<double>> MappedColumns(std::span<const double> fit, std::span<const double> tried,
                                               const std::vector<std::vector<double>>& columns) {
  std::vector<std::vector<double>> mapped = columns;
  for (std::size_t k = 0; k < fit.size(); ++k) {
    if (tried[k] == fit[k]) continue;
    if (tried[k] == -fit[k]) {
      for (double& v : mapped[k]) v = -v;
      continue;
    }
    for (std::size_t j = 0; j < fit.size(); ++j) {
      if (tried[k] == fit[j]) {
        mapped[k] = columns[j];
        break;
      }
    }
  }
  return mapped;
}

}  // namespace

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
  // Relabellings come first: their spectra are kept to recognise a renaming.
  std::vector<std::vector<double>> tries = Relabellings(parameters, fit);
  const std::size_t relabellings = tries.size();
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

  // The fit's own spectrum, to tell a try that is only its mirror image.
  const std::optional<std::vector<double>> fitSpectrum = simulator.Centre(fit, best.Data().x, 0);
  if (simulator.Cancelled()) throw FitCancelled();
  struct Judged {
    Candidate candidate;
    bool mirror;              // the fit's spectrum to rounding
    std::vector<double> kept;  // a relabelling's spectrum
    bool renaming = false;     // a relabelling that gives another try's spectrum (or the fit's)
    std::vector<double> spectrum;  // of one that may be refined: where the refinement starts
  };
  const double n = static_cast<double>(points.x.size());
  const double close = 4 * std::max(best.Residual(), noise * noise * n);
  // The spectra of the closest tries, which the refinement would otherwise
  // simulate again; only as many as it may refine.
  const auto keepClosest = [](std::vector<Judged>& all) {
    std::vector<Judged*> holding;
    for (Judged& j : all) {
      if (!j.spectrum.empty()) holding.push_back(&j);
    }
    if (holding.size() <= kRefined) return;
    const auto worst = std::max_element(holding.begin(), holding.end(), [](const Judged* a, const Judged* b) {
      return a->candidate.rss < b->candidate.rss;
    });
    (*worst)->spectrum = {};
  };
  std::vector<Judged> all;
  for (std::size_t t = 0; t < tries.size() && !simulator.Exhausted(); ++t) {
    const std::optional<std::vector<double>> spectrum = simulator.At(tries[t], best.Data().x, 0);
    if (simulator.Cancelled()) throw FitCancelled();
    if (!spectrum) continue;
    Candidate candidate{State(tries[t], best.Values().Spectra()), 0};
    candidate.rss = best.Rss(candidate.state, *spectrum);
    if (!std::isfinite(candidate.rss)) continue;
    const bool mirror = fitSpectrum && SameSpectrum(*spectrum, *fitSpectrum);
    // Two spins relabelled with all they have (their couplings to the
    // others, their relaxation) are the same system under other names: the
    // same spectrum, no other solution. Where the couplings to the others
    // are tried swapped as well, that try is the relabelling's renaming.
    for (Judged& judged : all) {
      if (!judged.kept.empty() && SameSpectrum(*spectrum, judged.kept)) judged.renaming = true;
    }
    Judged judged{std::move(candidate), mirror, {}, t < relabellings && mirror, {}};
    if (t < relabellings) judged.kept = *spectrum;
    if (!mirror && judged.candidate.rss <= close) judged.spectrum = *spectrum;
    all.push_back(std::move(judged));
    keepClosest(all);
  }
  std::erase_if(all, [](const Judged& j) { return j.renaming; });
  std::stable_sort(all.begin(), all.end(), [](const Judged& a, const Judged& b) { return a.candidate.rss < b.candidate.rss; });
  std::vector<Candidate> judged;
  std::vector<bool> mirror;
  std::vector<std::vector<double>> spectra;
  for (Judged& j : all) {
    judged.push_back(std::move(j.candidate));
    mirror.push_back(j.mirror);
    spectra.push_back(std::move(j.spectrum));
  }
  all.clear();
  const double margin = kIndistinguishable * std::max(noise * noise, best.Residual() / (n - blockCount));
  for (std::size_t c = 0; c < std::min(kRefined, judged.size()) && !simulator.Exhausted(); ++c) {
    Candidate& candidate = judged[c];
    if (!(candidate.rss <= close)) break;
    // The fit's mirror image (every coupling with the other sign) has the
    // fit's spectrum: it is a minimum as the fit is, with nothing to refine.
    if (mirror[c]) continue;
    if (!spectra[c].empty()) simulator.Keep(candidate.state.Theta(), best.Data().x, 0, std::move(spectra[c]));
    Stage stage(parameters, best.Data(), points.spacing, options.baseline, simulator);
    // Its rms is what counts here, not where exactly it ends: the Jacobians
    // after the first are secant updates (one the data prefer is settled
    // on differences by Refine before it becomes the fit).
    stage.Residuals().UseSecant(true);
    if (const auto* columns = best.Derivatives()) {
      stage.Residuals().StartSecant(candidate.state.Theta(), MappedColumns(fit, candidate.state.Theta(), *columns));
    }
    const FitProgress progress{1, 1, 0, 0, 0, 0, static_cast<int>(c) + 1, static_cast<int>(kRefined)};
    // Refined until a step changes its chi-square by less than
    // kChiSquareSettled: enough to tell how far the data prefer the fit,
    // in units where kIndistinguishable is 9, and it spares the last
    // Jacobian that a relative change of 1e-8 asks for. (The cost is half
    // the sum of squares, about n variances.)
    const double settled = kChiSquareSettled / n;
    candidate.rss = 2 * Minimise(stage, candidate.state, options, simulator, progress, points.yUnit,
                                 kRefineIterations, true, settled)
                            .second;
    // Among solutions the data cannot tell apart the fit keeps the one its
    // search found, nearest the start (its signs, its labels).
    // One the data prefer becomes the fit, settled in a last stage of its
    // own (Refine) since it was only refined far enough to be judged.
    if (candidate.rss < best.Residual() - margin) {
      best.Offer(candidate.state, candidate.rss, false, "it did not converge");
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
