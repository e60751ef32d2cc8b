// The N-spin library on one thread: whole runs of the default systems (model,
// system, solver choice with its dense checks, sweep) and the parts of a run.
//   ./build/bench/bench_polylex --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "models/polylex/sweep.h"

namespace {

using namespace polylex;

// The default system of N spins over the default 80 Hz, in `count` steps
// (count + 1 points, as the three-spin sweep counts them).
RunParameters Defaults(int N, int count) {
  RunParameters p = DefaultParameters();
  p.N = N;
  p.FINC = (p.FMAX - p.FMIN) / count;
  p.FMAX = p.FMIN + (count - 0.5) * p.FINC;  // a quotient of count - 0.5 truncates to count - 1
  return p;
}

SolverOptions With(Method method) {
  SolverOptions options;
  options.method = method;
  return options;
}

void Run(benchmark::State& state, int N, int count, Method method) {
  const RunParameters p = Defaults(N, count);
  Spectrum spectrum;
  for (auto _ : state) {
    spectrum = Calculate(p, {}, With(method));
    benchmark::DoNotOptimize(spectrum.intensity.data());
  }
  state.SetLabel(spectrum.report.Text());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(spectrum.frequency.size()));
}

// The set-up of a run: model and system, then each solver's preparation
// without the dense checks.
void Prepare(benchmark::State& state, int N, Method method) {
  const RunParameters p = Defaults(N, 800);
  const auto frequencies = SweepFrequencies(p);
  SolverOptions options = With(method);
  options.checkPoints = 0;
  for (auto _ : state) {
    const Model model(p);
    LiouvilleSystem system = model.Build();
    WriteObservation(system, DefaultObservation(model));
    if (method != Method::Automatic) benchmark::DoNotOptimize(SweepSolver(model, system, frequencies, options));
  }
}

// One point; for the Schur form a call of 128 points, which it solves in blocks.
void Points(benchmark::State& state, int N, Method method, int block) {
  const RunParameters p = Defaults(N, 800);
  const auto frequencies = SweepFrequencies(p);
  const Model model(p);
  LiouvilleSystem system = model.Build();
  WriteObservation(system, DefaultObservation(model));
  const SweepSolver solver(model, system, frequencies, With(method));
  const std::vector<double> f(frequencies.begin() + 400, frequencies.begin() + 400 + block);
  std::vector<double> signal(block);
  for (auto _ : state) {
    solver.Evaluate(f, signal);
    benchmark::DoNotOptimize(signal.data());
  }
  state.SetItemsProcessed(state.iterations() * block);
}

int Register() {
  for (int N : {3, 4, 5}) {
    const std::string n = std::to_string(N);
    benchmark::RegisterBenchmark(("PolylexRun/N" + n + "/801").c_str(), Run, N, 800, Method::Automatic)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexRunSchur/N" + n + "/801").c_str(), Run, N, 800, Method::Schur)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexSetUp/N" + n + "/ModelAndSystem").c_str(), Prepare, N, Method::Automatic)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexSetUp/N" + n + "/Schur").c_str(), Prepare, N, Method::Schur)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexSetUp/N" + n + "/PoleExpansion").c_str(), Prepare, N, Method::PoleExpansion)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexPoint/N" + n + "/PoleExpansion").c_str(), Points, N, Method::PoleExpansion, 1)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("PolylexPoint/N" + n + "/SchurBlock").c_str(), Points, N, Method::Schur, 128)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("PolylexPoint/N" + n + "/Dense").c_str(), Points, N, Method::Dense, 1)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("PolylexRun/N5/25001", Run, 5, 25000, Method::Automatic)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PolylexRunSchur/N5/25001", Run, 5, 25000, Method::Schur)->Unit(benchmark::kMillisecond);
  return 0;
}
const int registered = Register();

}  // namespace

BENCHMARK_MAIN();
