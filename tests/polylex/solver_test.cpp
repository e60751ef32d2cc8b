// The sweep solvers of the N-spin system: pole expansion, Schur form and the
// dense reference agree; the choice falls back on a nearly defective system;
// blocks, threads and faults.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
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

// The Hessenberg form against the dense solve: whole systems and groups of
// equivalent spins, strong coupling, a field that saturates, and two lines
// close to coalescing (where the pole expansion has to give way).
TEST(PolylexSolvers, TheHessenbergFormAgreesWithTheDenseSolve) {
  RunParameters coalescing = polylex_support::Defaults();
  coalescing.N = 2;
  coalescing.V[0] = 600, coalescing.V[1] = 700;
  coalescing.J[PairIndex(1, 2)] = 1;
  coalescing.F[0] = 1.7725, coalescing.F[1] = 0.1;  // F1^2 near Pi J
  coalescing.Q[0] = coalescing.Q[1] = 0, coalescing.DN[0] = coalescing.DN[1] = 0;
  coalescing.DP[PairIndex(1, 2)] = 0;
  coalescing.RFF = 0.001, coalescing.DV = 0.001;
  RunParameters saturated = GeneralParameters(4);
  saturated.RFF = 20;
  RunParameters a3x2 = polylex_support::InGroups(5, {0, 0, 0, 1, 1}, 6, 0.3);
  a3x2.groups = {{1, 2, 3}, {4, 5}};
  RunParameters a2b2 = polylex_support::InGroups(4, {0, 0, 1, 1}, 4, 10);
  a2b2.groups = {{1, 2}, {3, 4}};
  const struct {
    const char* name;
    RunParameters p;
    std::vector<double> frequencies;
  } cases[] = {
      {"three spins", GeneralParameters(3), Range(590, 640, 0.1)},
      {"four spins, saturating field", saturated, Range(595, 665, 0.25)},
      {"two lines close to coalescing", coalescing, Range(695, 705, 0.02)},
      {"A3X2, strongly coupled", a3x2, Range(600, 640, 0.1)},
      {"A2B2, saturating field", a2b2, Range(600, 635, 0.1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto solver = [&](Method method) {
      if (c.p.groups.empty()) return Prepared(c.p).Solver(c.frequencies, method);
      return polylex_support::PreparedGroups(c.p).Solver(c.frequencies, method);
    };
    const auto dense = Sweep(solver(Method::Dense), c.frequencies);
    const SweepSolver hessenberg = solver(Method::Hessenberg);
    EXPECT_EQ(hessenberg.Report().method, Method::Hessenberg);
    EXPECT_LT(RelativeDeviation(Sweep(hessenberg, c.frequencies), dense), 1e-10);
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

// The choice from what the preparation found, case by case: the options,
// how far the Schur form came, the pole expansion's condition, defect and
// estimated error against the tolerance.
TEST(PolylexMethodChoice, FollowsTheEvidence) {
  using Form = MethodEvidence::SchurForm;
  const auto evidence = [](Form form, std::optional<double> condition, bool defective, double poleError) {
    MethodEvidence e;
    e.schur = form;
    e.schurError = 3e-12;
    e.condition = condition;
    e.defective = defective;
    e.poleError = poleError;
    e.largestSignal = 2.0;
    return e;
  };
  const auto hessenberg = [](std::optional<double> error) {
    MethodEvidence e;
    e.hessenberg = true;
    e.hessenbergError = error;
    e.largestSignal = 2.0;
    return e;
  };
  const struct {
    const char* what;
    Method asked;
    MethodEvidence evidence;
    Method method;
    std::optional<double> estimatedError;
    bool nearDefective;
    std::string reason;
  } cases[] = {
      {"dense asked for", Method::Dense, evidence(Form::Made, 1.0, false, 1e-14), Method::Dense, {}, false, ""},
      {"singular fixed block", Method::Automatic, evidence(Form::SingularFixedBlock, {}, false, 0), Method::Dense, {},
       false, "the block of the populations and zero-quantum elements is singular"},
      {"singular block, Schur asked for", Method::Schur, evidence(Form::SingularFixedBlock, {}, false, 0),
       Method::Dense, {}, false, "the block of the populations and zero-quantum elements is singular"},
      {"no convergence", Method::PoleExpansion, evidence(Form::NotConverged, {}, false, 0), Method::Dense, {}, false,
       "the Schur form did not converge"},
      {"Schur asked for", Method::Schur, evidence(Form::Made, {}, false, 0), Method::Schur, 3e-12, false, ""},
      {"a normal system", Method::Automatic, evidence(Form::Made, 1.0, false, 5e-14), Method::PoleExpansion, 5e-14,
       false, ""},
      {"error at the tolerance", Method::Automatic, evidence(Form::Made, 100.0, false, 1e-9), Method::PoleExpansion,
       1e-9, false, ""},
      {"error above the tolerance", Method::Automatic, evidence(Form::Made, 2.0, false, 2e-9), Method::Schur, 3e-12,
       false, "the estimated error of the pole expansion, 2e-09, exceeds 1e-09"},
      {"error not a number", Method::Automatic, evidence(Form::Made, 2.0, false, NAN), Method::Schur, 3e-12, false,
       "the estimated error of the pole expansion, nan, exceeds 1e-09"},
      {"close to defective", Method::Automatic, evidence(Form::Made, 101.0, false, 1e-13), Method::Schur, 3e-12, true,
       "two lines nearly coalesce: the system is close to defective"},
      {"condition not a number", Method::Automatic, evidence(Form::Made, NAN, false, 1e-13), Method::Schur, 3e-12,
       true, "two lines nearly coalesce: the system is close to defective"},
      {"defective", Method::Automatic, evidence(Form::Made, INFINITY, true, 1e-13), Method::Schur, 3e-12, true,
       "two lines coalesce: the system is defective"},
      {"poles asked for, close to defective", Method::PoleExpansion, evidence(Form::Made, 500.0, false, 1e-6),
       Method::PoleExpansion, 1e-6, true, ""},
      {"poles asked for, defective", Method::PoleExpansion, evidence(Form::Made, INFINITY, true, 1e-13),
       Method::Schur, 3e-12, true, "two lines coalesce: the system is defective"},
      {"Hessenberg form made and checked", Method::Automatic, hessenberg(2e-12), Method::Hessenberg, 2e-12, false,
       ""},
      {"Hessenberg form asked for, no checks", Method::Hessenberg, hessenberg({}), Method::Hessenberg, {}, false, ""},
      {"Hessenberg form asked for, singular block", Method::Hessenberg,
       evidence(Form::SingularFixedBlock, {}, false, 0), Method::Dense, {}, false,
       "the block of the populations and zero-quantum elements is singular"},
      {"Hessenberg form, dense asked for", Method::Dense, hessenberg(2e-12), Method::Dense, {}, false, ""},
  };
  for (const auto& c : cases) {
    SolverOptions options;
    options.method = c.asked;
    const SolverReport report = ChooseMethod(options, c.evidence);
    EXPECT_EQ(report.method, c.method) << c.what;
    EXPECT_EQ(report.estimatedError, c.estimatedError) << c.what;
    EXPECT_EQ(report.nearDefective, c.nearDefective) << c.what;
    EXPECT_EQ(report.reason, c.reason) << c.what;
    // The condition is reported wherever the pole expansion was made.
    EXPECT_EQ(report.condition.has_value(), c.evidence.condition.has_value() && c.asked != Method::Dense &&
                                                c.asked != Method::Schur && c.evidence.schur == Form::Made)
        << c.what;
    EXPECT_FALSE(report.checkedDeviation) << c.what;
  }
}

// The confirmation with stand-in solvers: each method's deviation from the
// dense values decides whether it stays or gives way.
TEST(PolylexMethodChoice, DenseChecksConfirmOrOverrule) {
  MethodEvidence evidence;
  evidence.schurError = 3e-12;
  evidence.condition = 1.0;
  evidence.largestSignal = 4.0;
  const std::vector<double> points = {600, 610, 620};
  const auto dense = [](double f) { return f / 100; };  // at most 6.2: the scale of the deviations
  const struct {
    const char* what;
    Method chosen;
    double poleOffset, schurOffset;  // what each method adds to the dense value
    Method method;
    double deviation;
    std::string reason;
  } cases[] = {
      {"poles agree", Method::PoleExpansion, 6.2e-12, 0, Method::PoleExpansion, 1e-12, ""},
      {"poles off, Schur agrees", Method::PoleExpansion, 6.2e-6, 6.2e-14, Method::Schur, 1e-14,
       "the pole expansion deviates from the dense solve by 1e-06 of the largest |signal|"},
      {"both off", Method::PoleExpansion, 6.2e-6, 6.2e-8, Method::Dense, 1e-8,
       "the Schur form deviates from the dense solve by 1e-08 of the largest |signal|"},
      {"Schur chosen, agrees", Method::Schur, 1.0, 0, Method::Schur, 0, "two lines nearly coalesce"},
      {"Schur chosen, off", Method::Schur, 0, 6.2e-8, Method::Dense, 1e-8,
       "the Schur form deviates from the dense solve by 1e-08 of the largest |signal|"},
      {"Hessenberg agrees", Method::Hessenberg, 1.0, 6.2e-14, Method::Hessenberg, 1e-14, ""},
      {"Hessenberg off", Method::Hessenberg, 0, 6.2e-8, Method::Dense, 1e-8,
       "the Hessenberg form deviates from the dense solve by 1e-08 of the largest |signal|"},
  };
  for (const auto& c : cases) {
    SolverReport chosen;
    chosen.method = c.chosen;
    chosen.estimatedError = 1e-13;
    if (c.chosen == Method::Schur) chosen.reason = "two lines nearly coalesce";
    std::vector<Method> asked;
    const SolverReport report = ConfirmMethod(chosen, evidence, 1e-9, points, dense, [&](Method method, double f) {
      asked.push_back(method);
      // The Hessenberg form is a backward-stable reduction like the Schur form: it shares the Schur offset.
      return dense(f) + (method == Method::PoleExpansion ? c.poleOffset : c.schurOffset);
    });
    EXPECT_EQ(report.method, c.method) << c.what;
    EXPECT_NEAR(*report.checkedDeviation, c.deviation, 0.02 * c.deviation) << c.what;  // rounding of 6.2 + offset
    EXPECT_EQ(report.checkedPoints, 3) << c.what;
    EXPECT_EQ(report.reason, c.reason) << c.what;
    if (report.method == Method::Dense) {
      EXPECT_FALSE(report.estimatedError) << c.what;
    }
    if (report.method == Method::Schur && c.chosen == Method::PoleExpansion) {
      EXPECT_EQ(report.estimatedError, 3e-12) << c.what;
    }
    // Each method is checked at every point, the pole expansion first.
    EXPECT_EQ(asked.size(), c.chosen != Method::PoleExpansion || c.method == Method::PoleExpansion ? 3u : 6u)
        << c.what;
    for (Method method : asked) {
      EXPECT_TRUE(method == c.chosen || (c.chosen == Method::PoleExpansion && method == Method::Schur)) << c.what;
    }
  }
  // Close to defective, the evidence's largest signal is not trusted: the
  // dense values alone set the scale.
  SolverReport chosen;
  chosen.method = Method::Schur;
  chosen.nearDefective = true;
  evidence.largestSignal = 1e6;
  const auto off = [&](Method, double f) { return dense(f) + 6.2e-6; };
  EXPECT_NEAR(*ConfirmMethod(chosen, evidence, 1e-9, points, dense, off).checkedDeviation, 1e-6, 1e-12);
  chosen.nearDefective = false;
  EXPECT_NEAR(*ConfirmMethod(chosen, evidence, 1e-9, points, dense, off).checkedDeviation, 6.2e-12, 1e-18);
}

// The Hessenberg form where the Schur form's set-up would dominate: large
// systems over sweeps of fewer points than a few times their order.
TEST(PolylexMethodChoice, TheHessenbergFormPaysForLargeSystemsAndShortSweeps) {
  const struct {
    int m;
    std::size_t points;
    bool pays;
  } cases[] = {{772, 1, false},      // five spins: the pole expansion stays
               {999, 10, false},     {1000, 10, true},    {1628, 4801, true},  // A3M2X2 at 0.05 Hz
               {1628, 9000, false},  {2500, 12000, true}, {2500, 13000, false}};
  for (const auto& c : cases) EXPECT_EQ(HessenbergPays(c.m, c.points), c.pays) << c.m << " " << c.points;
}

TEST(PolylexMethodChoice, ChecksAtTheWantedPointsThenTheMiddleAndTheEnds) {
  const std::vector<double> sweep = Range(600, 610, 1);  // 600 ... 610
  EXPECT_EQ(CheckFrequencies(sweep, {603.4, 607.6}, 3), (std::vector<double>{603, 608, 605}));
  EXPECT_EQ(CheckFrequencies(sweep, {603.4, 603.2}, 3), (std::vector<double>{603, 605, 600}));
  EXPECT_EQ(CheckFrequencies(sweep, {1e9, -1e9}, 5), (std::vector<double>{610, 600, 605}));
  EXPECT_EQ(CheckFrequencies(sweep, {603.4, 607.6}, 1), (std::vector<double>{603}));
  EXPECT_EQ(CheckFrequencies(std::vector<double>{620}, {1, 2}, 3), (std::vector<double>{620}));
}

TEST(PolylexSolvers, BlocksThreadsAndSinglePointsGiveTheSameSignals) {
  const Prepared prepared(GeneralParameters(3));
  const auto frequencies = Range(590, 640, 0.1);  // 501 points: blocks of 128 and a rest
  for (Method method : {Method::PoleExpansion, Method::Schur, Method::Dense, Method::Hessenberg}) {
    const SweepSolver solver = prepared.Solver(frequencies, method);
    const auto whole = Sweep(solver, frequencies);
    if (method == Method::Hessenberg) {
      // Each point's lanes are its own: alone or in any block, the same bits.
      for (std::size_t k = 0; k < frequencies.size(); k += 37) EXPECT_EQ(solver.Evaluate(frequencies[k]), whole[k]);
    }
    for (std::size_t k = 0; k < frequencies.size(); k += 50) {
      EXPECT_NEAR(solver.Evaluate(frequencies[k]), whole[k], 1e-13 * polylex_support::LargestMagnitude(whole));
    }
    // Four threads at once, each over the whole sweep.
    std::vector<std::vector<double>> results(4, std::vector<double>(frequencies.size()));
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&] { solver.Evaluate(frequencies, result); });
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, whole) << MethodName(method);
    // Split over the cores in chunks of any size, the Hessenberg form's
    // points keep their bits.
    if (method == Method::Hessenberg) {
      EXPECT_EQ(SweepOnCores(solver, frequencies, 4), whole);
      EXPECT_EQ(SweepOnCores(solver, std::span(frequencies).subspan(3, 37), 3),
                std::vector<double>(whole.begin() + 3, whole.begin() + 40));
    }
  }
}

// A3M2X2 (seven spins, 1628 per-point unknowns) over a short sweep: the
// automatic choice makes the Hessenberg form, checks it by dense solves of
// the reduced system, and agrees with the dense solve of the whole one.
TEST(PolylexSolvers, ALargeGroupedSystemTakesTheHessenbergForm) {
  RunParameters p = polylex_support::InGroups(7, {0, 0, 0, 1, 1, 2, 2}, 40, 0.3);
  p.groups = {{1, 2, 3}, {4, 5}, {6, 7}};
  const std::vector<double> frequencies = Range(600, 700, 12.5);
  const polylex_support::PreparedGroups prepared(p);
  const SweepSolver automatic = prepared.Solver(frequencies);
  const SolverReport& report = automatic.Report();
  EXPECT_EQ(report.method, Method::Hessenberg) << report.Text();
  EXPECT_LT(*report.estimatedError, 1e-9);
  EXPECT_EQ(report.checkedPoints, 3);
  EXPECT_LE(*report.checkedDeviation, 1e-10);
  EXPECT_TRUE(report.Text().starts_with("Hessenberg form, estimated error ")) << report.Text();
  const auto dense = Sweep(prepared.Solver(frequencies, Method::Dense), frequencies);
  EXPECT_LT(RelativeDeviation(Sweep(automatic, frequencies), dense), 1e-10);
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
  EXPECT_NEAR(prepared.Solver(sweep, Method::Hessenberg).Evaluate(far), dense, 1e-12);
}

}  // namespace
