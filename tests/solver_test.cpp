#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/literal_elimination.h"
#include "engine/errors.h"
#include "engine/liouville.h"

namespace {

// Solves M x = b in long double with full back substitution and returns w.x:
// an independent check of what the corner of the bordered elimination means.
template <int N>
long double WeightedSolution(const engine::LiouvilleSystem<N>& s) {
  constexpr int n = N - 1;
  std::vector<std::vector<long double>> a(n, std::vector<long double>(n + 1));
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) a[r][c] = s.Coefficients(r + 1, c + 1);
    a[r][n] = s.Coefficients(r + 1, N);
  }
  for (int i = 0; i < n; ++i) {
    int best = i;
    for (int k = i + 1; k < n; ++k) {
      if (std::fabs(a[k][i]) > std::fabs(a[best][i])) best = k;
    }
    std::swap(a[i], a[best]);
    for (int r = i + 1; r < n; ++r) {
      const long double m = a[r][i] / a[i][i];
      for (int c = i; c <= n; ++c) a[r][c] -= m * a[i][c];
    }
  }
  std::vector<long double> x(n);
  for (int i = n - 1; i >= 0; --i) {
    long double sum = a[i][n];
    for (int c = i + 1; c < n; ++c) sum -= a[i][c] * x[c];
    x[i] = sum / a[i][i];
  }
  long double result = 0;
  for (int k = 0; k < n; ++k) result += -static_cast<long double>(s.Coefficients(N, k + 1)) * x[k];
  return result;
}

template <int N>
void FillRandom(engine::LiouvilleSystem<N>& s, std::mt19937_64& rng, double density) {
  std::uniform_real_distribution<double> value(-10, 10);
  std::bernoulli_distribution present(density);
  s.Clear();
  for (int r = 1; r < N; ++r) {
    for (int c = 1; c <= N; ++c) {
      if (r == c) s.Coefficients(r, c) = 50 + value(rng);  // keeps the system well conditioned
      else if (present(rng)) s.Coefficients(r, c) = value(rng);
    }
  }
  for (int c = 1; c < N; ++c) s.Coefficients(N, c) = -value(rng);
}

template <int N>
void ExpectMatchesReferences(int systems, double density) {
  std::mt19937_64 rng(N * 7919 + systems);
  auto fast = std::make_unique<engine::LiouvilleSystem<N>>();
  auto literal = std::make_unique<engine::LiouvilleSystem<N>>();
  for (int k = 0; k < systems; ++k) {
    FillRandom(*fast, rng, density);
    *literal = *fast;
    const double x = engine::SolvePoint(*fast);
    const double reference = reference::LiteralSolvePoint(*literal);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(reference)) << "system " << k;
    const long double exact = WeightedSolution(*fast);
    EXPECT_NEAR(x, static_cast<double>(exact), 1e-11 * (1 + std::fabs(static_cast<double>(exact))));
  }
}

TEST(SolvePoint, GivesTheWeightedSolutionBitForBitAsTheLiteralElimination) {
  ExpectMatchesReferences<17>(200, 0.5);
  ExpectMatchesReferences<65>(50, 0.3);
  ExpectMatchesReferences<65>(20, 1.0);
}

// A 4-unknown system (order 5) whose column 1 holds equal magnitudes in rows
// 2 and 3: the later row becomes the first pivot row, and the exchange moves
// only columns 1..n.
TEST(SolvePoint, PivotTiesGoToTheLaterRowAndTheLastEquationIsNeverACandidate) {
  engine::LiouvilleSystem<5> s;
  const double rows[5][5] = {
      {1, 2, 0, 1, 1},
      {3, 1, 1, 0, 2},
      {-3, 0, 2, 1, 3},
      {100, 1, 1, 4, 4},  // largest in column 1, but it is the last equation
      {-1, -1, -1, -1, 0},
  };
  for (int r = 1; r <= 5; ++r) {
    for (int c = 1; c <= 5; ++c) s.Coefficients(r, c) = rows[r - 1][c - 1];
  }
  const double x = engine::SolvePoint(s);
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(s.Work(1, c), rows[2][c - 1]) << c;
  EXPECT_NEAR(x, static_cast<double>(WeightedSolution(s)), 1e-12);
}

TEST(SolvePoint, ObservesNothingWithZeroWeightsAndOneUnknownWithAUnitWeight) {
  std::mt19937_64 rng(42);
  engine::LiouvilleSystem<17> s;
  FillRandom(s, rng, 0.6);
  for (int c = 1; c < 17; ++c) s.Coefficients(17, c) = 0;
  EXPECT_EQ(engine::SolvePoint(s), 0.0);

  // The unit weight on unknown k picks x_k.
  for (int k : {1, 9, 16}) {
    for (int c = 1; c < 17; ++c) s.Coefficients(17, c) = c == k ? -1.0 : 0.0;
    const double xk = engine::SolvePoint(s);
    EXPECT_NEAR(xk, static_cast<double>(WeightedSolution(s)), 1e-13) << k;
  }
}

TEST(SolvePoint, AZeroPivotIsADivisionByZero) {
  engine::LiouvilleSystem<5> s;
  // Unknown 2 appears in no equation, so column 2 has no pivot.
  const double rows[5][5] = {{1, 0, 1, 0, 1}, {0, 0, 1, 1, 1}, {1, 0, 0, 1, 1}, {1, 0, 1, 1, 1}, {-1, -1, 0, 0, 0}};
  for (int r = 1; r <= 5; ++r) {
    for (int c = 1; c <= 5; ++c) s.Coefficients(r, c) = rows[r - 1][c - 1];
  }
  try {
    engine::SolvePoint(s);
    FAIL() << "no error";
  } catch (const engine::ArithmeticError& error) {
    EXPECT_STREQ(error.what(), "Floating point division by zero");
  }
}

}  // namespace
