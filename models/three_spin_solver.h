// The three-spin sweep solver.
//
// Unknowns 1-20 (populations and zero-quantum elements) carry no per-point
// cell, so while the pivots of the first 20 elimination steps come from rows
// 1-20, those steps (pivot choices, quotients, multipliers) are the same at
// every point of a run: the per-point diagonal cells of rows 21-64 only
// receive the same products subtracted in the same order. The solver does
// those steps once per run, records the products, and per point starts from
// the remainder (rows and columns 21-65, a bordered system of order 45) with
// its diagonal rebuilt from the point's cells. The results are bit for bit
// those of the full elimination. When the structure does not hold for a run
// (a pivot from row 21 on, or a zero pivot), every point is solved in full.
#pragma once

#include "engine/liouville.h"

namespace trilex {

class ThreeSpinSweepSolver {
 public:
  static constexpr int kOrder = 65;
  static constexpr int kFixed = 20;                  // steps without per-point cells
  static constexpr int kRemainder = kOrder - kFixed;  // order of the remainder

  // A new run: the next Solve prepares again.
  void Reset() { state_ = State::Unprepared; }
  // Does the once-per-run steps now; overwrites system.Work.
  void PrepareFor(engine::LiouvilleSystem<kOrder>& system) { state_ = Prepare(system) ? State::Remainder : State::Full; }
  bool UsesRemainder() const { return state_ == State::Remainder; }

  // The corner of the system with this point's cells; overwrites system.Work.
  double Solve(engine::LiouvilleSystem<kOrder>& system);

 private:
  enum class State { Unprepared, Remainder, Full };
  bool Prepare(engine::LiouvilleSystem<kOrder>& system);

  State state_ = State::Unprepared;
  engine::BorderedMatrix<kRemainder> base_;  // the remainder after the first steps
  engine::BorderedMatrix<kRemainder> work_;
  // products_[k][s]: what step s subtracts from the diagonal of row kFixed + 1 + k.
  double products_[kRemainder - 1][kFixed];
};

}  // namespace trilex
