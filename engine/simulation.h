// The simulation: run values, an observation and a list of frequencies in,
// the spectrum out. The window's Calculate, cwnmr, fits and scans all go
// through these steps, so there is one sweep in the code.
//
//   PrepareRun   the model copies the run values and derives its quantities;
//   BuildSystem  the frequency-independent cells, the right-hand side and the
//                observation row;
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
#include "engine/observation.h"
#include "engine/parameters.h"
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

// Zeroes the system and builds it. Returns whether every population is
// observed (always false for the program's fixed observation).
template <class Model>
bool BuildSystem(Model& model, LiouvilleSystem<Model::Order>& system, const BoxObservation& observation) {
  system.Order = Model::Order;
  system.Clear();
  ClearArithmeticFlags(&system);
  model.Build(system.Coefficients);
  bool allPopulations = false;
  if (observation.densityMatrix) {
    allPopulations = WriteBoxObservation(system.Coefficients, Model::ObservationBoxes(), observation);
  } else {
    model.WriteDefaultObservation(system.Coefficients);
  }
  CheckArithmetic(&system);
  system.Coefficients.PositiveZeros();
  return allPopulations;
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

// The likeliest cause of an arithmetic fault of a run with these values,
// where one is known: a zero frequency increment, or what the model names.
template <class Model>
std::string FaultHint(const typename Model::Parameters& values) {
  std::vector<std::string_view> suspects;
  if (const auto* finc = FindByKey(Model::Fields(), "FINC"); finc != nullptr && values.*finc->value == 0) {
    suspects.push_back("FINC");
  }
  for (std::string_view key : Model::FaultSuspects(values)) suspects.push_back(key);
  std::string hint;
  for (std::string_view key : suspects) {
    const auto* field = FindByKey(Model::Fields(), key);
    if (field == nullptr) continue;
    hint += hint.empty() ? "Likely cause: " : ", ";
    hint += std::string(field->caption) + " = " + GeneralNumberText(values.*field->value);
  }
  return hint;
}

// The same fault with the likeliest cause as its second line.
template <class Model>
ArithmeticError WithFaultHint(const ArithmeticError& error, const typename Model::Parameters& values) {
  const std::string hint = FaultHint<Model>(values);
  return hint.empty() ? error : ArithmeticError(std::string(error.what()) + "\n" + hint);
}

// The spectrum of a program at any frequencies (Hz): the intensity of each.
// Raises the error of the first point that faults, or of the build.
template <class Model>
std::vector<double> Simulate(const typename Model::Parameters& values, const BoxObservation& observation,
                             std::span<const double> frequencies, const SweepOptions& options = {}) {
  struct Run {
    Model model;
    LiouvilleSystem<Model::Order> system;
  };
  auto run = std::make_unique<Run>();
  std::vector<SweepPoint> points(frequencies.size());
  std::vector<double> tableFrequency(frequencies.size()), intensity(frequencies.size());
  try {
    PrepareRun(run->model, values);
    BuildSystem(run->model, run->system, observation);
    for (std::size_t k = 0; k < frequencies.size(); ++k) points[k] = run->model.PointAt(frequencies[k]);
    const SweepOutcome outcome = SweepSystem(run->model, run->system, points, tableFrequency.data(),
                                             intensity.data(), options, [](auto&) {});
    if (outcome.fault) std::rethrow_exception(outcome.fault);
  } catch (const ArithmeticError& error) {
    throw WithFaultHint<Model>(error, values);
  }
  return intensity;
}

}  // namespace engine
