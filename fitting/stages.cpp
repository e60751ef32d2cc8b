// Coarse to fine from several starts: the schedule of broadenings, the
// broadened measured spectrum, the starts, and the search through them on
// Ceres Solver.
#include "fitting/stages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

#include "fitting/verdict.h"

namespace fitting::detail {

namespace {

// The width of the interval each point stands for: half way to each
// neighbour (the trapezoid rule), but nothing into a gap more than twice the
// usual spacing: each window of the fit is integrated over its own extent,
// and a cut-out impurity is not bridged.
std::vector<double> CellWidths(const Points& points) {
  const std::size_t n = points.x.size();
  std::vector<double> width(n);
  auto step = [&](std::size_t j) {  // from point j - 1 to point j, 0 across a gap
    const double d = points.x[j] - points.x[j - 1];
    return d > 2 * points.spacing ? 0.0 : d;
  };
  for (std::size_t j = 0; j < n; ++j) width[j] = ((j > 0 ? step(j) : 0) + (j + 1 < n ? step(j + 1) : 0)) / 2;
  return width;
}

double Kernel(double d, double w) { return w / std::numbers::pi / (d * d + w * w); }

}  // namespace

double TallestLineHalfWidth(const Points& points, std::span<const double> spectrum) {
  std::size_t top = 0;
  for (std::size_t i = 0; i < spectrum.size(); ++i) {
    if (std::abs(spectrum[i]) > std::abs(spectrum[top])) top = i;
  }
  // Within the measured spectrum the line is in.
  std::size_t first = 0, end = spectrum.size();
  for (std::size_t j = 0; j < points.ends.size(); ++j) {
    if (top < points.ends[j]) {
      first = points.Begin(j);
      end = points.ends[j];
      break;
    }
  }
  const double half = std::abs(spectrum[top]) / 2;
  std::size_t left = top, right = top;
  while (left > first && std::abs(spectrum[left]) > half) --left;
  while (right + 1 < end && std::abs(spectrum[right]) > half) ++right;
  return std::max((points.x[right] - points.x[left]) / 2, points.spacing);
}

// Lines closer than the broadening merge, so the coarse stages see the
// outline of the multiplet, and a start a couple of line spacings off slides
// into the right minimum; the finer stages bring out the detail down to
// about the narrowest line, which is where the broadening stops helping.
std::vector<double> BroadeningSchedule(const Points& points, std::span<const double> start) {
  const double narrowest = TallestLineHalfWidth(points, start);
  // The frequencies the points of a spectrum cover, the gaps between
  // windows left out (as CellWidths leaves them out); of several spectra,
  // the most any one covers.
  double covered = 0;
  for (std::size_t s = 0; s < points.ends.size(); ++s) {
    const std::size_t begin = points.Begin(s), end = points.ends[s];
    double part = points.x[end - 1] - points.x[begin];
    for (std::size_t j = begin + 1; j < end; ++j) {
      if (points.x[j] - points.x[j - 1] > 2 * points.spacing) part -= points.x[j] - points.x[j - 1];
    }
    covered = std::max(covered, part);
  }
  std::vector<double> schedule;
  for (double w = covered / 16; w > 2 * narrowest && w > 4 * points.spacing; w /= 2) schedule.push_back(w);
  schedule.push_back(0);
  return schedule;
}

std::vector<double> Convolved(const Points& points, std::span<const double> y, double w, std::span<const double> at) {
  const std::vector<double> width = CellWidths(points);
  std::vector<double> result;
  result.reserve(at.size());
  for (double xi : at) {
    double sum = 0;
    for (std::size_t j = 0; j < points.x.size(); ++j) sum += Kernel(xi - points.x[j], w) * width[j] * y[j];
    result.push_back(sum);
  }
  return result;
}

// The measured spectrum is convolved over the measured points; the simulated
// one is broadened by widening every line by w in the model itself (the same
// convolution below saturation, without the discretisation). Both are smooth
// on the scale of w, so a few points suffice. A baseline b contributes b
// times the kernel's weight inside the measured window.
StageData Broadened(const Points& points, double w, int parameterCount) {
  StageData stage;
  stage.broadening = w;
  if (w == 0) {
    stage.x = points.x;
    stage.measured = points.y;
    stage.mass.assign(points.x.size(), 1.0);
    stage.ends = points.ends;
    return stage;
  }
  // Points a quarter of the half width apart, enough of them for the fit;
  // each spectrum's first point among them.
  const double spacing = std::min(w / 4, points.span / (4.0 * parameterCount + 8));
  std::size_t spectrum = 0;
  for (std::size_t i = 0; i < points.x.size(); ++i) {
    while (i == points.ends[spectrum]) {
      stage.ends.push_back(stage.x.size());
      ++spectrum;
    }
    const bool first = i == (spectrum == 0 ? 0 : points.ends[spectrum - 1]);
    if (first || points.x[i] - stage.x.back() >= spacing || i + 1 == points.x.size()) {
      stage.x.push_back(points.x[i]);
    }
  }
  stage.ends.push_back(stage.x.size());
  const std::vector<double> width = CellWidths(points);
  double squares = 0;
  for (double xi : stage.x) {
    double sum = 0, mass = 0;
    for (std::size_t j = 0; j < points.x.size(); ++j) {
      const double kernel = Kernel(xi - points.x[j], w) * width[j];
      sum += kernel * points.y[j];
      mass += kernel;
      squares += kernel * kernel;
    }
    stage.measured.push_back(sum);
    stage.mass.push_back(mass);
  }
  stage.noiseFactor = squares / static_cast<double>(stage.x.size());
  return stage;
}

namespace {
// A broadened stage is allowed this much (of the largest intensity) beyond
// the noise: widening the lines in the model matches the convolution of the
// measured spectrum only below saturation.
constexpr double kBroadenedFloor = 3e-4;
}  // namespace

std::vector<double> StagesThatHelp(std::span<const double> schedule, const Points& points,
                                   std::span<const double> theta, std::span<const double> start, const State& scales,
                                   double noise, int parameterCount, Simulator& simulator) {
  std::vector<double> kept;
  for (double w : schedule) {
    if (w == 0) {
      kept.push_back(w);
      continue;
    }
    const StageData data = Broadened(points, w, parameterCount);
    const std::optional<std::vector<double>> widened = simulator.At(theta, data.x, w);
    if (!widened) continue;
    const std::vector<double> convolved = Convolved(points, start, w, data.x);
    double squares = 0;
    for (std::size_t j = 0; j < data.Spectra(); ++j) {
      for (std::size_t i = data.Begin(j); i < data.End(j); ++i) {
        const double d = scales.Scale(j) * ((*widened)[i] - convolved[i]);
        squares += d * d;
      }
    }
    const double allowed = noise * noise * data.noiseFactor + kBroadenedFloor * kBroadenedFloor;
    if (squares / static_cast<double>(data.x.size()) <= allowed) kept.push_back(w);
  }
  return kept;
}

std::vector<double> StagesThatHelp(std::span<const double> schedule, const Points& points,
                                   std::span<const double> theta, std::span<const double> start, double scale,
                                   double noise, int parameterCount, Simulator& simulator) {
  State scales(theta);
  scales.SetScale(0, scale, 0);
  return StagesThatHelp(schedule, points, theta, start, scales, noise, parameterCount, simulator);
}

// In a strongly coupled system the relative signs of the couplings show only
// in fine detail, hence a start with each one flipped. The random starts
// reach as far as the coarsest broadening, and their seed is fixed so that a
// fit is repeatable.
std::vector<std::vector<double>> Starts(std::span<const FitParameter> parameters, const std::vector<double>& theta,
                                        double reach) {
  std::vector<std::vector<double>> starts{theta};
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    if (!parameters[k].rule.trySign || theta[k] == 0) continue;
    starts.push_back(theta);
    starts.back()[k] = -theta[k];
  }
  constexpr int kRandomStarts = 8;
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> uniform(-reach, reach);
  bool any = false;
  for (const auto& p : parameters) any = any || (p.rule.quantity == Quantity::Frequency && std::isinf(p.rule.lower));
  for (int r = 0; any && reach > 0 && r < kRandomStarts; ++r) {
    starts.push_back(theta);
    for (std::size_t k = 0; k < parameters.size(); ++k) {
      const ParameterRule& rule = parameters[k].rule;
      if (rule.quantity == Quantity::Frequency && std::isinf(rule.lower)) starts.back()[k] += uniform(random);
    }
  }
  return starts;
}

