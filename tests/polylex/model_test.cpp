// The N-spin model against the three-spin model (basis, cells and spectra
// for N = 3) and the dipolar cross-correlation of pairs beyond three spins.
#include "models/polylex/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "engine/constants.h"
#include "engine/run.h"
#include "models/polylex/sweep.h"
#include "models/three_spin.h"
#include "tests/polylex/polylex_support.h"
#include "tests/test_support.h"

namespace {

using namespace polylex;

// A general three-spin system as the three-spin program's texts.
const testing_support::KeyTexts kGeneralThreeSpin = {
    {"VA", "604.5"}, {"VB", "611.0"},    {"VC", "622.3"},  {"JAB", "6.8"}, {"JAC", "-3.1"}, {"JBC", "9.5"},
    {"FA", "0.35"},  {"FB", "0.5"},      {"FC", "0.42"},   {"CAB", "0.3"}, {"CAC", "-0.2"}, {"CBC", "0.4"},
    {"QA", "0.12"},  {"RJQAB", "-0.75"}, {"RJQAC", "1.5"}, {"DA", "0.4"},  {"DB", "-0.3"},  {"DC", "0.6"},
    {"DAB", "0.2"},  {"DAC", "0.1"},     {"DBC", "0.25"},  {"RFF", "0.3"}, {"DV", "0.02"},  {"FMIN", "595"},
    {"FMAX", "640"}, {"FINC", "0.05"}};

// The three-spin program's values as N-spin parameters: V1..3 = VA..VC,
// J12, J13, J23 = JAB, JAC, JBC, and so on; Q = QA, QA RJQAB, QA RJQAC.
RunParameters FromThreeSpin(const engine::ParameterSet& v) {
  RunParameters p = polylex_support::Defaults();
  p.N = 3;
  p.FNORM = v["FNORM"];
  p.V[0] = v["VA"], p.V[1] = v["VB"], p.V[2] = v["VC"];
  p.J[PairIndex(1, 2)] = v["JAB"], p.J[PairIndex(1, 3)] = v["JAC"], p.J[PairIndex(2, 3)] = v["JBC"];
  p.F[0] = v["FA"], p.F[1] = v["FB"], p.F[2] = v["FC"];
  p.C[PairIndex(1, 2)] = v["CAB"], p.C[PairIndex(1, 3)] = v["CAC"], p.C[PairIndex(2, 3)] = v["CBC"];
  p.Q[0] = v["QA"], p.Q[1] = v["QA"] * v["RJQAB"], p.Q[2] = v["QA"] * v["RJQAC"];
  p.DN[0] = v["DA"], p.DN[1] = v["DB"], p.DN[2] = v["DC"];
  p.DP[PairIndex(1, 2)] = v["DAB"], p.DP[PairIndex(1, 3)] = v["DAC"], p.DP[PairIndex(2, 3)] = v["DBC"];
  p.RFF = v["RFF"], p.DV = v["DV"];
  p.FMIN = v["FMIN"], p.FMAX = v["FMAX"], p.FINC = v["FINC"];
  return p;
}

TEST(PolylexModel, ThreeSpinsHaveTheThreeSpinLevelsAndUnknowns) {
  const Basis basis(3);
  for (int level = 1; level <= 8; ++level) {
    for (int spin = 1; spin <= 3; ++spin) EXPECT_EQ(basis.TwiceM(level, spin), trilex::TwiceM(level, spin - 1));
  }
  // Unknown k is the same element in both, by the same name.
  const std::vector<std::string> names = trilex::ThreeSpin().Elements(engine::ParameterSet(trilex::ThreeSpin()));
  ASSERT_EQ(names.size(), 64u);
  for (int k = 1; k <= 64; ++k) {
    const auto expected = trilex::DescribeUnknown(k);
    const auto& unknown = basis.Describe(k);
    EXPECT_EQ(unknown.a, expected.a) << k;
    EXPECT_EQ(unknown.b, expected.b) << k;
    EXPECT_EQ(unknown.q, expected.q) << k;
    const std::string levels = "P" + std::to_string(expected.a) + std::to_string(expected.b);
    const std::string name = expected.kind == trilex::Unknown::Population ? levels
                             : expected.kind == trilex::Unknown::Real     ? levels + "Re"
                                                                          : levels + "Im";
    EXPECT_EQ(basis.UnknownName(k), name);
    EXPECT_EQ(basis.FindUnknown(name), k);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  EXPECT_EQ(basis.FixedUnknowns(), 20);
  // Two spins: levels 1 and 2 differ in spin 2, 1 and 3 in spin 1.
  const Basis two(2);
  EXPECT_EQ(two.FlippedSpin(1, 2), 2);
  EXPECT_EQ(two.FlippedSpin(1, 3), 1);
  EXPECT_EQ(two.FlippedSpin(1, 4), 0);
}

TEST(PolylexModel, NamesOfFiveSpinElementsSplitOneWay) {
  const Basis basis(5);
  for (int k = 1; k <= basis.Unknowns(); ++k) EXPECT_EQ(basis.FindUnknown(basis.UnknownName(k)), k);
  EXPECT_EQ(basis.UnknownName(basis.ImUnknown(10, 16)), "P1016Im");
  for (const char* bad : {"P1", "P133", "P012Re", "P21Re", "P1233Im", "P1213", "Q11", "P11Re"}) {
    EXPECT_EQ(basis.FindUnknown(bad), 0) << bad;
  }
}

TEST(PolylexModel, ThreeSpinsGiveTheThreeSpinSystemCellForCell) {
  for (const auto& changes : {testing_support::KeyTexts{}, kGeneralThreeSpin}) {
    const engine::ParameterSet threeSpin = testing_support::Values(trilex::ThreeSpin(), changes);
    const auto expected = testing_support::BuiltSolution<trilex::ThreeSpinModel>(threeSpin);
    const LiouvilleSystem system = Model(FromThreeSpin(threeSpin)).Build();
    ASSERT_EQ(system.Order(), 65);
    for (int r = 1; r <= 64; ++r) {
      for (int c = 1; c <= 65; ++c) {
        const double want = expected->System().Coefficients(r, c);
        EXPECT_NEAR(system(r, c), want, 1e-13 * std::max(1.0, std::fabs(want))) << r << "," << c;
      }
    }
  }
}

// The anchor: the three-spin program's spectrum at every point, by every
// method of the N-spin solver and through the run.
TEST(PolylexModel, ThreeSpinsReproduceTheThreeSpinSpectrum) {
  for (const auto& changes : {testing_support::KeyTexts{}, kGeneralThreeSpin}) {
    const engine::ParameterSet threeSpin = testing_support::Values(trilex::ThreeSpin(), changes);
    const engine::RunResult expected = engine::Run(threeSpin);
    ASSERT_TRUE(expected.Completed());
    const RunParameters p = FromThreeSpin(threeSpin);

    const engine::RunResult run = polylex_support::Run(p);
    EXPECT_EQ(run.frequency, expected.frequency);
    EXPECT_LT(polylex_support::RelativeDeviation(run.intensity, expected.intensity), 1e-9) << run.report;
    const polylex_support::Prepared prepared(p);
    for (Method method : {Method::PoleExpansion, Method::Schur, Method::Dense}) {
      const SweepSolver solver = prepared.Solver(run.frequency, method);
      EXPECT_LT(polylex_support::RelativeDeviation(Sweep(solver, run.frequency), expected.intensity), 1e-9)
          << MethodName(method) << ", " << changes.size() << " changes: " << solver.Report().Text();
    }
  }
}

// The dipolar correlation of two pairs is DN of their common spin times their
// fields, and none for pairs without a common spin: the tensor of two pairs
// that share no spin is the sum of the tensors of each.
TEST(PolylexModel, OnlyPairsWithACommonSpinAreCorrelated) {
  const Basis basis(4);
  RunParameters base = polylex_support::GeneralParameters(4);
  for (double& dp : base.DP) dp = 0;
  auto tensor = [&](std::initializer_list<std::pair<int, double>> pairs, double dn1 = 0.7) {
    RunParameters p = base;
    p.DN[0] = dn1;
    for (auto [pair, field] : pairs) p.DP[pair] = field;
    return std::make_unique<RelaxationTensor>(basis, p);
  };
  const int p12 = PairIndex(1, 2), p13 = PairIndex(1, 3), p34 = PairIndex(3, 4);
  const auto none = tensor({}), only12 = tensor({{p12, 0.3}}), only13 = tensor({{p13, 0.2}}),
             only34 = tensor({{p34, 0.25}});
  const auto disjoint = tensor({{p12, 0.3}, {p34, 0.25}}), sharing = tensor({{p12, 0.3}, {p13, 0.2}}),
             sharingTwice = tensor({{p12, 0.3}, {p13, 0.2}}, 1.4), uncorrelated = tensor({{p12, 0.3}, {p13, 0.2}}, 0);
  const auto zero12 = tensor({{p12, 0.3}}, 0), zero13 = tensor({{p13, 0.2}}, 0);
  double crossLargest = 0;
  for (int a = 1; a <= 16; ++a) {
    for (int b = 1; b <= 16; ++b) {
      for (int c = 1; c <= 16; ++c) {
        for (int d = 1; d <= 16; ++d) {
          const double sum34 = (*only12)(a, b, c, d) + (*only34)(a, b, c, d) - (*none)(a, b, c, d);
          ASSERT_NEAR((*disjoint)(a, b, c, d), sum34, 1e-14) << a << b << c << d;
          const double single = (*only12)(a, b, c, d) + (*only13)(a, b, c, d) - (*none)(a, b, c, d);
          const double cross = (*sharing)(a, b, c, d) - single;
          ASSERT_NEAR((*sharingTwice)(a, b, c, d) - single, 2 * cross, 1e-14);
          const double singleUncorrelated = (*zero12)(a, b, c, d) + (*zero13)(a, b, c, d) - (*none)(a, b, c, d);
          ASSERT_NEAR((*uncorrelated)(a, b, c, d), singleUncorrelated, 1e-14);
          crossLargest = std::max(crossLargest, std::fabs(cross));
        }
      }
    }
  }
  EXPECT_GT(crossLargest, 0.01);  // DN1 DP12 DP13 = 0.042 enters
}

// A single flip of spin X at rate W = FX^2 + 3/4 sum_Y DP_XY^2
// + 3/2 sum_{Y<Z} s DN_X DP_XY DP_XZ, with s = +1 where spins Y and Z are in
// the same state and -1 where they differ: the three-spin closed forms with
// every pair of the other spins.
TEST(PolylexModel, SingleFlipRatesFollowTheClosedForm) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int N : {4, 5}) {
    RunParameters p = polylex_support::GeneralParameters(N);
    for (double* x : {p.F, p.DN, p.Q}) {
      for (int s = 0; s < N; ++s) x[s] = u(rng);
    }
    for (double& dp : p.DP) dp = u(rng);
    const Basis basis(N);
    const RelaxationTensor R(basis, p);
    const int L = basis.Levels();
    int checked = 0;
    for (int b = 1; b <= L; ++b) {
      for (int c = 1; c <= L; ++c) {
        const int X = basis.FlippedSpin(b, c);
        if (X == 0) continue;
        double W = p.F[X - 1] * p.F[X - 1];
        for (int Y = 1; Y <= N; ++Y) {
          if (Y == X) continue;
          const double dXY = p.DP[PairIndex(std::min(X, Y), std::max(X, Y))];
          W += 0.75 * dXY * dXY;
          for (int Z = Y + 1; Z <= N; ++Z) {
            if (Z == X) continue;
            const double dXZ = p.DP[PairIndex(std::min(X, Z), std::max(X, Z))];
            const int s = basis.TwiceM(b, Y) == basis.TwiceM(b, Z) ? 1 : -1;
            W += 1.5 * s * p.DN[X - 1] * dXY * dXZ;
          }
        }
        EXPECT_NEAR(R(b, b, c, c), -W, 1e-13) << N << ": " << b << " " << c;
        ++checked;
      }
    }
    EXPECT_EQ(checked, L * N);
  }
}

}  // namespace
