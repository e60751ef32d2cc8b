// The model-independent fit: the measured points and their noise, the search
// coarse to fine from several starts on Ceres Solver, the standard errors at
// the solution and the verdict on its residual, put together.
#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "fitting/cost.h"
#include "fitting/fit.h"
#include "fitting/points.h"
#include "fitting/solutions.h"
#include "fitting/stages.h"
#include "fitting/uncertainty.h"
#include "fitting/verdict.h"

namespace fitting {

namespace {

// The spectra on the points' one axis: the rows of each spectrum (its points
// among x, which a stage takes from the points) simulated at their own
// frequencies.
SpectrumFunction OnOneAxis(const SpectraFunction& spectra, const detail::Points& points) {
  // With one spectrum the points' axis is its own frequencies, so the stage's x passes straight
  // through as spectrum 0.
  if (points.ends.size() == 1) {
    return [&spectra](std::span<const double> values, std::span<const double> x, double broadening) {
      return spectra(values, 0, x, broadening);
    };
  }
  // The returned function keeps references to `spectra` and `points`, so both must outlive it. The
  // x a stage asks for must be among points.x and rising. Each pass of the loop takes the run of
  // rows that belong to one spectrum and simulates them in a single call. Example: with ends {100,
  // 250}, rows at points 90..110 give one call for points 90..99 of spectrum 0 and one for
  // 100..110 of spectrum 1.
  return [&spectra, &points](std::span<const double> values, std::span<const double> x, double broadening) {
    std::vector<double> result;
    result.reserve(x.size());
    std::size_t row = 0;
    while (row < x.size()) {
      const auto at = std::lower_bound(points.x.begin(), points.x.end(), x[row]);
      if (at == points.x.end() || *at != x[row]) throw FitError("A stage asked for a frequency between the points");
      const auto point = static_cast<std::size_t>(at - points.x.begin());
      std::size_t spectrum = 0;
      while (point >= points.ends[spectrum]) ++spectrum;
      const double last = points.x[points.ends[spectrum] - 1];
      std::vector<double> frequency;
      // A row belongs to this spectrum while it does not pass the spectrum's last point on the
      // offset axis.
      for (; row < x.size() && x[row] <= last; ++row) {
        const auto i = static_cast<std::size_t>(std::lower_bound(points.x.begin(), points.x.end(), x[row]) -
                                                points.x.begin());
        // The simulation gets the spectrum's own frequencies in Hz, not the offset positions of
        // the shared axis.
        frequency.push_back(points.frequency[i]);
      }
      const std::vector<double> part = spectra(values, spectrum, frequency, broadening);
      // The parts are appended in order, so each part must have exactly one value per row, or the
      // rows would shift against the points.
      if (part.size() != frequency.size()) throw FitError("The simulation returned the wrong number of points");
      result.insert(result.end(), part.begin(), part.end());
    }
    return result;
  };
}

}  // namespace

FitResult FitParameters(std::span<const FitParameter> parameters, const SpectrumFunction& spectrum,
                        const MeasuredData& data, const FitOptions& options) {
  const SpectraFunction one = [&spectrum](std::span<const double> values, std::size_t, std::span<const double> x,
                                          double broadening) { return spectrum(values, x, broadening); };
  // One spectrum with no names, so every message from the fit of several reads as for a single
  // spectrum.
  return FitParameters(parameters, one, std::span<const MeasuredData>(&data, 1), options);
}

FitResult FitParameters(std::span<const FitParameter> parameters, const SpectraFunction& spectra,
                        std::span<const MeasuredData> data, const FitOptions& options,
                        std::span<const std::string> names) {
  using namespace detail;
  const std::size_t m = parameters.size();
  const std::size_t count = data.size();
  // The fitted values are the varied parameters, one scale per spectrum and, with a baseline, one
  // baseline per spectrum. For example, 3 parameters, 2 spectra and a baseline give 3 + 2*2 = 7.
  // PreparePoints requires more points than this.
  const int blockCount = static_cast<int>(m + (options.baseline ? 2 : 1) * std::max<std::size_t>(count, 1));
  for (const FitParameter& p : parameters) CheckStart(p);
  const Points points = PreparePoints(data, options, blockCount, names);
  const SpectrumFunction spectrum = OnOneAxis(spectra, points);

  Simulator simulator(parameters, spectrum, options);
  std::vector<double> theta;
  // The start values are taken into the minimiser's coordinates, which for a lifetime or a rate
  // are their logarithms.
  for (const FitParameter& p : parameters) theta.push_back(ToInternal(p.rule, p.start));
  // The start spectrum is computed unbroadened at every fitted point. Cancellation is tested
  // first, so that a cancelled run is not reported as a refused start.
  const std::optional<std::vector<double>> start = simulator.Centre(theta, points.x, 0);
  if (simulator.Cancelled()) throw FitCancelled();
  if (!start) throw FitError("The run refuses the start values: " + simulator.LastFailure());
  // The time and evaluation limits of options apply from here until LiftLimits below.
  simulator.ImposeLimits();

  // The noise is measured on the scaled intensities, so it shares the unit of the residuals; it is
  // multiplied by yUnit only for the result.
  const double noise = NoiseLevel(points.y);
  const std::size_t n = points.x.size();
  // The start, with its scale and baseline fitted: nothing the fit returns
  // is worse.
  Best best(points, options.baseline, simulator);
  double startRss = 0;
  {
    State state(theta, count);
    startRss = best.Rss(state, *start);
    // An infinite residual sum means no scale of the start spectrum can be matched to the data.
    if (!std::isfinite(startRss)) {
      throw FitError(
          "The fit is singular: the simulated spectrum has no signal in the fitted points that could be scaled to "
          "the measured one");
    }
    best.Offer(state, startRss, false, "");
  }
  // The search replaces the best result only with a better one, so the result is never worse than
  // the seeded start.
  Search(parameters, points, noise, theta, *start, options, simulator, blockCount, best);
  std::vector<Candidate> others;
  // A local fit stops after the search: no other assignments are tried and no refinement is run.
  if (!options.local) {
    others = TryOtherAssignments(parameters, points, noise, blockCount, options, simulator, best);
    Refine(parameters, points, options, simulator, best);
  }
  // A search cut short by its limits did not finish, whatever it found.
  const std::string stopped =
      simulator.Exhausted() ? simulator.Stopped() : (best.Converged() ? std::string() : best.Why());
  // The errors at the end are computed whatever they cost.
  simulator.LiftLimits();

  // A stage is rebuilt at the best values. Its residuals and its problem give the fitted spectrum
  // and the errors below.
  State state = best.Values();
  Stage stage(parameters, best.Data(), points.spacing, options.baseline, simulator);
  stage.Build(state);

  // The residuals at the solution.
  const std::vector<double>* simulated = stage.Residuals().Simulated(state.Theta());
  if (simulated == nullptr) throw FitError("The run refuses the values the fit ended at: " + simulator.LastFailure());
  std::vector<double> fitted(n), residual(n), spectrumRss(count);
  double rss = 0;
  // Residuals are fitted minus measured, still in scaled units. They are summed for the whole fit
  // and for each spectrum separately.
  for (std::size_t j = 0; j < count; ++j) {
    for (std::size_t i = points.Begin(j); i < points.ends[j]; ++i) {
      fitted[i] = state.Scale(j) * (*simulated)[i] + state.Baseline(j);
      residual[i] = fitted[i] - points.y[i];
      rss += residual[i] * residual[i];
      spectrumRss[j] += residual[i] * residual[i];
    }
  }

  // The errors, of the values the data determine; none where the run
  // refuses the values next to the fit's (a fit that stopped on such
  // values still returns them).
  const std::size_t blocks = stage.Blocks().size();
  // Undetermined stays empty when the run refuses the values next to the fit. Every error is then
  // absent and every correlation NaN, unless the failure came from cancelling.
  std::optional<std::vector<bool>> undetermined;
  try {
    undetermined = Undetermined(stage.Problem(), stage.Blocks());
  } catch (const FitError&) {
    if (simulator.Cancelled()) throw FitCancelled();
  }
  // The values are ordered as parameters, then scales, then baselines, so entries m to m+count-1
  // are the scales. An undetermined scale makes the whole fit meaningless, so it is raised as an
  // error instead of being reported.
  if (undetermined && std::any_of(undetermined->begin() + static_cast<std::ptrdiff_t>(m),
                                  undetermined->begin() + static_cast<std::ptrdiff_t>(m + count),
                                  [](bool u) { return u; })) {
    throw FitError(
        "The fit is singular: the simulated spectrum has no signal in the fitted points that a baseline could not "
        "account for as well, so its scale is not determined");
  }
  Uncertainty uncertainty;
  if (undetermined) {
    // Scales and baselines have no limit on a meaningful error. Each parameter's limit depends on
    // its quantity, its value and the span of the widest single spectrum, not the span of the
    // joined axis.
    std::vector<double> limits(blocks, std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < m; ++k) {
      limits[k] =
          LargestMeaningfulError(parameters[k].rule, ToValue(parameters[k].rule, state.Theta()[k]), points.widest);
    }
    uncertainty = Errors(stage.Problem(), stage.Blocks(), *undetermined, limits, n, rss);
  } else {
    uncertainty.error.assign(blocks, std::nullopt);
    uncertainty.correlation.assign(blocks, std::vector<double>(blocks, std::numeric_limits<double>::quiet_NaN()));
  }

  FitResult result;
  for (std::size_t k = 0; k < m; ++k) {
    FittedValue value{parameters[k].key, ToValue(parameters[k].rule, state.Theta()[k]), std::nullopt};
    // A lifetime's error from that of its logarithm: d(RT) = RT d(ln RT).
    if (uncertainty.error[k]) {
      // For a logarithmic parameter, a value of 2 s with an error of 0.05 on its logarithm gives
      // an error of 0.1 s.
      value.error = IsLogarithmic(parameters[k].rule) ? value.value * *uncertainty.error[k] : *uncertainty.error[k];
    }
    result.parameters.push_back(value);
    result.correlationNames.push_back(parameters[k].key);
  }
  // Intensities were divided by the largest |y|, so scales, baselines and their errors are
  // multiplied back. For example, a largest value of 5000 turns a scale of 0.8 into 4000.
  auto inUnits = [&](std::optional<double> e) -> std::optional<double> {
    if (!e) return std::nullopt;
    return *e * points.yUnit;
  };
  // One spectrum gives "scale", the second of several gives "scale 2".
  const auto named = [&](const char* name, std::size_t j) {
    return count == 1 ? std::string(name) : std::string(name) + " " + std::to_string(j + 1);
  };
  for (std::size_t j = 0; j < count; ++j) {
    SpectrumFit part;
    part.scale = {"scale", state.Scale(j) * points.yUnit, inUnits(uncertainty.error[m + j])};
    result.correlationNames.push_back(named("scale", j));
    if (options.baseline) {
      part.baseline = FittedValue{"baseline", state.Baseline(j) * points.yUnit,
                                  inUnits(uncertainty.error[m + count + j])};
    }
    part.points = static_cast<int>(points.ends[j] - points.Begin(j));
    // Each spectrum keeps at least one point after Restrict, so this division never divides by
    // zero.
    part.rms = std::sqrt(spectrumRss[j] / part.points) * points.yUnit;
    result.spectra.push_back(std::move(part));
  }
  // The baseline names come after all the scale names, matching the order of the correlation
  // matrix.
  for (std::size_t j = 0; options.baseline && j < count; ++j) result.correlationNames.push_back(named("baseline", j));
  // PreparePoints rejects an empty list of spectra, so front() always exists.
  result.scale = result.spectra.front().scale;
  result.baseline = result.spectra.front().baseline;
  result.correlation = uncertainty.correlation;
  result.rms = std::sqrt(rss / static_cast<double>(n)) * points.yUnit;
  result.startRms = std::sqrt(startRss / static_cast<double>(n)) * points.yUnit;
  result.stopped = stopped;
  result.points = static_cast<int>(n);
  result.evaluations = simulator.Evaluations();
  result.failedEvaluations = simulator.Failed();

  // Whether the model explains the data: the residual against the noise the
  // measured points show, and its structure.
  const Verdict verdict = Judge(residual, static_cast<std::size_t>(blockCount), noise);
  result.noise = noise * points.yUnit;
  result.noiseRatio = verdict.noiseRatio;
  result.residualCorrelation = verdict.residualCorrelation;
  result.misfit = verdict.misfit;

  // The other assignments and the ends of the search's other starts.
  others.insert(others.end(), best.Ends().begin(), best.Ends().end());
  // The other solutions are judged against the final values and residual sum.
  DescribeSolutions(parameters, points, others, state, rss, noise, blockCount, result);

  // The points back in the caller's order, spectrum by spectrum.
  for (std::size_t j = 0; j < count; ++j) {
    // The points were put in rising order and cut to the windows. Sorting by index restores the
    // file order, and part.measured takes the caller's unscaled intensities.
    std::vector<std::size_t> order(points.ends[j] - points.Begin(j));
    std::iota(order.begin(), order.end(), points.Begin(j));
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return points.index[a] < points.index[b]; });
    SpectrumFit& part = result.spectra[j];
    for (std::size_t i : order) {
      part.x.push_back(points.frequency[i]);
      part.measured.push_back(data[j].y[points.index[i]]);
      part.fitted.push_back(fitted[i] * points.yUnit);
    }
    result.x.insert(result.x.end(), part.x.begin(), part.x.end());
    result.measured.insert(result.measured.end(), part.measured.begin(), part.measured.end());
    result.fitted.insert(result.fitted.end(), part.fitted.begin(), part.fitted.end());
  }
  return result;
}

// The threshold found is saved at construction and restored on destruction, so nested objects
// restore correctly when destroyed in reverse order.
QuietSolverLog::QuietSolverLog() : saved_(FLAGS_minloglevel) { FLAGS_minloglevel = google::GLOG_FATAL; }
QuietSolverLog::~QuietSolverLog() { FLAGS_minloglevel = saved_; }

}  // namespace fitting
