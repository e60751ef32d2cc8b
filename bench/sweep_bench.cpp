// Our solver against the peers, one full 25001-point sweep of each program's
// default system per iteration, plus single solves and whole runs:
//   ./build/bench/bench_sweeps --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/literal_elimination.h"
#include "bench/sweep_common.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace bench {
namespace {

using duolex::TwoSpinModel;
using trilex::ThreeSpinModel;

// Builds the sweep once per benchmark, outside the timed loop; each iteration runs every point
// through `solve`. The model is captured by reference, so it must outlive the benchmark run.
template <class Physics, class Solver>
void RegisterSweep(const char* name, const engine::Model& model, const char* fmax, Solver solve) {
  benchmark::RegisterBenchmark(name, [&model, fmax, solve](benchmark::State& state) {
    BuiltSweep<Physics> built(model, fmax);
    for (auto _ : state) benchmark::DoNotOptimize(Sweep(built, solve));
    // Items are sweep points, so the rate reads as points per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(built.points.size()));
  })->Unit(benchmark::kMillisecond);
}

// A point's solve as the run makes it: the once-per-run steps at the first
// point, then the solver for every point.
template <class Physics>
void RegisterSolvePoint(const char* name, const engine::Model& model) {
  benchmark::RegisterBenchmark(name, [&model](benchmark::State& state) {
    BuiltSweep<Physics> built(model, nullptr);
    auto& system = *built.system;
    // Fills the cells for the first point only; every timed call below solves that same point's
    // system.
    built.Model().SetPointCells(system.Coefficients, built.points.front());
    auto solver = built.Model().PrepareSolver(system);
    // An untimed first solve, so that each timed call costs only the per-point work and not the
    // first call's.
    solver.Solve(system);
    for (auto _ : state) benchmark::DoNotOptimize(solver.Solve(system));
  });
}

// Whole runs, the sweep on every core.
void RegisterRun(const char* name, const engine::Model& model, const char* fmax) {
  benchmark::RegisterBenchmark(name, [&model, fmax](benchmark::State& state) {
    testing_support::KeyTexts texts;
    // A null fmax keeps the model's default sweep end; anything else overrides FMAX.
    if (fmax != nullptr) texts.emplace_back("FMAX", fmax);
    const engine::ParameterSet values = testing_support::Values(model, texts);
    std::int64_t points = 0;
    // Each iteration runs the same parameters, so the last point count stands for all of them.
    for (auto _ : state) points = static_cast<std::int64_t>(engine::Run(values).frequency.size());
    state.SetItemsProcessed(state.iterations() * points);
  })->Unit(benchmark::kMillisecond);
}

// Runs once from a namespace-scope initializer before BENCHMARK_MAIN's main, which then finds
// these benchmarks registered; the return value exists only to allow that.
int Register() {
  using System17 = engine::LiouvilleSystem<17>;
  using System65 = engine::LiouvilleSystem<65>;
  const engine::Model& twoSpin = duolex::TwoSpin();
  const engine::Model& threeSpin = trilex::ThreeSpin();

  // The four TwoSpinSweep variants share one model and sweep end, so they differ only in the
  // per-point solver.
  RegisterSweep<TwoSpinModel>("TwoSpinSweep/Ours", twoSpin, kTwoSpinFullFmax,
                              [](System17& s) { return engine::SolvePoint(s); });
  RegisterSweep<TwoSpinModel>("TwoSpinSweep/Literal", twoSpin, kTwoSpinFullFmax,
                              [](System17& s) { return reference::LiteralSolvePoint(s); });
  RegisterSweep<TwoSpinModel>("TwoSpinSweep/Eigen", twoSpin, kTwoSpinFullFmax,
                              [](System17& s) { return EigenSolve16(s); });
  RegisterSweep<TwoSpinModel>("TwoSpinSweep/Lapack", twoSpin, kTwoSpinFullFmax, [](System17& s) {
    // LAPACK takes the raw cells with the order and row stride and transposes nothing; see
    // LapackSolve.
    return LapackSolve(s.Coefficients.cells, 17, engine::BorderedMatrix<17>::Stride);
  });

  // Ours goes through the model's point solver, as the run does: it keeps
  // the first steps of the run and starts each point from the remainder.
  benchmark::RegisterBenchmark("ThreeSpinSweep/Ours", [&threeSpin](benchmark::State& state) {
    // The sweep is built once; only the solver is rebuilt per iteration.
    BuiltSweep<ThreeSpinModel> built(threeSpin, kThreeSpinFullFmax);
    for (auto _ : state) {
      // Reset at the start of every iteration, so each timed sweep pays for PrepareSolver once, as
      // a run does.
      std::unique_ptr<ThreeSpinModel::PointSolver> solver;
      benchmark::DoNotOptimize(Sweep(built, [&](System65& s) {
        // Created at the first point of the sweep; every later point reuses it.
        if (!solver) solver = std::make_unique<ThreeSpinModel::PointSolver>(built.Model().PrepareSolver(s));
        return solver->Solve(s);
      }));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(built.points.size()));
  })->Unit(benchmark::kMillisecond);
  // The literal elimination is the bit-for-bit reference for the fast solver, so its time is the
  // baseline the others improve on.
  RegisterSweep<ThreeSpinModel>("ThreeSpinSweep/Literal", threeSpin, kThreeSpinFullFmax,
                                [](System65& s) { return reference::LiteralSolvePoint(s); });
  RegisterSweep<ThreeSpinModel>("ThreeSpinSweep/Eigen", threeSpin, kThreeSpinFullFmax,
                                [](System65& s) { return EigenSolve64(s); });
  RegisterSweep<ThreeSpinModel>("ThreeSpinSweep/Lapack", threeSpin, kThreeSpinFullFmax, [](System65& s) {
    return LapackSolve(s.Coefficients.cells, 65, engine::BorderedMatrix<65>::Stride);
  });

  // Single solves of each program's first point, in the time unit of the library's default.
  RegisterSolvePoint<TwoSpinModel>("TwoSpinSolvePoint", twoSpin);
  RegisterSolvePoint<ThreeSpinModel>("ThreeSpinSolvePoint", threeSpin);
  RegisterRun("TwoSpinRun/Default", twoSpin, nullptr);
  RegisterRun("ThreeSpinRun/Default", threeSpin, nullptr);
  // Full differs from Default only by the FMAX that the full sweeps above use.
  RegisterRun("ThreeSpinRun/Full", threeSpin, kThreeSpinFullFmax);
  return 0;
}

// Forces Register to run during static initialization.
const int registered = Register();

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
