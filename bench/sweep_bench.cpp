// Timings of the solver and of whole default sweeps:
//   ./build/bench/bench_sweeps --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/literal_elimination.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tests/test_support.h"

namespace {

using testing_support::FakeInputs;

class NoMessages : public engine::MessageSink {
 public:
  void ShowMessage(const std::string&) override {}
};

// A program after one default Calculate: its system holds the last point.
template <class Model>
std::unique_ptr<engine::Program<Model>> Calculated() {
  auto program = std::make_unique<engine::Program<Model>>();
  NoMessages messages;
  program->CalculateClick(FakeInputs::Defaults<Model>(), messages);
  return program;
}

void TwoSpinSolvePoint(benchmark::State& state) {
  auto program = Calculated<duolex::TwoSpinModel>();
  for (auto _ : state) benchmark::DoNotOptimize(engine::SolvePoint(program->System));
}
BENCHMARK(TwoSpinSolvePoint);

void TwoSpinDefaultRun(benchmark::State& state) {
  auto program = std::make_unique<duolex::Program>();
  const auto inputs = FakeInputs::Defaults<duolex::TwoSpinModel>();
  NoMessages messages;
  for (auto _ : state) program->CalculateClick(inputs, messages);
  state.SetItemsProcessed(state.iterations() * (program->Spectrum.PointCount + 1));
}
BENCHMARK(TwoSpinDefaultRun)->Unit(benchmark::kMillisecond);

void ThreeSpinSolvePoint(benchmark::State& state) {
  auto program = Calculated<trilex::ThreeSpinModel>();
  for (auto _ : state) benchmark::DoNotOptimize(engine::SolvePoint(program->System));
}
BENCHMARK(ThreeSpinSolvePoint);

// A whole Calculate on the defaults (801 points), or with FMAX raised to give
// the full 25001 points.
void ThreeSpinRun(benchmark::State& state) {
  auto program = std::make_unique<trilex::Program>();
  auto inputs = FakeInputs::Defaults<trilex::ThreeSpinModel>();
  if (state.range(0) == 25000) inputs.Set<trilex::ThreeSpinModel>("FMAX", "1850");
  NoMessages messages;
  for (auto _ : state) program->CalculateClick(inputs, messages);
  state.SetItemsProcessed(state.iterations() * (program->Spectrum.PointCount + 1));
}
BENCHMARK(ThreeSpinRun)->Arg(800)->Arg(25000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
