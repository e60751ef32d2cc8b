// Coarse to fine from several starts: the schedule of broadenings, the
// broadened measured spectrum, the starts, and the search through them on
// Ceres Solver.
#include "fitting/stages.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>

#include "fitting/verdict.h"

namespace fitting::detail {

double TallestLineHalfWidth(const Points& points, std::span<const double> spectrum) {
  std::size_t top = 0;
  for (std::size_t i = 0; i < spectrum.size(); ++i) {
    if (std::abs(spectrum[i]) > std::abs(spectrum[top])) top = i;
  }
  const double half = std::abs(spectrum[top]) / 2;
  std::size_t left = top, right = top;
  while (left > 0 && std::abs(spectrum[left]) > half) --left;
  while (right + 1 < spectrum.size() && std::abs(spectrum[right]) > half) ++right;
  return std::max((points.x[right] - points.x[left]) / 2, points.spacing);
}

// Lines closer than the broadening merge, so the coarse stages see the
// outline of the multiplet, and a start a couple of line spacings off slides
// into the right minimum; the finer stages bring out the detail down to
// about the narrowest line, which is where the broadening stops helping.
std::vector<double> BroadeningSchedule(const Points& points, std::span<const double> start) {
  const double narrowest = TallestLineHalfWidth(points, start);
  std::vector<double> schedule;
  for (double w = points.span / 16; w > 2 * narrowest && w > 4 * points.spacing; w /= 2) schedule.push_back(w);
  schedule.push_back(0);
  return schedule;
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
    return stage;
  }
  // Points a quarter of the half width apart, enough of them for the fit.
  const double spacing = std::min(w / 4, points.span / (4.0 * parameterCount + 8));
  for (std::size_t i = 0; i < points.x.size(); ++i) {
    if (stage.x.empty() || points.x[i] - stage.x.back() >= spacing || i + 1 == points.x.size()) {
      stage.x.push_back(points.x[i]);
    }
  }
  // Trapezoid weights of the measured points.
  const std::size_t n = points.x.size();
  std::vector<double> width(n);
  for (std::size_t j = 0; j < n; ++j) {
    width[j] = ((j > 0 ? points.x[j] - points.x[j - 1] : 0) + (j + 1 < n ? points.x[j + 1] - points.x[j] : 0)) / 2;
  }
  double squares = 0;
  for (double xi : stage.x) {
    double sum = 0, mass = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double d = xi - points.x[j];
      const double kernel = w / std::numbers::pi / (d * d + w * w) * width[j];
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
    if (options_.progress) {
      progress_.iteration = summary.iteration;
      progress_.rms = std::sqrt(2 * summary.cost / rows_) * yUnit_;
      progress_.evaluations = simulator_.Evaluations();
      options_.progress(progress_);
    }
    return ceres::SOLVER_CONTINUE;
  }

 private:
  const FitOptions& options_;
  Simulator& simulator_;
  FitProgress progress_;
  double rows_;
  double yUnit_;
};

ceres::Solver::Summary Minimise(Stage& stage, ceres::IterationCallback& callback, bool last) {
  ceres::Solver::Options options;
  options.linear_solver_type = ceres::DENSE_QR;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.num_threads = 1;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  // The coarse stages only need to bring the fit near; the last one settles it.
  options.max_num_iterations = last ? 200 : 40;
  options.function_tolerance = last ? 1e-8 : 1e-5;
  options.parameter_tolerance = last ? 1e-10 : 1e-6;
  options.gradient_tolerance = last ? 1e-12 : 1e-8;
  options.max_num_consecutive_invalid_steps = 10;
  options.callbacks.push_back(&callback);
  ceres::Solver::Summary summary;
  ceres::Solve(options, &stage.Problem(), &summary);
  return summary;
}

// The stages of one search, run for one attempt at a time.
class Descent {
 public:
  Descent(std::span<const FitParameter> parameters, const Points& points, const std::vector<double>& schedule,
          double noise, const FitOptions& options, Simulator& simulator, int blockCount, int starts)
      : parameters_(parameters), points_(points), schedule_(schedule), options_(options), simulator_(simulator),
        blockCount_(blockCount), starts_(starts), noise_(noise) {}

  std::size_t Stages() const { return schedule_.size(); }

  // Whether the last stage run leaves no more than the noise would (as that
  // stage broadens it), give or take a factor of 2 in the rms. A broadened
  // stage is allowed a further 3e-4 of the largest intensity: widening the
  // lines in the model matches the convolution of the measured spectrum only
  // below saturation and away from the edges of the measured window.
  bool Explains(const Attempt& attempt) const {
    const StageData& data = attempt.stage->Data();
    const double rows = static_cast<double>(data.x.size());
    const double variance = 2 * attempt.summary.final_cost / (data.broadening > 0 ? rows : rows - blockCount_);
    const double floor = data.broadening > 0 ? 3e-4 : 0;
    return WithinNoise(variance, noise_ * noise_ * data.noiseFactor + floor * floor);
  }

