// Whole fits of synthetic spectra on one core: the exchange fit of a pair
// near coalescence (RT and DELTA) and the six-parameter fit of a strongly
// coupled ABC multiplet from a start 1.5 Hz off in every shift and coupling.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fitting/fit.h"
#include "tests/fitting/synthetic.h"

namespace {

using fit_testing::Defaults;

// The spectrum at lo, lo + step, ... hi with noise of 1 % of its largest
// magnitude, from a fixed seed.
template <class Model>
fitting::MeasuredData Measured(const typename Model::Parameters& p, double lo, double hi, double step) {
  return fit_testing::Measured<Model>(p, lo, hi, step, 0.01, 2718281828);
}

template <class Model>
void RunFit(benchmark::State& state, const typename Model::Parameters& start, const fitting::MeasuredData& data,
            const std::vector<std::string>& vary) {
  fitting::FitOptions options;
  options.threads = 1;
  int evaluations = 0;
  for (auto _ : state) {
    const fitting::FitResult result = fitting::FitSpectrum<Model>(start, {}, data, vary, options);
    evaluations = result.evaluations;
    benchmark::DoNotOptimize(result.rms);
  }
  state.counters["spectra"] = evaluations;
  state.counters["points"] = static_cast<double>(data.x.size());
}

void BM_ExchangeFit(benchmark::State& state) {
  auto truth = Defaults<duolex::TwoSpinModel>();
  truth.WO = -0.3;
  truth.DELTA = 7;
  truth.AJB = 1.2;
  truth.RT = 0.05;
  const auto data = Measured<duolex::TwoSpinModel>(truth, -12, 12, 0.02);
  auto start = truth;
  start.RT = 0.2;
  start.DELTA = 6;
  RunFit<duolex::TwoSpinModel>(state, start, data, {"RT", "DELTA"});
}
BENCHMARK(BM_ExchangeFit)->Unit(benchmark::kMillisecond);

void BM_ThreeSpinSixParameterFit(benchmark::State& state) {
  auto truth = Defaults<trilex::ThreeSpinModel>();
  truth.VA = 612;
  truth.VB = 618.5;
  truth.VC = 626;
  truth.JAB = 7;
  truth.JAC = -3;
  truth.JBC = 9;
  const auto data = Measured<trilex::ThreeSpinModel>(truth, 595, 645, 0.05);
  auto start = truth;
  start.VA -= 1.5;
  start.VB += 1.5;
  start.VC -= 1.5;
  start.JAB += 1.5;
  start.JAC -= 1.5;
  start.JBC += 1.5;
  RunFit<trilex::ThreeSpinModel>(state, start, data, {"VA", "VB", "VC", "JAB", "JAC", "JBC"});
}
BENCHMARK(BM_ThreeSpinSixParameterFit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