namespace {

class ProgressCallback : public ceres::IterationCallback {
 public:
  ProgressCallback(const FitOptions& options, Simulator& simulator, FitProgress progress, std::size_t rows,
                   double yUnit)
      : options_(options), simulator_(simulator), progress_(progress), rows_(static_cast<double>(rows)),
        yUnit_(yUnit) {}
  ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
    if (simulator_.Cancelled()) return ceres::SOLVER_ABORT;
    // The state is updated at every iteration: this is the cost where it stands.
    if (summary.iteration == 0 || summary.step_is_successful) cost_ = summary.cost;
    if (options_.progress) {
      progress_.iteration = summary.iteration;
      progress_.rms = std::sqrt(2 * cost_ / rows_) * yUnit_;
      progress_.evaluations = simulator_.Evaluations();
      options_.progress(progress_);
    }
    // Out of time or spectra: the search ends where it stands.
    if (simulator_.Exhausted()) return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    return ceres::SOLVER_CONTINUE;
  }
  double Cost() const { return cost_; }

 private:
  const FitOptions& options_;
  Simulator& simulator_;
  FitProgress progress_;
  double rows_;
  double yUnit_;
  double cost_ = std::numeric_limits<double>::infinity();  // none yet: the start could not be evaluated
};

}  // namespace

