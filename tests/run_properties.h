// What must hold after any run, whatever the values: the run completes with
// finite points, is refused, or ends with the message of its fault; no
// non-finite value is ever among its points; it keeps no point past its
// count, and a fault inside the sweep keeps only the points before it; and
// the populations of a completed run sum to the trace weight. Shared by the
// random-parameter tests and the fuzz targets.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/bordered.h"
#include "engine/constants.h"
#include "engine/errors.h"
#include "engine/run.h"
#include "programs/program.h"
#include "tests/test_support.h"

namespace testing_support {

// Keeps a sweep at most maxPoints long: a longer one is moved onto a single
// point at FMIN. Counts beyond the table's limit are left alone, because their
// refusal is quick and is itself worth exercising.
inline void CapSweep(engine::ParameterSet& values, int maxPoints) {
  const double fmin = values["FMIN"];
  const double count = std::trunc((values["FMAX"] - fmin) / values["FINC"]) + 1;
  if (std::isfinite(count) && count > maxPoints && count <= engine::kMaxPointCount) values.Set("FMAX", fmin);
}

struct RunVerdict {
  enum Kind { Completed, Refused, Failed } kind = Completed;
  std::string message;    // the error's message, or the refusal
  std::string violation;  // empty when every property holds
  std::int32_t written = 0;  // points the run kept
};

// How a run ended, without the numbers and texts in its message: "completed",
// or the message of one of the faults a run can meet. Anything else is "".
inline std::string OutcomeKind(const RunVerdict& verdict) {
  if (verdict.kind == RunVerdict::Completed) return "completed";
  const std::string& message = verdict.message;
  for (const char* what : {"float", "integer"}) {
    const std::string tail = std::string("\" is an invalid ") + what;
    if (message.starts_with("\"") && message.ends_with(tail)) return "\"..." + tail;
  }
  // The dump files: the platform's reason after the path.
  for (const char* failure : {"Cannot create ", "Cannot write ", "Cannot close ", "Refused to write "}) {
    if (message.starts_with(failure) && message.find(": ") != std::string::npos) return failure + std::string("...");
  }
  if (message.starts_with("Too many data points ") &&
      message.ends_with(" \r\nMax 25001 - increase frequency increment or reduce range")) {
    return "Too many data points ...";
  }
  if (message.starts_with("No data points: ")) return "No data points: ...";
  for (const char* fault : {engine::kDivisionByZero, engine::kOverflow, engine::kInvalidOperation}) {
    if (message == fault) return fault;
  }
  return "";
}

// One run of the program, then the checks of what it kept; a completed run
// also gives its finish message.
inline RunVerdict CheckedRun(const programs::Program& program, const engine::ParameterSet& values,
                             const engine::RunOptions& options = {}) {
  RunVerdict verdict;
  std::optional<engine::RunResult> run;
  try {
    run = engine::Run(values, options);
    if (!run->Completed()) std::rethrow_exception(run->fault);
    program.finishMessage(*run);
  } catch (const engine::RunRefused& refusal) {
    verdict.kind = RunVerdict::Refused;
    verdict.message = refusal.what();
  } catch (const engine::Error& error) {
    verdict.kind = RunVerdict::Failed;
    verdict.message = error.what();
  }
  if (OutcomeKind(verdict).empty()) {
    verdict.violation = "run ended with an unexpected message: " + verdict.message;
    return verdict;
  }
  if (!run) return verdict;  // ended before it computed anything

  const engine::RunResult& result = *run;
  const auto written = static_cast<std::int32_t>(result.frequency.size());
  verdict.written = written;
  if (result.intensity.size() != result.frequency.size()) {
    verdict.violation = "frequencies and intensities of different counts";
    return verdict;
  }
  for (std::int32_t k = 0; k < written; ++k) {
    if (!(std::isfinite(result.frequency[k]) && std::isfinite(result.intensity[k]))) {
      verdict.violation = "non-finite value at point " + std::to_string(k);
      return verdict;
    }
  }
  if (result.pointCount > engine::kMaxPointCount) verdict.violation = "a count beyond the table";
  switch (verdict.kind) {
    case RunVerdict::Completed:
      if (written != result.pointCount + 1) {
        verdict.violation = "completed run kept " + std::to_string(written) + " points for the count " +
                            std::to_string(result.pointCount);
      }
      break;
    case RunVerdict::Refused:
      if (written != 0) verdict.violation = "refused run computed points";
      break;
    case RunVerdict::Failed:
      if (written != 0 && written > result.pointCount) verdict.violation = "failed run kept points past its count";
      break;
  }
  return verdict;
}

// The bordered matrix factored by the solver's elimination: rows below the
// pivot down to the second-to-last equation are candidates, the lower row
// wins a tie, the last equation never pivots. U on and above the diagonal, L
// below it, 1-based as the system. Given a pivot sequence, it is followed
// instead of searched, so that a long-double factorisation can take the very
// row exchanges the double one made.
template <int N, class Real>
struct Factors {
  std::vector<Real> f = std::vector<Real>(static_cast<std::size_t>(N + 1) * (N + 1));
  std::array<int, N + 1> pivot{};  // the row exchanged with row i at step i
  std::array<int, N + 1> row{};    // row r of the factors is row row[r] of the system
  bool singular = false;

