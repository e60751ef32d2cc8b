// The cost a fit minimises: coordinates and bounds, the counted simulation,
// one stage's residuals with their numerical Jacobian, and its Ceres problem.
#include "fitting/cost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/sweep.h"

namespace fitting::detail {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Compares bit patterns with memcmp rather than ==, so 0.0 and -0.0 differ and a NaN matches
// itself; a cache keyed on this returns a result only for the very same inputs. Empty spans match
// without touching their data pointers.
bool SameBits(std::span<const double> a, std::span<const double> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}
// An empty optional, where nothing has been simulated yet, never matches.
bool SameBits(std::span<const double> a, const std::optional<std::vector<double>>& b) {
  return b && SameBits(a, std::span<const double>(*b));
}

}  // namespace

// Both lifetimes and rates are fitted as logarithms.
bool IsLogarithmic(const ParameterRule& rule) {
  return rule.quantity == Quantity::Lifetime || rule.quantity == Quantity::Rate;
}
// Example: a lifetime of 0.5 becomes ln 0.5 ≈ -0.693 internally, and any finite internal value
// maps back to a positive one.
double ToInternal(const ParameterRule& rule, double value) { return IsLogarithmic(rule) ? std::log(value) : value; }
double ToValue(const ParameterRule& rule, double internal) { return IsLogarithmic(rule) ? std::exp(internal) : internal; }
// A logarithmic parameter has no internal bounds: its rule's lower and upper are not used, and
// positivity comes from the exponential alone.
double InternalLower(const ParameterRule& rule) { return IsLogarithmic(rule) ? -kInfinity : rule.lower; }
double InternalUpper(const ParameterRule& rule) { return IsLogarithmic(rule) ? kInfinity : rule.upper; }

void CheckStart(const FitParameter& p) {
  const std::string name = p.key + " (" + p.meaning + ")";
  const ParameterRule& rule = p.rule;
  if (!std::isfinite(p.start)) throw FitError("The start value of " + name + " is not a finite number");
  // For a logarithmic parameter only positivity is checked, which the log needs; its rule's bounds
  // are applied neither here nor in Build.
  if (IsLogarithmic(rule)) {
    if (!(p.start > 0)) {
      throw FitError("The start value of " + name + " must be above 0 for the fit; it is " + RoundTripText(p.start));
    }
    return;
  }
  // An infinite bound leaves that side open, and the message names only the finite ones.
  const bool low = std::isfinite(rule.lower), high = std::isfinite(rule.upper);
  if ((low && p.start < rule.lower) || (high && p.start > rule.upper)) {
    const std::string bounds = low && high ? "between " + RoundTripText(rule.lower) + " and " + RoundTripText(rule.upper)
                               : low       ? "at least " + RoundTripText(rule.lower)
                                           : "at most " + RoundTripText(rule.upper);
    throw FitError("The start value of " + name + " must be " + bounds + " for the fit; it is " +
                   RoundTripText(p.start));
  }
}

// Small against the scale on which the spectrum changes (a line spans
// several points, so a thousandth of the point spacing for frequencies),
// large against the rounding of the value itself and of the spectrum.
double DerivativeStep(const ParameterRule& rule, double internal, double spacing) {
  // Example: frequency points 0.5 Hz apart give a step of 5e-4; a logarithmic step of 1e-4 is
  // about a 0.01 % relative change at any size; an amount at 0 still gets 1e-5 times its typical
  // size.
  double step = 0;
  switch (rule.quantity) {
    case Quantity::Frequency: step = 1e-3 * spacing; break;
    case Quantity::Lifetime:
    case Quantity::Rate: step = 1e-4; break;
    case Quantity::Fraction: step = 1e-5 * (rule.upper - rule.lower); break;
    case Quantity::Amount: step = 1e-5 * std::max(std::abs(internal), rule.typical); break;
  }
  // The floor of 1e-9 times the value keeps theta + step distinct from theta after rounding when
  // the value is large.
  return std::max(step, 1e-9 * std::abs(internal));
}

// ---------------------------------------------------------------------------

