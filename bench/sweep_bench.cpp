// Our solver against the peers, one full 25001-point sweep of each program's
// default system per iteration, plus single solves and whole Calculate runs:
//   ./build/bench/bench_sweeps --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "bench/literal_elimination.h"
#include "bench/sweep_common.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace bench {
namespace {

template <class Model, class Solver>
void RegisterSweep(const char* name, const char* fmax, Solver solve) {
  benchmark::RegisterBenchmark(name, [fmax, solve](benchmark::State& state) {
    auto program = BuiltProgram<Model>(fmax);
    for (auto _ : state) benchmark::DoNotOptimize(Sweep(*program, solve));
    state.SetItemsProcessed(state.iterations() * kFullSweepPoints);
  })->Unit(benchmark::kMillisecond);
}

template <class Model>
void RegisterSolvePoint(const char* name) {
  benchmark::RegisterBenchmark(name, [](benchmark::State& state) {
    auto program = BuiltProgram<Model>("1.0e9");  // refused: only the built system is kept
    auto& model = program->model;
    model.StartSweep();
    model.SetPointCells(program->System.Coefficients, model.Point(1));
    model.Solve(program->System);  // a first solve prepares what a run prepares once
    for (auto _ : state) benchmark::DoNotOptimize(model.Solve(program->System));
  });
}

template <class Model>
void RegisterRun(const char* name, const char* fmax) {
  benchmark::RegisterBenchmark(name, [fmax](benchmark::State& state) {
    auto program = std::make_unique<engine::Program<Model>>();
    auto inputs = testing_support::FakeInputs::Defaults<Model>();
    if (fmax != nullptr) inputs.template Set<Model>("FMAX", fmax);
    NoMessages messages;
    for (auto _ : state) program->CalculateClick(inputs, messages);
    state.SetItemsProcessed(state.iterations() * (program->Spectrum.PointCount + 1));
  })->Unit(benchmark::kMillisecond);
}

int Register() {
  using duolex::TwoSpinModel;
  using trilex::ThreeSpinModel;
  using System17 = engine::LiouvilleSystem<17>;
  using System65 = engine::LiouvilleSystem<65>;

  RegisterSweep<TwoSpinModel>("TwoSpinSweep/Ours", kTwoSpinFullFmax,
                              [](System17& s) { return engine::SolvePoint(s); });
  RegisterSweep<TwoSpinModel>("TwoSpinSweep/Literal", kTwoSpinFullFmax,
                              [](System17& s) { return reference::LiteralSolvePoint(s); });
  RegisterSweep<TwoSpinModel>("TwoSpinSweep/Eigen", kTwoSpinFullFmax,
                              [](System17& s) { return EigenSolve16(s); });
  RegisterSweep<TwoSpinModel>("TwoSpinSweep/Lapack", kTwoSpinFullFmax, [](System17& s) {
    return LapackSolve(s.Coefficients.cells, 17, engine::BorderedMatrix<17>::Stride);
  });

  // Ours goes through the model, as the run does: it keeps the first steps
  // of the run and starts each point from the remainder.
  benchmark::RegisterBenchmark("ThreeSpinSweep/Ours", [](benchmark::State& state) {
    auto program = BuiltProgram<ThreeSpinModel>(kThreeSpinFullFmax);
    auto& model = program->model;
    for (auto _ : state) {
      benchmark::DoNotOptimize(Sweep(*program, [&model](System65& s) { return model.Solve(s); }));
    }
    state.SetItemsProcessed(state.iterations() * kFullSweepPoints);
  })->Unit(benchmark::kMillisecond);
  RegisterSweep<ThreeSpinModel>("ThreeSpinSweep/Literal", kThreeSpinFullFmax,
                                [](System65& s) { return reference::LiteralSolvePoint(s); });
  RegisterSweep<ThreeSpinModel>("ThreeSpinSweep/Eigen", kThreeSpinFullFmax,
                                [](System65& s) { return EigenSolve64(s); });
  RegisterSweep<ThreeSpinModel>("ThreeSpinSweep/Lapack", kThreeSpinFullFmax, [](System65& s) {
    return LapackSolve(s.Coefficients.cells, 65, engine::BorderedMatrix<65>::Stride);
  });

  RegisterSolvePoint<TwoSpinModel>("TwoSpinSolvePoint");
  RegisterSolvePoint<ThreeSpinModel>("ThreeSpinSolvePoint");
  RegisterRun<TwoSpinModel>("TwoSpinRun/Default", nullptr);
  RegisterRun<ThreeSpinModel>("ThreeSpinRun/Default", nullptr);
  RegisterRun<ThreeSpinModel>("ThreeSpinRun/Full", kThreeSpinFullFmax);
  return 0;
}

const int registered = Register();

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
