// The sweep of a bordered system (the two- and three-spin models), as
// engine/bordered.h runs it:
//
//   PrepareRun   the model copies the run values and derives its quantities;
//   SweepSystem  per point: the per-point cells and one solve, on all cores.
#pragma once

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/errors.h"
#include "engine/liouville.h"
#include "engine/number_text.h"
#include "engine/sweep.h"

namespace engine {

// The frequency of one sweep point: f in Hz and Omega in rad/s, with the
// model's own sign convention.
struct SweepPoint {
  double f;
  double Omega;
};

template <class Model>
void PrepareRun(Model& model, const typename Model::Parameters& values) {
  ClearArithmeticFlags(&model);
  model.Prepare(values);
  CheckArithmetic(&model);
}

namespace detail {

struct PointResult {
  double frequency;
  double intensity;
};

// The end of one point: its solve and the checks that no fault slipped into
// the result. The point's cells are on `system`, the flags cleared before.
template <class Model, class Solver>
PointResult Finish(const Model& model, LiouvilleSystem<Model::Order>& system, Solver& solver, const SweepPoint& point) {
  PointResult result{};
  result.intensity = solver.Solve(system);
  result.frequency = model.TableFrequency(point);
  CheckArithmetic(&result);
  if (!std::isfinite(result.intensity) || !std::isfinite(result.frequency)) throw ArithmeticError(kInvalidOperation);
  return result;
}

}  // namespace detail

// Sweeps `points` on `system` (built, without per-point cells): the table
// frequency and the intensity of point k go to frequency[k], intensity[k].
// The first point is solved on the calling thread, on `system` itself, after
// atFirstPoint(system) has seen it with that point's cells (the run log); the
// solver's once-per-run steps are part of that point. The other points run
// on all cores, each chunk on copies of the system and of the prepared solver.
template <class Model, class AtFirstPoint>
SweepOutcome SweepSystem(const Model& model, LiouvilleSystem<Model::Order>& system, std::span<const SweepPoint> points,
                         double* frequency, double* intensity, const SweepOptions& options,
                         AtFirstPoint&& atFirstPoint) {
  using System = LiouvilleSystem<Model::Order>;
  using Solver = typename Model::PointSolver;
  SweepOutcome outcome;
  if (points.empty()) return outcome;

  std::unique_ptr<Solver> solver;
  try {
    ClearArithmeticFlags(&system);
    model.SetPointCells(system.Coefficients, points[0]);
    atFirstPoint(system);
    solver = std::make_unique<Solver>(model.PrepareSolver(system));
    const auto first = detail::Finish(model, system, *solver, points[0]);
    frequency[0] = first.frequency;
    intensity[0] = first.intensity;
  } catch (...) {
    outcome.fault = std::current_exception();
    return outcome;
  }

  struct Workspace {
    std::unique_ptr<System> system;
    Solver solver;
  };
  const auto rest = points.subspan(1);
  outcome = ParallelSweep(
      static_cast<std::int32_t>(rest.size()), options,
      [&] { return Workspace{std::make_unique<System>(system), *solver}; },
      [&](Workspace& workspace, std::int32_t k) {
        ClearArithmeticFlags(workspace.system.get());
        model.SetPointCells(workspace.system->Coefficients, rest[k]);
        const auto result = detail::Finish(model, *workspace.system, workspace.solver, rest[k]);
        frequency[k + 1] = result.frequency;
        intensity[k + 1] = result.intensity;
      });
  outcome.completed += 1;
  return outcome;
}

}  // namespace engine
