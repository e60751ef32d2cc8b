// The sweep solvers of the N-spin system: pole expansion, Schur form and the
// dense reference agree; the choice falls back on a nearly defective system;
// blocks, threads and faults.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/errors.h"
#include "models/polylex/sweep.h"
#include "tests/comma_locale.h"
#include "tests/polylex/polylex_support.h"
#include "tests/test_support.h"

// OpenBLAS's own controls (its cblas.h is not on this target's include path).
extern "C" void openblas_set_num_threads(int threads);
extern "C" int openblas_get_num_threads();

namespace {

using namespace polylex;
using polylex_support::GeneralParameters;
using polylex_support::Prepared;
using polylex_support::RelativeDeviation;

std::vector<double> Range(double from, double to, double step) {
  std::vector<double> f;
  for (int k = 0; from + k * step <= to; ++k) f.push_back(from + k * step);
  return f;
}

TEST(PolylexSolvers, PoleExpansionSchurFormAndDenseSolveAgree) {
  const struct {
    int N;
    std::vector<double> frequencies;
  } cases[] = {{3, Range(590, 640, 0.1)},
               {4, Range(590, 670, 0.2)},
               // Five spins at a few points: near lines of spins 1, 3 and 5 and between lines.
               {5, {603.2, 604.5, 615.0, 622.3, 652.1}}};
  for (const auto& c : cases) {
    const Prepared prepared(GeneralParameters(c.N));
    const auto dense = Sweep(prepared.Solver(c.frequencies, Method::Dense), c.frequencies);
    for (Method method : {Method::PoleExpansion, Method::Schur}) {
      const SweepSolver solver = prepared.Solver(c.frequencies, method);
      EXPECT_EQ(solver.Report().method, method);
      EXPECT_LT(RelativeDeviation(Sweep(solver, c.frequencies), dense), 1e-10) << c.N << " " << MethodName(method);
    }
    const SweepSolver automatic = prepared.Solver(c.frequencies);
    EXPECT_EQ(automatic.Report().method, Method::PoleExpansion) << automatic.Report().Text();
    EXPECT_LT(*automatic.Report().estimatedError, 1e-9);
    EXPECT_LE(*automatic.Report().checkedDeviation, 1e-9);
  }
}

// Spin 1's random field exchanges the two lines of spin 2 (its doublet of
// J = 1 Hz) at the rate F1^2; with equal widths they coalesce where F1^2 is
// Pi J, and near there the eigenvectors of the two lines turn nearly parallel.
TEST(PolylexSolvers, ANearlyDefectiveSystemFallsBackToTheSchurForm) {
  RunParameters p = polylex_support::Defaults();
  p.N = 2;
  p.V[0] = 600, p.V[1] = 700;
  p.J[PairIndex(1, 2)] = 1;
  p.F[1] = 0.1;
  p.Q[0] = p.Q[1] = 0, p.DN[0] = p.DN[1] = 0, p.DP[PairIndex(1, 2)] = 0;
  p.RFF = 0.001, p.DV = 0.001;
  p.FMIN = 695, p.FMAX = 705, p.FINC = 0.01;
  const auto frequencies = polylex_support::SweepPoints(p);
  auto condition = [&](double f1) {
    p.F[0] = f1;
    return *Prepared(p).Solver(frequencies, Method::PoleExpansion).Report().condition;
  };
  // The largest condition near F1 = sqrt(Pi J), by ternary search.
  double low = std::sqrt(3.14159) - 1e-4, high = std::sqrt(3.14159) + 1e-4;
  for (int step = 0; step < 60; ++step) {
    const double a = low + (high - low) / 3, b = high - (high - low) / 3;
    if (condition(a) < condition(b))
      low = a;
    else
      high = b;
  }
  EXPECT_GT(condition(low), 100);

  p.F[0] = low;
  const Prepared prepared(p);
  const SweepSolver automatic = prepared.Solver(frequencies);
  const SolverReport& report = automatic.Report();
  EXPECT_EQ(report.method, Method::Schur) << report.Text();
  EXPECT_TRUE(report.nearDefective);
  EXPECT_NE(report.Text().find("close to defective"), std::string::npos) << report.Text();
  const auto dense = Sweep(prepared.Solver(frequencies, Method::Dense), frequencies);
  EXPECT_LT(RelativeDeviation(Sweep(automatic, frequencies), dense), 1e-10);
  // Far from it the same system takes the pole expansion.
  p.F[0] = 1.0;
  EXPECT_EQ(Prepared(p).Solver(frequencies).Report().method, Method::PoleExpansion);
}

TEST(PolylexSolvers, BlocksThreadsAndSinglePointsGiveTheSameSignals) {
  const Prepared prepared(GeneralParameters(3));
  const auto frequencies = Range(590, 640, 0.1);  // 501 points: blocks of 128 and a rest
  for (Method method : {Method::PoleExpansion, Method::Schur, Method::Dense}) {
    const SweepSolver solver = prepared.Solver(frequencies, method);
    const auto whole = Sweep(solver, frequencies);
    for (std::size_t k = 0; k < frequencies.size(); k += 50) {
      EXPECT_NEAR(solver.Evaluate(frequencies[k]), whole[k], 1e-13 * polylex_support::LargestMagnitude(whole));
    }
    // Four threads at once, each over the whole sweep.
    std::vector<std::vector<double>> results(4, std::vector<double>(frequencies.size()));
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&] { solver.Evaluate(frequencies, result); });
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, whole) << MethodName(method);
  }
}