std::pair<ceres::Solver::Summary, double> Minimise(Stage& stage, State& state, const FitOptions& options,
                                                   Simulator& simulator, const FitProgress& progress, double yUnit,
                                                   int iterations, bool last) {
  stage.Build(state);
  ProgressCallback callback(options, simulator, progress, stage.Data().x.size(), yUnit);
  ceres::Solver::Options solver;
  solver.linear_solver_type = ceres::DENSE_QR;
  solver.minimizer_type = ceres::TRUST_REGION;
  solver.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  solver.num_threads = 1;
  solver.logging_type = ceres::SILENT;
  solver.minimizer_progress_to_stdout = false;
  // The coarse stages only need to bring the fit near; the last one settles it.
  solver.max_num_iterations = iterations;
  solver.function_tolerance = last ? 1e-8 : 1e-5;
  solver.parameter_tolerance = last ? 1e-10 : 1e-6;
  solver.gradient_tolerance = last ? 1e-12 : 1e-8;
  solver.max_num_consecutive_invalid_steps = 10;
  // The values of every accepted step, whatever ends the minimisation (a
  // failure included, after which Ceres would leave them at the start).
  solver.update_state_every_iteration = true;
  solver.callbacks.push_back(&callback);
  ceres::Solver::Summary summary;
  ceres::Solve(solver, &stage.Problem(), &summary);
  if (simulator.Cancelled() || summary.termination_type == ceres::USER_FAILURE) throw FitCancelled();
  return {summary, callback.Cost()};
}

namespace {

// The iterations of a stage: the coarse ones only bring the fit near.
constexpr int kCoarseIterations = 40;
constexpr int kLastIterations = 200;

// Why a last stage did not converge, or empty when it did.
std::string NotConverged(const ceres::Solver::Summary& summary, Simulator& simulator) {
  switch (summary.termination_type) {
    case ceres::CONVERGENCE: return {};
    case ceres::NO_CONVERGENCE:
      return "it did not converge in " + std::to_string(summary.iterations.size() - 1) + " iterations";
    case ceres::USER_SUCCESS: return simulator.Stopped();
    default: {
      std::string why = "the minimiser failed: " + summary.message;
      if (!simulator.LastFailure().empty()) why += " (the run refused trial values: " + simulator.LastFailure() + ")";
      return why;
    }
  }
}

// The stages of one search, run for one attempt at a time.
class Descent {
 public:
  Descent(std::span<const FitParameter> parameters, const Points& points, const std::vector<double>& schedule,
          double noise, const FitOptions& options, Simulator& simulator, int blockCount, int starts, Best& best)
      : parameters_(parameters), points_(points), schedule_(schedule), options_(options), simulator_(simulator),
        blockCount_(blockCount), starts_(starts), noise_(noise), best_(best) {}

  std::size_t Stages() const { return schedule_.size(); }