Simulator::Simulator(std::span<const FitParameter> parameters, const SpectrumFunction& spectrum,
                     const FitOptions& options)
    : parameters_(parameters), spectrum_(spectrum), options_(options) {
  // A deadline is set only for a positive time limit; the cap of 1e9 s keeps the conversion to the
  // clock's duration within its range.
  if (options.maxSeconds > 0) {
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::min(options.maxSeconds, 1e9)));
  }
}

bool Simulator::Exhausted() {
  // Limits count only between ImposeLimits and LiftLimits; outside them this returns false even
  // when a reason was recorded.
  if (!limited_) return false;
  // The reason is sticky, so the first one is kept. The count is spent_, shared with every branch,
  // so spectra simulated on other threads count too.
  if (stopped_.empty() && options_.maxEvaluations > 0 && *spent_ >= options_.maxEvaluations) {
    stopped_ = "it reached the limit of " + std::to_string(options_.maxEvaluations) + " spectra";
  }
  if (stopped_.empty() && options_.maxSeconds > 0 && std::chrono::steady_clock::now() >= deadline_) {
    stopped_ = "it reached the time limit of " + RoundTripText(options_.maxSeconds) + " s";
  }
  return !stopped_.empty();
}

std::optional<std::vector<double>> Simulator::At(std::span<const double> theta, std::span<const double> x,
                                                 double broadening) {
  // Checked before each sweep, so a cancel or a used-up limit stops the fit at the next spectrum
  // rather than during a sweep.
  if (Cancelled() || Exhausted()) return std::nullopt;
  std::vector<double> values(theta.size());
  for (std::size_t k = 0; k < theta.size(); ++k) {
    values[k] = ToValue(parameters_[k].rule, theta[k]);
    // exp of a large internal value overflows to infinity; that counts as a failure without a
    // sweep and without using up the spectrum limit.
    if (!std::isfinite(values[k])) {
      ++failed_;
      lastFailure_ = parameters_[k].key + " out of range";
      return std::nullopt;
    }
  }
  // Counted before the call, so a sweep that the run refuses still counts against the limit.
  ++evaluations_;
  ++*spent_;
  std::vector<double> spectrum;
  try {
    spectrum = spectrum_(values, x, broadening);
  } catch (const engine::Error& error) {
    ++failed_;
    lastFailure_ = error.what();
    return std::nullopt;
  }
  // A wrong length throws rather than returning nullopt, so it is not treated as a refused value.
  if (spectrum.size() != x.size()) throw FitError("The simulation returned the wrong number of points");
  return spectrum;
}

std::optional<std::vector<double>> Simulator::Centre(std::span<const double> theta, std::span<const double> x,
                                                     double broadening) {
  // A stage's trials and the point it stands on, the last stage's end.
  constexpr std::size_t kKept = 8;
  // Linear search over at most eight entries; a hit is rotated to the back, so the least recently
  // used entry sits at the front.
  for (auto kept = kept_.begin(); kept != kept_.end(); ++kept) {
    if (SameBits(theta, std::span<const double>(kept->theta)) && broadening == kept->broadening &&
        SameBits(x, std::span<const double>(kept->x))) {
      std::rotate(kept, kept + 1, kept_.end());
      // A hit costs no sweep and is not counted, but a cancel is still honoured.
      if (Cancelled()) return std::nullopt;
      return kept_.back().spectrum;
    }
  }
  std::optional<std::vector<double>> spectrum = At(theta, x, broadening);
  if (spectrum) {
    // Only successful spectra are kept; when the cache is full, the front entry, the least
    // recently used, is dropped.
    if (kept_.size() == kKept) kept_.erase(kept_.begin());
    kept_.push_back({{theta.begin(), theta.end()}, {x.begin(), x.end()}, broadening, *spectrum});
  }
  return spectrum;
}

Simulator Simulator::Branch() const {
  // The branch gets fresh counts, an empty cache and no cancel or stop of its own, but the same
  // deadline and the same spent_ counter.
  Simulator branch(parameters_, spectrum_, options_);
  branch.limited_ = limited_;
  branch.deadline_ = deadline_;
  branch.spent_ = spent_;
  return branch;
}

