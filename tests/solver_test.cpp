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
#include "engine/run.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tests/test_support.h"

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
  ExpectMatchesReferences<9>(100, 0.4);
}

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The fast kernel and the literal elimination on the same system: the same
// bits, or the same error.
template <int N>
void ExpectSameOutcome(const engine::LiouvilleSystem<N>& system, const char* what) {
  auto fast = std::make_unique<engine::LiouvilleSystem<N>>(system);
  auto literal = std::make_unique<engine::LiouvilleSystem<N>>(system);
  std::string fastError, literalError;
  double x = 0, reference = 0;
  try {
    x = engine::SolvePoint(*fast);
  } catch (const engine::ArithmeticError& error) {
    fastError = error.what();
  }
  try {
    reference = reference::LiteralSolvePoint(*literal);
  } catch (const engine::ArithmeticError& error) {
    literalError = error.what();
  }
  EXPECT_EQ(fastError, literalError) << what;
  EXPECT_EQ(Bits(x), Bits(reference)) << what << ": " << x << " vs " << reference;
}

// Small integers: pivot ties everywhere, many zero multipliers, zero pivots
// now and then, and negative zeros in some systems.
template <int N>
void ExpectSameOutcomeOnTies(int systems) {
  std::mt19937_64 rng(N);
  std::uniform_int_distribution<int> small(-2, 2);
  std::bernoulli_distribution negativeZeros(0.3);
  auto s = std::make_unique<engine::LiouvilleSystem<N>>();
  for (int k = 0; k < systems; ++k) {
    const bool withNegativeZeros = negativeZeros(rng);
    for (int r = 1; r <= N; ++r) {
      for (int c = 1; c <= N; ++c) {
        double v = r == N && c == N ? 0.0 : small(rng);
        if (v == 0 && withNegativeZeros && small(rng) < 0) v = -0.0;
        s->Coefficients(r, c) = v;
      }
    }
    ExpectSameOutcome(*s, "ties");
  }
}

// The kernel is compiled once per instruction set: each one that this
// processor runs must give the same bits.
class EachInstructionSet : public ::testing::TestWithParam<engine::kernel::InstructionSet> {
 protected:
  void SetUp() override {
    if (engine::kernel::UseInstructionSet(GetParam()) != GetParam()) GTEST_SKIP() << "not supported here";
  }
  void TearDown() override { engine::kernel::UseInstructionSet(engine::kernel::SupportedInstructionSet()); }
};

std::string SetName(const ::testing::TestParamInfo<engine::kernel::InstructionSet>& info) {
  constexpr const char* kNames[] = {"Baseline", "Avx2", "Avx512"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kernel, EachInstructionSet,
                         ::testing::Values(engine::kernel::InstructionSet::Baseline,
                                           engine::kernel::InstructionSet::Avx2,
                                           engine::kernel::InstructionSet::Avx512),
                         SetName);

TEST_P(EachInstructionSet, MatchesTheLiteralEliminationOnPivotTiesZeroRowsAndNegativeZeros) {
  ExpectSameOutcomeOnTies<17>(2000);
  ExpectSameOutcomeOnTies<45>(300);
  ExpectSameOutcomeOnTies<65>(200);
  ExpectSameOutcomeOnTies<6>(2000);
}

TEST_P(EachInstructionSet, MatchesTheLiteralEliminationOnSparseSystems) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  auto s17 = std::make_unique<engine::LiouvilleSystem<17>>();
  auto s65 = std::make_unique<engine::LiouvilleSystem<65>>();
  for (double density : {0.05, 0.1, 0.2}) {
    std::bernoulli_distribution present(density);
    for (int k = 0; k < 200; ++k) {
      for (int r = 1; r <= 17; ++r) {
        for (int c = 1; c <= 17; ++c) s17->Coefficients(r, c) = present(rng) && r + c < 34 ? value(rng) : 0.0;
      }
      ExpectSameOutcome(*s17, "sparse 17");
    }
    for (int k = 0; k < 50; ++k) {
      for (int r = 1; r <= 65; ++r) {
        for (int c = 1; c <= 65; ++c) s65->Coefficients(r, c) = present(rng) && r + c < 130 ? value(rng) : 0.0;
      }
      ExpectSameOutcome(*s65, "sparse 65");
    }
  }
}

// Every point of the default sweeps of both programs, each solved as the
// sweep solves it (the three-spin one keeps the first steps of the run) and
// by the literal elimination, against the run's own points.
template <class Physics>
void ExpectSweepMatchesTheLiteralElimination(const engine::Model& model, bool remainder, const char* rff = nullptr) {
  testing_support::KeyTexts texts;
  if (rff != nullptr) texts.emplace_back("RFF", rff);
  const engine::ParameterSet values = testing_support::Values(model, texts);
  const engine::RunResult run = engine::Run(values);
  ASSERT_TRUE(run.Completed());
  const auto solution = testing_support::BuiltSolution<Physics>(values);
  const Physics& physics = solution->Physics();
  auto system = std::make_unique<engine::LiouvilleSystem<Physics::Order>>(solution->System());
  auto literal = std::make_unique<engine::LiouvilleSystem<Physics::Order>>();
  std::unique_ptr<typename Physics::PointSolver> solver;
  const std::vector<double> sweep = model.SweepFrequencies(values, run.pointCount);
  for (std::size_t k = 0; k < sweep.size(); ++k) {
    physics.SetPointCells(system->Coefficients, Physics::PointAt(sweep[k]));
    if (!solver) solver = std::make_unique<typename Physics::PointSolver>(physics.PrepareSolver(*system));
    *literal = *system;
    const double x = solver->Solve(*system);
    ASSERT_EQ(Bits(x), Bits(reference::LiteralSolvePoint(*literal))) << "point " << k;
    ASSERT_EQ(Bits(x), Bits(run.intensity[k])) << "point " << k;
  }
  if constexpr (requires { solver->UsesRemainder(); }) {
    EXPECT_EQ(solver->UsesRemainder(), remainder);
  }
}

TEST_P(EachInstructionSet, DefaultSweepsGiveTheBitsOfTheLiteralElimination) {
  ExpectSweepMatchesTheLiteralElimination<duolex::TwoSpinModel>(duolex::TwoSpin(), false);
  ExpectSweepMatchesTheLiteralElimination<trilex::ThreeSpinModel>(trilex::ThreeSpin(), true);
  // A strong field makes the single-quantum rows the pivots of the first
  // steps: every point is then solved in full.
  ExpectSweepMatchesTheLiteralElimination<trilex::ThreeSpinModel>(trilex::ThreeSpin(), false, "100000");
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
