// One full sweep of a program's default system, solved by any solver: the
// per-point cells are written as the run driver writes them, then the solver
// gives the corner. Shared by our solver and the peers.
#pragma once

#include <memory>
#include <string>

#include "engine/program.h"
#include "tests/test_support.h"

namespace bench {

class NoMessages : public engine::MessageSink {
 public:
  void ShowMessage(const std::string&) override {}
};

inline constexpr int kFullSweepPoints = engine::MaxPointCount + 1;

// A program whose system is built for its default parameters, with the sweep
// widened to the full 25001 points at the default step.
template <class Model>
std::unique_ptr<engine::Program<Model>> BuiltProgram(const char* fmax) {
  auto program = std::make_unique<engine::Program<Model>>();
  auto inputs = testing_support::FakeInputs::Defaults<Model>();
  inputs.template Set<Model>("FMAX", fmax);
  NoMessages messages;
  program->CalculateClick(inputs, messages);
  return program;
}

// The defaults of each program with FMAX moved so that the count is 25000.
inline constexpr const char* kTwoSpinFullFmax = "239.99";   // -10 .. 239.99 by 0.01
inline constexpr const char* kThreeSpinFullFmax = "1849.95";  // 600 .. 1849.95 by 0.05

template <class Model, class Solver>
double Sweep(engine::Program<Model>& program, Solver&& solve) {
  auto& model = program.model;
  double sum = 0;
  model.StartSweep();
  for (int j = 1; j <= kFullSweepPoints; ++j) {
    model.SetPointCells(program.System.Coefficients, model.Point(j));
    sum += solve(program.System);
  }
  return sum;
}

// The peers, each in its own translation unit with its own flags: they solve
// M x = b for the leading block and return w . x.
double EigenSolve16(const engine::LiouvilleSystem<17>& system);
double EigenSolve64(const engine::LiouvilleSystem<65>& system);
double LapackSolve(const double* coefficients, int order, int stride);

}  // namespace bench