  // Whether the last stage run leaves no more than the noise would (as that
  // stage broadens it), give or take a factor of 2 in the rms. A broadened
  // stage is allowed a further 3e-4 of the largest intensity: widening the
  // lines in the model matches the convolution of the measured spectrum only
  // below saturation and away from the edges of the measured window.
  bool Explains(const Attempt& attempt) const {
    const StageData& data = attempt.stage->Data();
    const double rows = static_cast<double>(data.x.size());
    const double variance = 2 * attempt.cost / (data.broadening > 0 ? rows : rows - blockCount_);
    const double floor = data.broadening > 0 ? kBroadenedFloor : 0;
    return WithinNoise(variance, noise_ * noise_ * data.noiseFactor + floor * floor);
  }

  // Runs the stages of `attempt` before `until`, offering each one's result
  // to the best; with `whileExplained`, stops after a stage that leaves more
  // than the noise (a wrong assignment shows there long before the last
  // stage). Stops when the time or the spectra run out. Throws FitCancelled.
  void Run(Attempt& attempt, std::size_t until, bool whileExplained) {
    State& state = attempt.state;
    while (attempt.next < until && !simulator_.Exhausted()) {
      const std::size_t s = attempt.next++;
      const bool final = s + 1 == schedule_.size();
      attempt.stage = std::make_unique<Stage>(parameters_, Broadened(points_, schedule_[s], blockCount_),
                                              points_.spacing, options_.baseline, simulator_);
      Stage& stage = *attempt.stage;
      const std::vector<double>* simulated = stage.Residuals().Simulated(state.Theta());
      if (simulated == nullptr) {
        if (simulator_.Cancelled()) throw FitCancelled();
        if (!simulator_.Exhausted()) attempt.failure = "the run refuses the values: " + simulator_.LastFailure();
        return;
      }
      if (!LinearScale(*simulated, stage.Data(), options_.baseline, state)) {
        attempt.failure = "the simulated spectrum has no signal in the fitted points";
        return;
      }
      const FitProgress progress{static_cast<int>(s) + 1, static_cast<int>(schedule_.size()), schedule_[s], 0, 0, 0,
                                 attempt.start, starts_};
      std::tie(attempt.summary, attempt.cost) =
          Minimise(stage, state, options_, simulator_, progress, points_.yUnit,
                   final ? kLastIterations : kCoarseIterations, final);
      if (s == 0) attempt.coarseCost = attempt.cost;
      if (final) {
        const std::string why = NotConverged(attempt.summary, simulator_);
        if (attempt.summary.termination_type != ceres::USER_SUCCESS) attempt.failure = why;
        best_.Offer(state, 2 * attempt.cost, why.empty(), why);
      } else {
        State full = state;
        const double rss = best_.Rss(full);
        best_.Offer(full, rss, false, "it ended in a broadened stage");
      }
      if (whileExplained && !Explains(attempt)) return;
    }
  }

 private:
  std::span<const FitParameter> parameters_;
  const Points& points_;
  const std::vector<double>& schedule_;
  const FitOptions& options_;
  Simulator& simulator_;
  int blockCount_;
  int starts_;
  double noise_;
  Best& best_;
};

}  // namespace

Best::Best(const Points& points, bool baseline, Simulator& simulator)
    : data_(Broadened(points, 0, 1)), baseline_(baseline), simulator_(simulator),
      rss_(std::numeric_limits<double>::infinity()) {}

double Best::Rss(State& state, const std::vector<double>& simulated) const {
  if (!LinearScale(simulated, data_, baseline_, state)) return std::numeric_limits<double>::infinity();
  double rss = 0;
  for (std::size_t j = 0; j < data_.Spectra(); ++j) {
    for (std::size_t i = data_.Begin(j); i < data_.End(j); ++i) {
      const double r = state.Scale(j) * simulated[i] + state.Baseline(j) - data_.measured[i];
      rss += r * r;
    }
  }
  return rss;
}

double Best::Rss(State& state) {
  const std::optional<std::vector<double>> simulated = simulator_.At(state.Theta(), data_.x, 0);
  return simulated ? Rss(state, *simulated) : std::numeric_limits<double>::infinity();
}

void Best::Offer(const State& state, double rss, bool converged, const std::string& why) {
  if (converged) ends_.push_back({state, rss});
  if (!(rss < rss_ || (rss <= rss_ && converged && !converged_))) return;
  state_ = state;
  rss_ = rss;
  converged_ = converged;
  why_ = converged ? std::string() : why;
}

