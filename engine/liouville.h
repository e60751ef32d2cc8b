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
#include "engine/solver_kernel.h"

namespace engine {

// Order x Order doubles, 1-based, row by row. Rows are padded to a multiple of
// 8 doubles and 64-byte aligned so that row updates run over whole vector blocks.
template <int N>
struct BorderedMatrix {
  static constexpr int Order = N;
  static constexpr int Stride = kernel::StrideOf<N>;

  alignas(64) double cells[N * Stride] = {};  // the padding stays zero: the solver runs over it

  double& operator()(int row, int column) { return cells[(row - 1) * Stride + (column - 1)]; }
  double operator()(int row, int column) const { return cells[(row - 1) * Stride + (column - 1)]; }
  void Clear() { std::memset(cells, 0, sizeof cells); }

  // Stores every zero cell as +0. The sign of a zero cell means nothing to the
  // system, and without negative zeros the solver can skip the rows whose
  // multiplier is zero without changing a bit of the result.
  void PositiveZeros() {
    for (double& cell : cells) {
      if (cell == 0) cell = 0.0;
    }
  }
};

// Copies `source` (N rows of Stride doubles) into `work` and eliminates it in
// place; returns the corner. Defined for every order in solver_kernel.h; the
// orders of the two programs (and of the three-spin remainder) are compiled
// once per instruction set and chosen at run time.
template <int N>
double EliminateBordered(const double* source, double* work);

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
// Work[i][c] * (1 / pivot). A pivot that is exactly zero is a division by zero.
//
// The kernel gives every element exactly the operations of that column-by-
// column formulation, in a faster order: row by row over whole aligned blocks
// of columns (the quotients outside the active columns are zero), and rows
// whose multiplier is exactly zero are skipped when no element is a negative
// zero (subtracting zero then changes no bit, and no negative zero can arise).
template <int N>
double SolvePoint(LiouvilleSystem<N>& system) {
  return EliminateBordered<N>(system.Coefficients.cells, system.Work.cells);
}

}  // namespace engine