void Simulator::Merge(const Simulator& branch) {
  // Called in loop order, so the last failure kept is the one a single thread would have seen
  // last; an earlier stop reason is kept over a branch's.
  evaluations_ += branch.evaluations_;
  failed_ += branch.failed_;
  if (!branch.lastFailure_.empty()) lastFailure_ = branch.lastFailure_;
  cancelled_ = cancelled_ || branch.cancelled_;
  if (stopped_.empty()) stopped_ = branch.stopped_;
}

bool Simulator::Cancelled() {
  // Once seen, a cancel stays set even if the flag is cleared.
  if (options_.cancel != nullptr && options_.cancel->load()) cancelled_ = true;
  return cancelled_;
}

// ---------------------------------------------------------------------------


StageResiduals::StageResiduals(std::span<const FitParameter> parameters, const StageData& data, double spacing,
                               bool baseline, Simulator& simulator)
    : parameters_(parameters), data_(data), spacing_(spacing), baseline_(baseline), simulator_(simulator) {
  // Example: 3 varied parameters, 2 spectra and a fitted baseline give 3 + 2 + 2 = 7 blocks of one
  // value each, in the order that State::Blocks lays them out.
  for (std::size_t k = 0; k < parameters.size() + (baseline ? 2 : 1) * data.Spectra(); ++k) {
    mutable_parameter_block_sizes()->push_back(1);
  }
  // One residual per point, with the rows of all spectra one after another.
  set_num_residuals(static_cast<int>(data.x.size()));
}

bool StageResiduals::Evaluate(double const* const* blocks, double* residuals, double** jacobians) const {
  const std::size_t m = parameters_.size();
  const std::size_t spectra = data_.Spectra();
  std::vector<double> theta(m);
  for (std::size_t k = 0; k < m; ++k) theta[k] = blocks[k][0];

  // Reuses the centre spectrum when theta is bitwise unchanged, so a Jacobian request after the
  // residuals costs no second sweep.
  const std::vector<double>* simulated = Simulated(theta);
  if (simulated == nullptr) return false;
  for (std::size_t j = 0; j < spectra; ++j) {
    const double scale = blocks[m + j][0];
    const double baseline = baseline_ ? blocks[m + spectra + j][0] : 0.0;
    for (std::size_t r = data_.Begin(j); r < data_.End(j); ++r) {
      residuals[r] = scale * (*simulated)[r] + baseline * data_.mass[r] - data_.measured[r];
    }
  }
  // Ceres passes a null jacobians when it wants only the residuals.
  if (jacobians == nullptr) return true;

  std::vector<bool> wanted(m);
  // A null entry means Ceres does not want that block's column, and only wanted derivatives are
  // simulated.
  for (std::size_t k = 0; k < m; ++k) wanted[k] = jacobians[k] != nullptr;
  if (!Derivatives(theta, wanted)) return false;
  const std::size_t rows = data_.x.size();
  for (std::size_t j = 0; j < spectra; ++j) {
    const double scale = blocks[m + j][0];
    for (std::size_t k = 0; k < m; ++k) {
      if (jacobians[k] == nullptr) continue;
      const std::vector<double>& derivative = *derivatives_[k];
      // Each block holds one value, so jacobians[k] is a column of `rows` entries: scale times
      // dI/d theta_k on the rows of that scale's spectrum.
      for (std::size_t r = data_.Begin(j); r < data_.End(j); ++r) jacobians[k][r] = scale * derivative[r];
    }
  }
  // A spectrum's scale and baseline act on its own rows only.
  for (std::size_t j = 0; j < spectra; ++j) {
    const std::size_t begin = data_.Begin(j), end = data_.End(j);
    if (double* column = jacobians[m + j]; column != nullptr) {
      // Zeroed first, then filled on the spectrum's own rows: d(residual)/d scale is the simulated
      // value there and 0 on the rows of other spectra.
      std::fill(column, column + rows, 0.0);
      std::copy(simulated->begin() + begin, simulated->begin() + end, column + begin);
    }
    if (baseline_) {
      if (double* column = jacobians[m + spectra + j]; column != nullptr) {
        std::fill(column, column + rows, 0.0);
        std::copy(data_.mass.begin() + begin, data_.mass.begin() + end, column + begin);
      }
    }
  }
  return true;
}

