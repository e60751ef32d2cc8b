// The three-spin ABC system: eight levels, 64 real unknowns, full strong
// coupling and a relaxation tensor from random fields, dipolar modulation,
// scalar relaxation of the second kind and the spectrometer window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dump.h"
#include "engine/liouville.h"
#include "engine/model.h"
#include "engine/constants.h"
#include "engine/simulation.h"
#include "models/three_spin_basis.h"
#include "models/three_spin_relaxation.h"
#include "models/three_spin_solver.h"

namespace trilex {

class ThreeSpinModel {
 public:
  static constexpr int Order = 65;
  static constexpr bool kSpectrumLinesInLog = true;
  using Parameters = RunParameters;
  using Matrix = engine::BorderedMatrix<Order>;


  // Step 4 of a run: copy every field into the run values and derive QB, QC,
  // their squares and the field in tesla.
  void Prepare(const RunParameters& p);
  void WriteParameterLines(engine::TextFile& log, const RunParameters& p) const;
  // The frequency-independent cells and the right-hand side.
  void Build(Matrix& c);
  void WriteDefaultObservation(Matrix& c) const;

  double FMIN() const { return run_.p.FMIN; }
  double FMAX() const { return run_.p.FMAX; }
  double FINC() const { return run_.p.FINC; }
  const RunValues& Run() const { return run_; }

  // Point j lies at (FMIN - FINC) + j * FINC: one multiplication, no running sum.
  void StartSweep() { solver_.Reset(); }
  engine::SweepPoint Point(std::int32_t j) const { return PointAt((run_.p.FMIN - run_.p.FINC) + j * run_.p.FINC); }
  // Any frequency, in Hz, as the sweep places its points.
  static engine::SweepPoint PointAt(double f) { return {f, -(2 * engine::Pi) * f}; }
  double TableFrequency(const engine::SweepPoint& point) const { return -point.Omega / (2 * engine::Pi); }
  // The 44 diagonal cells of the coherences of order q >= 1: 2 Pi (nu - q f).
  void SetPointCells(Matrix& c, const engine::SweepPoint& point) const;
  double Solve(engine::LiouvilleSystem<Order>& system) { return solver_.Solve(system); }
  // The solver of a sweep with its once-per-run steps done on `system`
  // (which may hold any point's cells: the steps never read them); every
  // thread of a sweep solves with a copy of its own.
  using PointSolver = ThreeSpinSweepSolver;
  PointSolver PrepareSolver(engine::LiouvilleSystem<Order>& system) const {
    PointSolver solver;
    solver.PrepareFor(system);
    return solver;
  }
  const ThreeSpinSweepSolver& SweepSolver() const { return solver_; }

 private:
  RunValues run_{};
  std::array<double, kCoherenceCount> lineFrequency_{};  // nu of each coherence, Hz
  RelaxationTensor relaxation_;
  ThreeSpinSweepSolver solver_;
};

// The system as the engine runs it: its keys, elements and run.
const engine::Model& ThreeSpin();

}  // namespace trilex
