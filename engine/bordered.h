// A model whose system is one bordered matrix of fixed order, solved by
// forward elimination at every point (the two- and three-spin systems): the
// run's steps written once for both, as a Solution of engine/model.h.
//
// The physics class P supplies:
//   P::Order, P::Parameters                  the matrix order and the run values
//   Prepare(p), WriteParameterLines(log, p)  derived values; their log lines
//   Build(matrix), WriteDefaultObservation(matrix)
//   PointAt(f), TableFrequency(point)        a frequency as the sweep places it
//   SetPointCells(matrix, point)             the cells that change with f
//   PointSolver, PrepareSolver(system)       what a point's solve needs besides
//                                            its system, made once per run
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/dump.h"
#include "engine/liouville.h"
#include "engine/model.h"
#include "engine/number_text.h"
#include "engine/simulation.h"

namespace engine {

// A density-matrix element a bordered model can observe: the unknown of
// its column with this weight.
struct ObservedElement {
  std::string_view name;  // "P12Im", "P11"
  int column;
  double weight;
  bool population;
};

template <class P>
class BorderedSolution final : public Solution {
 public:
  using Matrix = BorderedMatrix<P::Order>;

  BorderedSolution(const typename P::Parameters& values, std::span<const ObservedElement> elements,
                   const Observation& observation, TextFile* log)
      : run_(std::make_unique<State>()), log_(log) {
    PrepareRun(run_->model, values);
    if (log_ != nullptr) run_->model.WriteParameterLines(*log_, values);
    LiouvilleSystem<P::Order>& system = run_->system;
    system.Order = P::Order;
    system.Clear();
    ClearArithmeticFlags(&system);
    run_->model.Build(system.Coefficients);
    if (observation.kind == Observation::Kind::Elements) {
      bool all = true;
      for (const ObservedElement& element : elements) {
        const bool ticked = std::find(observation.elements.begin(), observation.elements.end(), element.name) !=
                            observation.elements.end();
        system.Coefficients(P::Order, element.column) = ticked ? -element.weight : 0.0;
        if (element.population && !ticked) all = false;
      }
      allPopulations_ = all;
    } else {
      run_->model.WriteDefaultObservation(system.Coefficients);
    }
    CheckArithmetic(&system);
    system.Coefficients.PositiveZeros();
  }

  // The once-per-run steps of the point solver are part of the first point.
  void PrepareSolver(std::span<const double>, const SolveOptions&) override {}

  SweepOutcome Evaluate(std::span<const double> frequencies, double* tableFrequency, double* intensity,
                        int threads) override {
    std::vector<SweepPoint> points(frequencies.size());
    for (std::size_t k = 0; k < frequencies.size(); ++k) points[k] = run_->model.PointAt(frequencies[k]);
    return SweepSystem(run_->model, run_->system, std::span<const SweepPoint>(points), tableFrequency, intensity,
                       SweepOptions{threads}, [&](LiouvilleSystem<P::Order>& system) {
                         if (log_ == nullptr) return;
                         CheckArithmetic(&system);  // no infinity is ever logged
                         WriteMatrixLines(*log_, system);
                         log_ = nullptr;  // once, at the run's first point
                       });
  }

  std::optional<bool> AllPopulationsObserved() const override { return allPopulations_; }
  std::int64_t Unknowns() const override { return P::Order - 1; }
  const P& Physics() const { return run_->model; }
  // The system as built, with the per-point cells of the point last solved
  // on it: what a check that solves a point by other means starts from.
  const LiouvilleSystem<P::Order>& System() const { return run_->system; }

 private:
  static void WriteMatrixLines(TextFile& log, const LiouvilleSystem<P::Order>& system) {
    for (int r = 1; r <= P::Order; ++r) {
      for (int c = 1; c <= P::Order; ++c) {
        log.WriteLine("C[" + std::to_string(r) + "," + std::to_string(c) +
                      "] = " + GeneralNumberText(system.Coefficients(r, c)));
      }
    }
  }

  // Large (the system), so it lives on the heap.
  struct State {
    P model;
    LiouvilleSystem<P::Order> system;
  };
  std::unique_ptr<State> run_;
  TextFile* log_;
  std::optional<bool> allPopulations_;
};

// A run's values of a bordered model: each key's double in the run values.
template <class Parameters>
struct BorderedKey {
  std::string_view key;
  double Parameters::*value;
};

template <class Parameters>
Parameters BorderedValues(const ParameterSet& set, std::span<const BorderedKey<Parameters>> keys) {
  Parameters p{};
  for (const auto& key : keys) p.*key.value = set[key.key];
  return p;
}

}  // namespace engine