const std::vector<double>* StageResiduals::Simulated(std::span<const double> theta) const {
  // The new theta is recorded even when its simulation fails, so asking again for a failing theta
  // returns nullptr without another sweep.
  if (!SameBits(theta, centreTheta_)) {
    centreTheta_.emplace(theta.begin(), theta.end());
    centre_ = simulator_.Centre(theta, data_.x, data_.broadening);
  }
  return centre_ ? &*centre_ : nullptr;
}

// Forward differences, backward at an upper bound or where the run refuses
// the forward step. The step is so small against a line's width (a
// thousandth of the point spacing for a frequency) that the difference of
// first order is as good as a central one for the fit: its error, about
// h / (2 half width) of the derivative, a few parts in 10^4 at most, moves
// the solution by that fraction of a standard error. It takes one spectrum
// per parameter instead of two. The spectra of each round (the forward
// steps, then the backward ones that refusals call for) are simulated all
// at once.
bool StageResiduals::Derivatives(const std::vector<double>& theta, const std::vector<bool>& wanted) const {
  // Derivatives at the same theta are kept, so a column wanted later is the only one computed; a
  // new theta drops all of them.
  if (!SameBits(theta, derivativeTheta_)) {
    derivativeTheta_ = theta;
    derivatives_.assign(parameters_.size(), std::nullopt);
  }
  struct Plan {
    std::size_t k;
    double step;  // signed
    std::optional<std::vector<double>> spectrum;  // at theta_k + step
  };
  // The step of each wanted derivative, forward where the bound allows.
  std::vector<Plan> plans;
  bool all = true;
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    if (!wanted[k] || derivatives_[k]) continue;
    const ParameterRule& rule = parameters_[k].rule;
    const double h = DerivativeStep(rule, theta[k], spacing_);
    // Forward when theta + h stays within the upper bound, else backward when theta - h stays
    // within the lower; logarithmic parameters have infinite bounds and always step forward.
    if (theta[k] + h <= InternalUpper(rule)) {
      plans.push_back({k, h});
    } else if (theta[k] - h >= InternalLower(rule)) {
      plans.push_back({k, -h});
    } else {
      all = false;  // bounds closer together than a step
    }
  }
  // Simulates one round's moves together through Neighbours and stores each spectrum in its plan;
  // plans is not resized after it is filled, so the pointers stay valid.
  const auto simulate = [&](std::vector<Plan*> round) {
    std::vector<Move> moves;
    for (const Plan* plan : round) moves.push_back({plan->k, plan->step});
    auto spectra = Neighbours(theta, moves);
    for (std::size_t i = 0; i < round.size(); ++i) round[i]->spectrum = std::move(spectra[i]);
  };
  std::vector<Plan*> round;
  for (Plan& plan : plans) round.push_back(&plan);
  simulate(round);
  // A forward step the run refuses: backward, where the bound allows.
  round.clear();
  for (Plan& plan : plans) {
    const ParameterRule& rule = parameters_[plan.k].rule;
    // Retries only forward steps that were refused and whose backward step respects the lower
    // bound.
    if (plan.spectrum || plan.step < 0 || theta[plan.k] - plan.step < InternalLower(rule)) continue;
    if (simulator_.Cancelled()) break;
    plan.step = -plan.step;
    round.push_back(&plan);
  }
  if (!round.empty()) simulate(round);

  // Evaluate calls this only after Simulated(theta) succeeded at the same theta, so centre_ holds
  // f(theta) here.
  const std::vector<double>& f0 = *centre_;
  for (const Plan& plan : plans) {
    // A plan still without a spectrum, refused both ways or cut off by a cancel, makes the call
    // return false, while the other columns are still stored.
    if (!plan.spectrum) {
      all = false;
      continue;
    }
    std::vector<double> d(f0.size());
    // One quotient serves both directions: with a negative step it is (f(theta - h) - f0) / (-h).
    // Example: a step of 1e-4 that moves a point from 2.0 to 2.0003 gives 3.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = ((*plan.spectrum)[i] - f0[i]) / plan.step;
    derivatives_[plan.k] = std::move(d);
  }
  return all;
}

