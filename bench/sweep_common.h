// One full sweep of a program's default system, solved by any solver: the
// per-point cells are written as the run writes them, then the solver gives
// the corner. Shared by our solver and the peers.
#pragma once

#include <memory>
#include <vector>

#include "engine/bordered.h"
#include "engine/liouville.h"
#include "engine/model.h"
#include "engine/run.h"
#include "tests/test_support.h"

namespace bench {

// The defaults of each program with FMAX moved so that the count is 25000:
// the full 25001 points at the default step.
inline constexpr const char* kTwoSpinFullFmax = "239.99";   // -10 .. 239.99 by 0.01
inline constexpr const char* kThreeSpinFullFmax = "1849.95";  // 600 .. 1849.95 by 0.05

// A program's system built for its default values, with FMAX as given (the
// default when none), a working copy of it, and the points of its sweep.
template <class Physics>
struct BuiltSweep {
  BuiltSweep(const engine::Model& model, const char* fmax) {
    testing_support::KeyTexts texts;
    if (fmax != nullptr) texts.emplace_back("FMAX", fmax);
    const engine::ParameterSet values = testing_support::Values(model, texts);
    solution = testing_support::BuiltSolution<Physics>(values);
    system = std::make_unique<engine::LiouvilleSystem<Physics::Order>>(solution->System());
    for (double f : model.SweepFrequencies(values, engine::CountPoints(values))) points.push_back(Physics::PointAt(f));
  }
  const Physics& Model() const { return solution->Physics(); }

  std::unique_ptr<engine::BorderedSolution<Physics>> solution;
  std::unique_ptr<engine::LiouvilleSystem<Physics::Order>> system;
  std::vector<engine::SweepPoint> points;
};

// Every point of the sweep on the working system, in order, through `solve`.
template <class Physics, class Solver>
double Sweep(BuiltSweep<Physics>& built, Solver&& solve) {
  double sum = 0;
  for (const engine::SweepPoint& point : built.points) {
    built.Model().SetPointCells(built.system->Coefficients, point);
    sum += solve(*built.system);
  }
  return sum;
}

// The peers, each in its own translation unit with its own flags: they solve
// M x = b for the leading block and return w . x.
double EigenSolve16(const engine::LiouvilleSystem<17>& system);
double EigenSolve64(const engine::LiouvilleSystem<65>& system);
double LapackSolve(const double* coefficients, int order, int stride);

}  // namespace bench
