#include "models/three_spin_solver.h"

#include <cmath>
#include <utility>

namespace trilex {

bool ThreeSpinSweepSolver::Prepare(engine::LiouvilleSystem<kOrder>& system) {
  // The first kFixed steps, element by element as the full elimination does
  // them, on a copy of the system.
  constexpr int n = kOrder;
  auto& W = system.Work;
  W = system.Coefficients;
  double t[n + 1];
  for (int i = 1; i <= kFixed; ++i) {
    int best = i;
    for (int k = i + 1; k <= n - 2; ++k) {
      if (std::fabs(W(k, i)) >= std::fabs(W(best, i))) best = k;
    }
    if (best > kFixed) return false;  // a row with per-point cells would become a pivot row
    if (best != i) {
      for (int j = i; j <= n; ++j) std::swap(W(i, j), W(best, j));
    }
    if (W(i, i) == 0.0) return false;  // the full elimination reports it at the point
    const double p = 1.0 / W(i, i);
    for (int c = i + 1; c <= n; ++c) t[c] = W(i, c) * p;
    for (int r = i + 1; r <= n; ++r) {
      const double m = W(r, i);
      if (r > kFixed && r < n) products_[r - kFixed - 1][i - 1] = m * t[r];
      for (int c = i + 1; c <= n; ++c) W(r, c) = W(r, c) - m * t[c];
    }
  }
  for (int r = 1; r <= kRemainder; ++r) {
    for (int c = 1; c <= kRemainder; ++c) base_(r, c) = W(r + kFixed, c + kFixed);
  }
  return true;
}

double ThreeSpinSweepSolver::Solve(engine::LiouvilleSystem<kOrder>& system) {
  if (state_ == State::Unprepared) state_ = Prepare(system) ? State::Remainder : State::Full;
  if (state_ == State::Full) return engine::SolvePoint(system);

  // The point's diagonal cells, less the products of the first steps in step order.
  for (int k = 1; k < kRemainder; ++k) {
    double d = system.Coefficients(k + kFixed, k + kFixed);
    for (int s = 0; s < kFixed; ++s) d = d - products_[k - 1][s];
    base_(k, k) = d;
  }
  return engine::EliminateBordered<kRemainder>(base_.cells, work_.cells);
}

}  // namespace trilex