  Real& operator()(int r, int c) { return f[static_cast<std::size_t>(r) * (N + 1) + c]; }

  Factors(const engine::BorderedMatrix<N>& system, const std::array<int, N + 1>* pivots) {
    auto& at = *this;
    for (int r = 1; r <= N; ++r) {
      row[r] = r;
      for (int c = 1; c <= N; ++c) at(r, c) = system(r, c);
    }
    for (int i = 1; i <= N - 1; ++i) {
      int best = i;
      if (pivots != nullptr) {
        best = (*pivots)[i];
      } else {
        for (int k = i + 1; k <= N - 2; ++k) {
          if (std::fabs(at(k, i)) >= std::fabs(at(best, i))) best = k;
        }
      }
      pivot[i] = best;
      if (best != i) {
        for (int c = 1; c <= N; ++c) std::swap(at(i, c), at(best, c));
        std::swap(row[i], row[best]);
      }
      if (at(i, i) == 0) {
        singular = true;
        return;
      }
      for (int r = i + 1; r <= N; ++r) {
        at(r, i) /= at(i, i);
        for (int c = i + 1; c <= N; ++c) at(r, c) -= at(r, i) * at(i, c);
      }
    }
  }
};

// The observed sum of one point, eliminated again in long double with the
// row exchanges of the double elimination, and how far the double result may
// miss it. Elimination in any pivot order is backward stable in terms of its
// computed factors: it solves a system off by at most n eps |L| |U| in each
// cell. To first order that moves the corner w.x by at most
//   n eps [|v|; 1]^T |L| |U| [|x|; 1],   M x = b,  M^T v = w,
// the bordered matrix being [M b; -w^T 0]. Because the last equation never
// pivots, |L| |U| may be far larger than |M|: the bound must come from the
// factors.
struct ReferenceSum {
  double sum;
  double bound;  // infinite where long double meets a zero pivot, or where
                 // the first-order bound is not valid (when checked)
};

template <int N>
ReferenceSum SolveReference(const engine::BorderedMatrix<N>& system, bool firstOrderCheck) {
  using Real = long double;
  constexpr double kSingular = std::numeric_limits<double>::infinity();
  Factors<N, double> computed(system, nullptr);
  Factors<N, Real> at(system, &computed.pivot);
  if (computed.singular || at.singular) return {0, kSingular};
  const Real sum = at(N, N);

  // x from U: its last column is L^-1 P b.
  std::vector<Real> x(N + 1), v(N + 1), a(N + 1);
  for (int r = N - 1; r >= 1; --r) {
    Real value = at(r, N);
    for (int c = r + 1; c <= N - 1; ++c) value -= at(r, c) * x[c];
    x[r] = value / at(r, r);
  }
  x[N] = 1;
  // v from M^T = U^T L^T P, with w the negated last row.
  for (int r = 1; r <= N - 1; ++r) {
    Real value = -static_cast<Real>(system(N, r));
    for (int c = 1; c < r; ++c) value -= at(c, r) * a[c];
    a[r] = value / at(r, r);
  }
  for (int r = N - 1; r >= 1; --r) {
    for (int c = r + 1; c <= N - 1; ++c) a[r] -= at(c, r) * a[c];
    v[at.row[r]] = a[r];
  }
  v[N] = 1;

  Real spread = 0;
  std::vector<Real> u(N + 1);
  for (int r = 1; r <= N; ++r) {
    for (int c = r; c <= N; ++c) u[r] += std::fabs(static_cast<Real>(computed(r, c))) * std::fabs(x[c]);
  }
  for (int r = 1; r <= N; ++r) {
    Real lu = u[r];
    for (int k = 1; k < r; ++k) lu += std::fabs(static_cast<Real>(computed(r, k))) * u[k];
    spread += std::fabs(v[at.row[r]]) * lu;
  }
  constexpr Real kGamma = 100.0L * N * std::numeric_limits<double>::epsilon();
  const Real bound = kGamma * spread;
  if (!std::isfinite(bound)) return {static_cast<double>(sum), kSingular};
  if (!firstOrderCheck) return {static_cast<double>(sum), static_cast<double>(bound)};

  // The bound holds only while the perturbation kGamma |L| |U| is small
  // against M's distance from singularity: kGamma |M^-1| P^T |L| |U| must be
  // well below 1. A pivot that is rounding noise (a singular M that rounding
  // made solvable) fails here, and its result means nothing in any precision.
  std::vector<Real> g(N + 1);  // row sums of |L| |U| over M's block, in system row order
  for (int r = 1; r <= N - 1; ++r) {
    Real sumOfRow = 0;
    for (int c = 1; c <= N - 1; ++c) {
      Real cell = 0;
      for (int k = 1; k <= std::min(r, c); ++k) {
        cell += (k == r ? 1 : std::fabs(static_cast<Real>(computed(r, k)))) * std::fabs(static_cast<Real>(computed(k, c)));
      }
      sumOfRow += cell;
    }
    g[at.row[r]] = sumOfRow;
  }
  Real worst = 0;
  for (int k = 1; k <= N - 1; ++k) {
    // Row k of M^-1 solves M^T z = e_k.
    for (int r = 1; r <= N - 1; ++r) {
      Real value = r == k ? 1 : 0;
      for (int c = 1; c < r; ++c) value -= at(c, r) * a[c];
      a[r] = value / at(r, r);
    }
    Real rowSum = 0;
    for (int r = N - 1; r >= 1; --r) {
      for (int c = r + 1; c <= N - 1; ++c) a[r] -= at(c, r) * a[c];
      rowSum += std::fabs(a[r]) * g[at.row[r]];
    }
    worst = std::max(worst, rowSum);
  }
  if (!(kGamma * worst <= 1e-3L)) return {static_cast<double>(sum), kSingular};
  return {static_cast<double>(sum), static_cast<double>(bound)};
}

struct PopulationCheck {
  double worstDeviation = 0;  // from weight x TraceWeight, over all points
  int pointsOff = 0;          // points off by more than 1e-9
  int pointsUnresolved = 0;   // of those, points whose system double precision cannot resolve
  int pointsWrong = 0;        // points that double precision resolves, and yet off
  int points = 0;             // points checked
};

// The density-matrix elements of a run's system that are populations: P11,
// P22, ...
inline std::vector<std::string> PopulationNames(const engine::ParameterSet& values) {
  std::vector<std::string> names;
  for (const std::string& name : values.GetModel().Elements(values)) {
    const std::string level = name.substr(1, (name.size() - 1) / 2);
    if (name.size() % 2 == 1 && name[0] == 'P' && name == "P" + level + level) names.push_back(name);
  }
  return names;
}

// Runs again with the same values, observing every population, and compares
// each point's weighted sum with weight x TraceWeight (the weight of the
// populations in the system's observation row). A point off by more than
// 1e-9 is looked at again in long double: where the system kept trace
// conservation (its long-double sum within 1e-6 of the weight) and the
// double elimination's first-order error bound is below 1e-6, double
// precision can resolve it, and the point must then be within 1e-6 plus that
// bound. Otherwise the values (magnitudes to 1e+-300, cells spanning
// hundreds of decades) are beyond double precision: the run's duty there is
// only finite points or an error. For values whose run completed; an error
// of the second run propagates.
template <class Physics>
PopulationCheck CheckPopulationSums(engine::ParameterSet values) {
  std::string populations;
  for (const std::string& name : PopulationNames(values)) populations += (populations.empty() ? "" : ",") + name;
  values.observation = engine::ParseObservation(populations);
  const engine::RunResult run = engine::Run(values);
  if (!run.Completed()) std::rethrow_exception(run.fault);

  const auto solution = BuiltSolution<Physics>(values);
  const Physics& physics = solution->Physics();
  auto system = std::make_unique<engine::LiouvilleSystem<Physics::Order>>(solution->System());
  // The populations' weight, negated in the observation row.
  double weight = 0;
  for (int c = 1; c < Physics::Order && weight == 0; ++c) weight = -system->Coefficients(Physics::Order, c);
  const double expected = weight * engine::TraceWeight;
  const std::vector<double> sweep = values.GetModel().SweepFrequencies(values, run.pointCount);

  constexpr double kResolved = 1e-6;
  PopulationCheck check;
  check.points = static_cast<int>(run.intensity.size());
  for (std::size_t k = 0; k < run.intensity.size(); ++k) {
    const double sum = run.intensity[k];
    const double deviation = std::fabs(sum - expected);
    check.worstDeviation = std::max(check.worstDeviation, deviation);
    if (deviation <= 1e-9) continue;
    ++check.pointsOff;
    physics.SetPointCells(system->Coefficients, Physics::PointAt(sweep[k]));
    const auto resolved = [&](const ReferenceSum& reference) {
      return reference.bound <= kResolved && std::fabs(reference.sum - expected) <= kResolved;
    };
    const auto within = [&](const ReferenceSum& reference) { return deviation <= kResolved + reference.bound; };
    ReferenceSum reference = SolveReference(system->Coefficients, false);
    if (resolved(reference) && !within(reference)) {
      // Before calling it wrong, make sure the bound applies at all.
      reference = SolveReference(system->Coefficients, true);
    }
    if (!resolved(reference)) {
      ++check.pointsUnresolved;
    } else if (!within(reference)) {
      ++check.pointsWrong;
    }
  }
  return check;
}

}  // namespace testing_support
