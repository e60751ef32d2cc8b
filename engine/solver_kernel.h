// The elimination kernel behind SolvePoint. See liouville.h for what it
// computes; this file is about doing it fast without changing a bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/arithmetic.h"
#include "engine/errors.h"

namespace engine {

template <int N>
double EliminateBordered(const double* source, double* work);

namespace kernel {

template <int N>
inline constexpr int StrideOf = (N + 7) / 8 * 8;

// W doubles: one register of the instruction set the clone is compiled for
// (8 for AVX-512, 4 for AVX2, 2 for SSE2). A block wider than the registers
// is not split into registers but taken apart through memory, many times
// slower. No contraction to fused multiply-add (-ffp-contract=off), so
// a - m * t is a product and a difference, each rounded: the width changes
// how many columns one instruction updates, never an operation or its order.
template <int W>
struct BlockOf {
  typedef double type __attribute__((vector_size(8 * W)));
};

inline constexpr std::uint64_t kNegativeZero = 0x8000000000000000u;

// Copies n doubles and tells whether any of them is a negative zero.
[[gnu::always_inline]] inline bool CopyFindingNegativeZero(const double* __restrict source,
                                                            double* __restrict work, int n) {
  std::uint64_t found = 0;
  for (int k = 0; k < n; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, source + k, sizeof bits);
    found |= bits == kNegativeZero;
    work[k] = source[k];
  }
  return found != 0;
}

// The pivot row of step i: the last row among i..N-3 (0-based) with the
// largest |w[k][i]|, ties to the later row.
template <int N>
[[gnu::always_inline]] inline int SearchPivot(const double* w, int i) {
  constexpr int S = StrideOf<N>;
  int best = i;
  double bestValue = std::fabs(w[i * S + i]);
  for (int k = i + 1; k <= N - 3; ++k) {
    const double value = std::fabs(w[k * S + i]);
    if (value >= bestValue) best = k, bestValue = value;
  }
  return best;
}

// Step i of the elimination, for the steps whose active columns i+1..N-1
// start in block FB (blocks of W columns). Returns the pivot row of step i+1, found while the rows
// are updated (the rows' entries in column i+1 are final once their own
// update is done), or i+1 where step i+1 makes no choice.
template <int N, int W, int FB>
[[gnu::always_inline]] inline int Step(double* __restrict w, int i, int best, bool skipZeroRows) {
  using Block = typename BlockOf<W>::type;
  constexpr int S = StrideOf<N>;
  constexpr int Blocks = S / W;
  double* const pivotRow = w + i * S;
  if (best != i) {
    double* const other = w + best * S;
    for (int j = i; j < N; ++j) std::swap(pivotRow[j], other[j]);
  }
  const double pivot = pivotRow[i];
  if (pivot == 0.0) throw ArithmeticError(kDivisionByZero);
  const double p = 1.0 / pivot;

  // Quotients of the active columns, zero before them in the first block and
  // in the padding (whose cells stay zero). Columns before i+1 are masked
  // before the product, so that no product is formed that the elimination
  // does not form.
  Block t[Blocks - FB];
  {
    Block lane;
    for (int k = 0; k < W; ++k) lane[k] = FB * W + k;
    const Block zero = {};
    const Block firstBlock = reinterpret_cast<const Block*>(pivotRow)[FB];
    t[0] = (lane > i ? firstBlock : zero) * p;
  }
  for (int b = FB + 1; b < Blocks; ++b) t[b - FB] = reinterpret_cast<const Block*>(pivotRow)[b] * p;

  auto update = [&](double* row) {
    const double m = row[i];
    if (skipZeroRows && m == 0.0) return;
    Block* const rb = reinterpret_cast<Block*>(row);
    for (int b = FB; b < Blocks; ++b) rb[b] -= m * t[b - FB];
  };
  int r = i + 1;
  int next = r;
  // Steps of block FB are i = W FB - 1 .. W FB + W - 2; the next one
  // chooses a pivot only while i + 1 < N - 2.
  if constexpr (W * FB < N - 2) {
    if (i + 1 < N - 2) {
      // Rows i+1..N-3 are the candidates of step i+1.
      update(w + r * S);
      double nextValue = std::fabs(w[r * S + i + 1]);
      for (++r; r <= N - 3; ++r) {
        double* const row = w + r * S;
        update(row);
        const double value = std::fabs(row[i + 1]);
        const bool later = value >= nextValue;
        next = later ? r : next;
        nextValue = later ? value : nextValue;
      }
    }
  }
  for (; r < N; ++r) update(w + r * S);
  return next;
}

// Steps i of block FB and on: block FB holds columns i+1 for i in
// W FB - 1 .. W FB + W - 2.
template <int N, int W, int FB>
[[gnu::always_inline]] inline void StepsFrom(double* __restrict w, int& i, int& best, bool skipZeroRows) {
  constexpr int Blocks = StrideOf<N> / W;
  if constexpr (FB < Blocks) {
    for (; i < N - 1 && (i + 1) / W == FB; ++i) best = Step<N, W, FB>(w, i, best, skipZeroRows);
    StepsFrom<N, W, FB + 1>(w, i, best, skipZeroRows);
  }
}

// Forward elimination of the bordered N x N system in `w` (rows of StrideOf<N>
// doubles, 64-byte aligned, zero padding). `skipZeroRows` may be true only
// when `w` holds no negative zero.
template <int N, int W>
[[gnu::always_inline]] inline double Eliminate(double* __restrict w, bool skipZeroRows) {
  constexpr int S = StrideOf<N>;
  int i = 0;
  int best = N > 2 ? SearchPivot<N>(w, 0) : 0;
  StepsFrom<N, W, 0>(w, i, best, skipZeroRows);
  return w[(N - 1) * S + (N - 1)];
}

template <int N, int W>
[[gnu::always_inline]] inline double CopyAndEliminate(const double* source, double* work) {
  const bool negativeZero = CopyFindingNegativeZero(source, work, N * StrideOf<N>);
  return Eliminate<N, W>(work, !negativeZero);
}

// The orders of the programs, compiled in solver.cpp once per instruction
// set; the widest one that the processor supports is used. One build thus
// runs on any x86-64.
enum class InstructionSet { Baseline, Avx2, Avx512 };
InstructionSet SupportedInstructionSet();
// Selects a narrower set than the processor supports (for tests); a wider
// one is clamped to what is supported. Returns the set now in use.
InstructionSet UseInstructionSet(InstructionSet set);

double Eliminate17(const double* source, double* work);
double Eliminate45(const double* source, double* work);
double Eliminate65(const double* source, double* work);

}  // namespace kernel

template <int N>
double EliminateBordered(const double* source, double* work) {
  if constexpr (N == 17) return kernel::Eliminate17(source, work);
  else if constexpr (N == 45) return kernel::Eliminate45(source, work);
  else if constexpr (N == 65) return kernel::Eliminate65(source, work);
  else return kernel::CopyAndEliminate<N, 2>(source, work);  // other orders: the baseline clone's width
}

}  // namespace engine
