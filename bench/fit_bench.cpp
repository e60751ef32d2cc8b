// Whole fits of synthetic spectra on one core: the exchange fit of a pair
// near coalescence (RT and DELTA) and the six-parameter fit of a strongly
// coupled ABC multiplet from a start 1.5 Hz off in every shift and coupling.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fitting/fit.h"
#include "fitting/spectrum_fit.h"
#include "tests/fitting/synthetic.h"

namespace {

// The spectrum at lo, lo + step, ... hi with noise of 1 % of its largest
// magnitude, from a fixed seed.
fitting::MeasuredData Measured(const engine::ParameterSet& values, double lo, double hi, double step) {
  return fit_testing::Measured(values, lo, hi, step, 0.01, 2718281828);
}

void RunFit(benchmark::State& state, const engine::ParameterSet& start, const fitting::MeasuredData& data,
            const std::vector<std::string>& vary) {
  fitting::FitOptions options;
  options.threads = 1;
  int evaluations = 0;
  for (auto _ : state) {
    const fitting::FitResult result = fitting::FitSpectrum(start, data, vary, options);
    evaluations = result.evaluations;
    benchmark::DoNotOptimize(result.rms);
  }
  state.counters["spectra"] = evaluations;
  state.counters["points"] = static_cast<double>(data.x.size());
}

void BM_ExchangeFit(benchmark::State& state) {
  const auto truth =
      testing_support::Values(duolex::TwoSpin(), {{"WO", "-0.3"}, {"DELTA", "7"}, {"AJB", "1.2"}, {"RT", "0.05"}});
  const auto data = Measured(truth, -12, 12, 0.02);
  RunFit(state, testing_support::With(truth, {{"RT", "0.2"}, {"DELTA", "6"}}), data, {"RT", "DELTA"});
}
BENCHMARK(BM_ExchangeFit)->Unit(benchmark::kMillisecond);

void BM_ThreeSpinSixParameterFit(benchmark::State& state) {
  const auto truth = testing_support::Values(
      trilex::ThreeSpin(),
      {{"VA", "612"}, {"VB", "618.5"}, {"VC", "626"}, {"JAB", "7"}, {"JAC", "-3"}, {"JBC", "9"}});
  const auto data = Measured(truth, 595, 645, 0.05);
  const auto start = fit_testing::Moved(
      truth, {{"VA", -1.5}, {"VB", 1.5}, {"VC", -1.5}, {"JAB", 1.5}, {"JAC", -1.5}, {"JBC", 1.5}});
  RunFit(state, start, data, {"VA", "VB", "VC", "JAB", "JAC", "JBC"});
}
BENCHMARK(BM_ThreeSpinSixParameterFit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