TEST(PolylexSolvers, ReportsNameTheMethodAndItsError) {
  const RunParameters p = GeneralParameters(3);
  EXPECT_EQ(polylex_support::Run(p, {}, true).report, "dense solve at every point");
  const std::string automatic = polylex_support::Run(p).report;
  EXPECT_TRUE(automatic.starts_with("pole expansion, estimated error ")) << automatic;
  EXPECT_NE(automatic.find(" of the largest |signal|, eigenvector condition "), std::string::npos) << automatic;
  EXPECT_NE(automatic.find(", dense check at 3 points: deviation "), std::string::npos) << automatic;
  const auto frequencies = polylex_support::SweepPoints(p);
  EXPECT_TRUE(Prepared(p).Solver(frequencies, Method::Schur).Report().Text().starts_with("Schur form, estimated error "));
}

// Under a locale with a decimal comma (a window program's, before it sets
// the numbers back) the report reads the same.
TEST(PolylexSolvers, ReportReadsTheSameWhateverTheLocale) {
  const RunParameters p = GeneralParameters(3);
  const std::string report = polylex_support::Run(p).report;
  const testing_support::CommaLocale comma;
  EXPECT_EQ(polylex_support::Run(p).report, report);
}

// BLAS's threads are the process's to choose: the solver leaves them as the
// program set them.
TEST(PolylexSolvers, LeaveBlasThreadsAsTheProgramSetThem) {
  openblas_set_num_threads(2);
  polylex_support::Run(GeneralParameters(3));
  EXPECT_EQ(openblas_get_num_threads(), 2);
  polylex::UseSingleThreadedBlas();
  EXPECT_EQ(openblas_get_num_threads(), 1);
}

TEST(PolylexSolvers, ArithmeticFaultsEndTheRun) {
  RunParameters p = GeneralParameters(3);
  p.V[0] = 1e308;  // 2 Pi V overflows while the system is built
  EXPECT_EQ(testing_support::ErrorOf([&] { polylex_support::Run(p); }), engine::kOverflow);
  // Far beyond the lines every method gives the tail of the spectrum, and the
  // pole expansion does not overflow in its squares.
  const Prepared prepared(GeneralParameters(3));
  const std::vector<double> sweep = {600, 620};
  const double far = 1e200;
  const double dense = prepared.Solver(sweep, Method::Dense).Evaluate(far);
  EXPECT_NEAR(prepared.Solver(sweep, Method::PoleExpansion).Evaluate(far), dense, 1e-12);
  EXPECT_NEAR(prepared.Solver(sweep, Method::Schur).Evaluate(far), dense, 1e-12);
}

}  // namespace