  // Runs the stages of `attempt` before `until`; with `whileExplained`, stops
  // after a stage that leaves more than the noise (a wrong assignment shows
  // there long before the last stage). Throws FitCancelled, and FitError for
  // a problem that no start can mend.
  void Run(Attempt& attempt, std::size_t until, bool whileExplained) {
    State& state = attempt.state;
    while (attempt.next < until) {
      const std::size_t s = attempt.next++;
      const bool final = s + 1 == schedule_.size();
      attempt.stage = std::make_unique<Stage>(parameters_, Broadened(points_, schedule_[s], blockCount_),
                                              points_.spacing, options_.baseline, simulator_);
      Stage& stage = *attempt.stage;
      const std::vector<double>* simulated = stage.Residuals().Simulated(state.Theta());
      if (simulated == nullptr) {
        if (simulator_.Cancelled()) throw FitCancelled();
        attempt.failure = "The run refuses the values of the fit: " + simulator_.LastFailure();
        return;
      }
      const auto linear = LinearScale(*simulated, stage.Data(), options_.baseline);
      if (!linear) {
        throw FitError(
            "The fit is singular: the simulated spectrum has no signal in the fitted points that could be scaled to "
            "the measured one");
      }
      state.SetScale(linear->first, linear->second);
      stage.Build(state);
      const FitProgress progress{static_cast<int>(s) + 1, static_cast<int>(schedule_.size()), schedule_[s], 0, 0, 0,
                                 attempt.start, starts_};
      ProgressCallback callback(options_, simulator_, progress, stage.Data().x.size(), points_.yUnit);
      attempt.summary = Minimise(stage, callback, final);
      if (simulator_.Cancelled() || attempt.summary.termination_type == ceres::USER_FAILURE) throw FitCancelled();
      if (s == 0) attempt.coarseCost = attempt.summary.final_cost;
      if (final) {
        if (attempt.summary.termination_type == ceres::NO_CONVERGENCE) {
          attempt.failure =
              "The fit did not converge in " + std::to_string(attempt.summary.iterations.size() - 1) + " iterations";
        } else if (attempt.summary.termination_type == ceres::FAILURE) {
          attempt.failure = "The fit failed: " + attempt.summary.message;
          if (!simulator_.LastFailure().empty()) {
            attempt.failure += " (the run refused trial values: " + simulator_.LastFailure() + ")";
          }
        }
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
};

}  // namespace

// Each start runs the coarsest stage (the search, on the outline of the
// multiplet) and goes on down while each finer stage leaves no more than the
// noise: a wrong assignment leaves more, at the latest in the stage after the
// coarsest. The first start to get through the last stage that way is the
// fit. Failing that, the starts go on down in the order of their coarsest
// stage's cost; and if none ever explains the data (a model that cannot),
// the best is taken down to the end regardless.
std::unique_ptr<Attempt> Search(std::span<const FitParameter> parameters, const Points& points, double noise,
                                const std::vector<double>& theta, std::span<const double> start,
                                const FitOptions& options, Simulator& simulator, int blockCount) {
  const std::vector<double> schedule = BroadeningSchedule(points, start);
  const std::vector<std::vector<double>> starts = Starts(parameters, theta, schedule.front());
  const int startCount = static_cast<int>(starts.size());
  Descent descent(parameters, points, schedule, noise, options, simulator, blockCount, startCount);
  const std::size_t end = descent.Stages();

  std::vector<std::unique_ptr<Attempt>> attempts;
  std::string failure;  // of the earliest start that failed
  int failedStart = startCount + 1;
  auto failed = [&](const Attempt& attempt) {
    if (attempt.failure.empty()) return false;
    if (attempt.start < failedStart) {
      failure = attempt.failure;
      failedStart = attempt.start;
    }
    return true;
  };
  // The stages before the last while each explains the data; then the last,
  // by far the dearest (for a few starts at most) if the one before it
  // explains the data. Returns whether the attempt got through and explains
  // the data.
  constexpr int kMostLastStages = 4;
  int lastStages = 0;
  auto descend = [&](Attempt& attempt) {
    descent.Run(attempt, end - 1, true);
    if (failed(attempt) || attempt.next != end - 1 || lastStages >= kMostLastStages) return false;
    if (attempt.stage != nullptr && !descent.Explains(attempt)) return false;
    descent.Run(attempt, end, false);
    ++lastStages;
    return !failed(attempt) && descent.Explains(attempt);
  };

  Attempt* found = nullptr;
  for (int a = 0; a < startCount && found == nullptr; ++a) {
    auto attempt = std::make_unique<Attempt>();
    attempt->start = a + 1;
    attempt->state = State(starts[a]);
    if (end > 1) {
      descent.Run(*attempt, 1, false);
      if (failed(*attempt)) continue;
    }
    if (descend(*attempt)) found = attempt.get();
    attempts.push_back(std::move(attempt));
  }
  std::stable_sort(attempts.begin(), attempts.end(),
                   [](const auto& a, const auto& b) { return a->coarseCost < b->coarseCost; });
  for (auto& attempt : attempts) {
    if (found != nullptr || lastStages >= kMostLastStages) break;
    if (attempt->next < end && attempt->failure.empty() && descend(*attempt)) found = attempt.get();
  }
  Attempt* best = found;
  if (best == nullptr) {
    for (auto& attempt : attempts) {
      if (attempt->next == end && attempt->failure.empty() &&
          (best == nullptr || attempt->summary.final_cost < best->summary.final_cost)) {
        best = attempt.get();
      }
    }
  }
  if (best == nullptr) {
    for (auto& attempt : attempts) {
      if (attempt->next < end && attempt->failure.empty()) {
        descent.Run(*attempt, end, false);
        if (!failed(*attempt)) best = attempt.get();
        break;
      }
    }
  }
  if (best == nullptr) throw FitError(failure);
  return std::move(*std::find_if(attempts.begin(), attempts.end(), [&](const auto& a) { return a.get() == best; }));
}

}  // namespace fitting::detail