std::vector<std::optional<std::vector<double>>> StageResiduals::Neighbours(const std::vector<double>& theta,
                                                                           std::span<const Move> moves) const {
  std::vector<std::optional<std::vector<double>>> spectra(moves.size());
  if (moves.empty()) return spectra;
  const auto at = [&](std::size_t i, Simulator& simulator) {
    std::vector<double> shifted = theta;
    shifted[moves[i].k] += moves[i].offset;
    spectra[i] = simulator.At(shifted, data_.x, data_.broadening);
  };
  // A single move runs on the stage's own simulator, without a branch or threads.
  if (moves.size() == 1) {
    at(0, simulator_);
    return spectra;
  }
  std::vector<Simulator> branches;
  // One branch per move, so each chunk writes only its own branch and its own slot of spectra; the
  // atomic spent_ counter is the only state they share.
  for (std::size_t i = 0; i < moves.size(); ++i) branches.push_back(simulator_.Branch());
  engine::RunChunks(static_cast<std::int32_t>(moves.size()), simulator_.Threads(), [&](std::int32_t chunk) {
    const auto i = static_cast<std::size_t>(chunk);
    at(i, branches[i]);
  });
  // Merging in index order makes the counts and the last failure independent of which thread ran
  // which move.
  for (const Simulator& branch : branches) simulator_.Merge(branch);
  return spectra;
}

// ---------------------------------------------------------------------------

bool LinearScale(const std::vector<double>& simulated, const StageData& data, bool baseline, State& state) {
  for (std::size_t j = 0; j < data.Spectra(); ++j) {
    // Sums for the normal equations over the spectrum's own rows: s the simulation, y the measured
    // values, m the baseline's column.
    double ss = 0, sy = 0, sm = 0, my = 0, mm = 0;
    for (std::size_t r = data.Begin(j); r < data.End(j); ++r) {
      ss += simulated[r] * simulated[r];
      sy += simulated[r] * data.measured[r];
      sm += simulated[r] * data.mass[r];
      my += data.mass[r] * data.measured[r];
      mm += data.mass[r] * data.mass[r];
    }
    if (!baseline) {
      // Example without baseline: simulated [1, 2] against measured [2, 4] gives ss = 5, sy = 10
      // and scale 2. A zero or NaN ss fails.
      if (!(ss > 0)) return false;
      state.SetScale(j, sy / ss, 0.0);
      continue;
    }
    // Cramer's rule on [[ss, sm], [sm, mm]] (scale, baseline) = (sy, my). In exact arithmetic the
    // determinant is never negative and is 0 when the simulation is a multiple of the mass column;
    // the relative threshold rejects cases close to that.
    const double det = ss * mm - sm * sm;
    if (!(det > 1e-12 * ss * mm)) return false;
    state.SetScale(j, (sy * mm - sm * my) / det, (ss * my - sm * sy) / det);
  }
  return true;
}

// data_ is declared before residuals_, so it is moved in first, and residuals_ keeps a reference
// to the member rather than to the argument.
Stage::Stage(std::span<const FitParameter> parameters, StageData data, double spacing, bool baseline,
             Simulator& simulator)
    : parameters_(parameters), baseline_(baseline), data_(std::move(data)),
      residuals_(parameters, data_, spacing, baseline, simulator) {}

void Stage::Build(State& state) {
  ceres::Problem::Options options;
  // residuals_ is a member of this Stage, so the problem must not delete it.
  options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  problem_ = std::make_unique<ceres::Problem>(options);
  // The blocks point into state's storage, so state must stay alive and must not be resized while
  // the problem is in use; Ceres writes its steps there.
  blocks_ = state.Blocks(baseline_);
  // No loss function is given, so the residuals are plain squares.
  problem_->AddResidualBlock(&residuals_, nullptr, blocks_);
  for (std::size_t k = 0; k < parameters_.size(); ++k) {
    const ParameterRule& rule = parameters_[k].rule;
    // Only finite internal bounds are set; logarithmic parameters, scales and baselines are left
    // unbounded.
    if (std::isfinite(InternalLower(rule))) problem_->SetParameterLowerBound(blocks_[k], 0, InternalLower(rule));
    if (std::isfinite(InternalUpper(rule))) problem_->SetParameterUpperBound(blocks_[k], 0, InternalUpper(rule));
  }
}

}  // namespace fitting::detail