// Each start runs the coarsest stage (the search, on the outline of the
// multiplet) and goes on down while each finer stage leaves no more than the
// noise: a wrong assignment leaves more, at the latest in the stage after the
// coarsest. The first start to get through the last stage that way ends the
// search. Where the caller's start does not, it is refined in the last stage
// alone before any other start runs. Failing that, the starts go on down in
// the order of their coarsest stage's cost, with at most four last stages in
// all. Whatever the search
// found, the best values it saw are refined in a last stage unless they are
// already the end of a converged one: a search that wandered off returns
// its start, refined.
void Search(std::span<const FitParameter> parameters, const Points& points, double noise,
            const std::vector<double>& theta, std::span<const double> start, const FitOptions& options,
            Simulator& simulator, int blockCount, Best& best) {
  std::vector<double> schedule{0};
  std::vector<std::vector<double>> starts{theta};
  if (!options.local) {
    schedule = StagesThatHelp(BroadeningSchedule(points, start), points, theta, start, best.Values(), noise,
                              blockCount, simulator);
    starts = Starts(parameters, theta, schedule.front());
  }
  const int startCount = static_cast<int>(starts.size());
  Descent descent(parameters, points, schedule, noise, options, simulator, blockCount, startCount, best);
  const std::size_t end = descent.Stages();

  // The stages before the last while each explains the data; then the last,
  // by far the dearest (for a few starts at most) if the one before it
  // explains the data. Returns whether the attempt got through and explains
  // the data.
  constexpr int kMostLastStages = 4;
  int lastStages = 0;
  auto descend = [&](Attempt& attempt) {
    descent.Run(attempt, end - 1, true);
    if (!attempt.failure.empty() || attempt.next != end - 1 || lastStages >= kMostLastStages) return false;
    if (attempt.stage != nullptr && !descent.Explains(attempt)) return false;
    descent.Run(attempt, end, false);
    ++lastStages;
    return attempt.next == end && attempt.failure.empty() && descent.Explains(attempt);
  };

  bool found = false;
  std::vector<std::unique_ptr<Attempt>> attempts;
  for (int a = 0; a < startCount && !found && !simulator.Exhausted(); ++a) {
    auto attempt = std::make_unique<Attempt>();
    attempt->start = a + 1;
    attempt->state = State(starts[a], points.ends.size());
    if (end > 1) {
      descent.Run(*attempt, 1, false);
      if (!attempt->failure.empty()) continue;
    }
    found = descend(*attempt);
    attempts.push_back(std::move(attempt));
    // The coarse stages may lead a start that was already close astray (a
    // line at the edge of a window, a strongly coupled pair beside a far
    // partner): before other starts, the caller's refined as it stands.
    if (a == 0 && !found && end > 1 && !simulator.Exhausted()) {
      Attempt local;
      local.state = State(theta, points.ends.size());
      local.next = end - 1;
      descent.Run(local, end, false);
      ++lastStages;
      found = local.next == end && local.failure.empty() && descent.Explains(local);
    }
  }
  std::stable_sort(attempts.begin(), attempts.end(),
                   [](const auto& a, const auto& b) { return a->coarseCost < b->coarseCost; });
  for (auto& attempt : attempts) {
    if (found || lastStages >= kMostLastStages || simulator.Exhausted()) break;
    if (attempt->next < end && attempt->failure.empty()) found = descend(*attempt);
  }
  Refine(parameters, points, options, simulator, best);
}

void Refine(std::span<const FitParameter> parameters, const Points& points, const FitOptions& options,
            Simulator& simulator, Best& best) {
  if (best.Converged() || simulator.Exhausted()) return;
  State state = best.Values();
  Stage stage(parameters, best.Data(), points.spacing, options.baseline, simulator);
  const FitProgress progress{1, 1, 0, 0, 0, 0, 1, 1};
  const auto [summary, cost] =
      Minimise(stage, state, options, simulator, progress, points.yUnit, kLastIterations, true);
  const std::string why = NotConverged(summary, simulator);
  best.Offer(state, 2 * cost, why.empty(), why);
  best.NotConvergedBecause(why);
}

}  // namespace fitting::detail
