// The bordered linear system of one program and its solver.
//
// Rows and columns 1..Order-1 are the steady-state equations and unknowns of
// the density matrix, column Order holds the right-hand side, row Order the
// negated observation weights, and the corner stays 0. One forward
// elimination leaves the observed signal, the weighted sum of the solution,
// in the corner: no back substitution and no solution vector.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/arithmetic.h"
#include "engine/errors.h"

namespace engine {

// Order x Order doubles, 1-based, row by row. Rows are padded to a multiple of
// 8 doubles and 64-byte aligned so that row updates run over whole vector blocks.
template <int N>
struct BorderedMatrix {
  static constexpr int Order = N;
  static constexpr int Stride = (N + 7) / 8 * 8;

  alignas(64) double cells[N * Stride];

  double& operator()(int row, int column) { return cells[(row - 1) * Stride + (column - 1)]; }
  double operator()(int row, int column) const { return cells[(row - 1) * Stride + (column - 1)]; }
  void Clear() { std::memset(cells, 0, sizeof cells); }
};

template <int N>
struct LiouvilleSystem {
  static constexpr int Capacity = N;
  int Order = N;
  BorderedMatrix<N> Coefficients;
  BorderedMatrix<N> Work;

  LiouvilleSystem() { Clear(); }
  void Clear() {
    Coefficients.Clear();
    Work.Clear();
  }
};

// One forward elimination of the bordered system, returning the corner.
//
// Pivot i = 1..n-1: the pivot row is the last row among i..n-2 with the
// largest |Work[k][i]| (ties go to the later row); rows n-1 and n are never
// candidates, and no choice is made for i = n-1. An exchange swaps columns
// i..n only. Then every row r below subtracts Work[r][i] * (Work[i][c] / pivot)
// from Work[r][c], with the quotient formed once per column as
// Work[i][c] * (1 / pivot). The updates are done row by row over contiguous
// columns; each element sees exactly the same operations as in the
// column-by-column formulation. A pivot that is exactly zero is a division by
// zero.
template <int N>
double SolvePoint(LiouvilleSystem<N>& system) {
  constexpr int S = BorderedMatrix<N>::Stride;
  std::memcpy(system.Work.cells, system.Coefficients.cells, sizeof system.Work.cells);
  double* w = system.Work.cells;
  alignas(64) double t[S];

  for (int i = 0; i < N - 1; ++i) {  // 0-based pivot row
    if (i < N - 2) {
      int best = i;
      for (int k = i + 1; k <= N - 3; ++k) {
        if (std::fabs(w[k * S + i]) >= std::fabs(w[best * S + i])) best = k;
      }
      if (best != i) {
        for (int j = i; j < N; ++j) std::swap(w[i * S + j], w[best * S + j]);
      }
    }
    const double pivot = w[i * S + i];
    if (pivot == 0.0) throw ArithmeticError(kDivisionByZero);
    const double p = 1.0 / pivot;
    const double* pivotRow = w + i * S;
    for (int c = i + 1; c < N; ++c) t[c] = pivotRow[c] * p;
    for (int r = i + 1; r < N; ++r) {
      double* row = w + r * S;
      const double m = row[i];
      for (int c = i + 1; c < N; ++c) row[c] -= m * t[c];
    }
  }
  return w[(N - 1) * S + (N - 1)];
}

}  // namespace engine
