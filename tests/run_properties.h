// What must hold after any Calculate, whatever the user typed: the run ends
// with a finite table, a refusal or the message of its error; no non-finite
// value ever reaches the table; nothing is written past the points the run
// counted; and the populations of a finished run sum to the trace weight.
// Shared by the random-parameter tests and the fuzz targets.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/constants.h"
#include "engine/errors.h"
#include "engine/observation.h"
#include "engine/parameters.h"
#include "engine/program.h"
#include "engine/run_io.h"

namespace testing_support {

// Table entries that the run has not written. A NaN with a payload that no
// arithmetic produces, compared bit for bit.
inline constexpr std::uint64_t kUnwrittenBits = 0x7ff4'dead'beef'0001;

inline bool Unwritten(double value) { return std::bit_cast<std::uint64_t>(value) == kUnwrittenBits; }

template <class Model>
double& FieldValue(engine::Program<Model>& program, std::string_view key) {
  return program.RunParameters.*engine::FindByKey(Model::Fields(), key)->value;
}

// Keeps a sweep at most maxPoints long: a longer one is moved onto a single
// point at FMIN. Counts beyond the table's limit are left alone, because their
// refusal is quick and is itself worth exercising.
template <class Model>
void CapSweep(engine::Program<Model>& program, int maxPoints) {
  const double fmin = FieldValue(program, "FMIN");
  const double q = (FieldValue(program, "FMAX") - fmin) / FieldValue(program, "FINC");
  const double count = std::trunc(q) + 1;
  if (std::isfinite(count) && count > maxPoints && count <= engine::MaxPointCount) FieldValue(program, "FMAX") = fmin;
}

// The first-run intake as Calculate makes it, done ahead so that the sweep
// can be capped. A bad text leaves the intake pending, and Calculate meets it
// again with its message.
template <class Model>
void IntakeWithShortSweep(engine::Program<Model>& program, const engine::RunInputs& inputs, int maxPoints) {
  try {
    program.FirstRunIntake(inputs);
    CapSweep(program, maxPoints);
  } catch (const engine::ConversionError&) {
  }
}

// Observe exactly the populations, each with its box weight.
class PopulationInputs : public engine::RunInputs {
 public:
  PopulationInputs(const engine::RunInputs& inner, std::span<const engine::ObservationBox> boxes)
      : inner_(inner), boxes_(boxes) {}
  std::string EditText(std::string_view edit) const override { return inner_.EditText(edit); }
  bool IsChecked(std::string_view box) const override {
    if (box == engine::kDensityMatrixSelect) return true;
    if (box == engine::kSpecDumpCheckBox) return false;
    const auto found = std::find_if(boxes_.begin(), boxes_.end(), [&](const auto& b) { return b.control == box; });
    return found != boxes_.end() && found->population;
  }

 private:
  const engine::RunInputs& inner_;
  std::span<const engine::ObservationBox> boxes_;
};

class DiscardedMessages : public engine::MessageSink {
 public:
  void ShowMessage(const std::string& text) override { last = text; }
  std::string last;
};

struct RunVerdict {
  enum Kind { Completed, Refused, Failed } kind = Completed;
  std::string message;    // the error's message, or the refusal
  std::string violation;  // empty when every property holds
  std::int32_t written = 0;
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
  // A fault, perhaps with its likeliest cause on a second line.
  const std::string firstLine = message.substr(0, message.find('\n'));
  const bool hinted = firstLine.size() == message.size() || message.substr(firstLine.size()).starts_with("\nLikely cause: ");
  for (const char* fault : {engine::kDivisionByZero, engine::kOverflow, engine::kInvalidOperation}) {
    if (firstLine == fault && hinted) return fault;
  }
  return "";
}

// One Calculate on a table marked unwritten, then the checks of the table.
template <class Model>
RunVerdict CheckedCalculate(engine::Program<Model>& program, const engine::RunInputs& inputs) {
  auto& table = program.Spectrum;
  table.Frequency.fill(std::bit_cast<double>(kUnwrittenBits));
  table.Intensity.fill(std::bit_cast<double>(kUnwrittenBits));
  RunVerdict verdict;
  DiscardedMessages messages;
  try {
    if (program.CalculateClick(inputs, messages) == engine::RunOutcome::Refused) {
      verdict.kind = RunVerdict::Refused;
      verdict.message = messages.last;
    }
  } catch (const engine::Error& error) {
    verdict.kind = RunVerdict::Failed;
    verdict.message = error.what();
  }

  const auto size = static_cast<std::int32_t>(table.Frequency.size());
  std::int32_t written = 0;
  while (written < size && !Unwritten(table.Frequency[written])) ++written;
  verdict.written = written;
  for (std::int32_t k = 0; k < size; ++k) {
    const bool inside = k < written;
    if (Unwritten(table.Intensity[k]) == inside || Unwritten(table.Frequency[k]) == inside) {
      verdict.violation = "table entry " + std::to_string(k) + " written out of order";
      return verdict;
    }
    if (inside && !(std::isfinite(table.Frequency[k]) && std::isfinite(table.Intensity[k]))) {
      verdict.violation = "non-finite value in table entry " + std::to_string(k);
      return verdict;
    }
  }
  if (table.PointCount > engine::MaxPointCount) verdict.violation = "PointCount beyond the table";
  switch (verdict.kind) {
    case RunVerdict::Completed:
      if (written != std::max(table.PointCount + 1, 0)) {
        verdict.violation = "completed run wrote " + std::to_string(written) + " entries for PointCount " +
                            std::to_string(table.PointCount);
      }
      break;
    case RunVerdict::Refused:
      if (written != 0) verdict.violation = "refused run computed points";
      break;
    case RunVerdict::Failed:
      if (written != 0 && written > table.PointCount) verdict.violation = "failed run wrote past its count";
      break;
  }
  if (OutcomeKind(verdict).empty()) verdict.violation = "run ended with an unexpected message: " + verdict.message;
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
};

// Runs again with the same parameters, observing every population, and
// compares each point's weighted sum with weight x TraceWeight. A point off
// by more than 1e-9 is looked at again in long double: where the system kept
// trace conservation (its long-double sum within 1e-6 of the weight) and the
// double elimination's first-order error bound is below 1e-6, double precision
// can resolve it, and the point must then be within 1e-6 plus that bound.
// Otherwise the parameters (magnitudes to 1e+-300, cells spanning hundreds of
// decades) are beyond double precision: the run's duty there is only a finite
// table or an error. Only for a program whose last run completed; an error of
// the second Calculate propagates.
template <class Model>
PopulationCheck CheckPopulationSums(engine::Program<Model>& program, const engine::RunInputs& inputs) {
  const auto boxes = Model::ObservationBoxes();
  const auto population = std::find_if(boxes.begin(), boxes.end(), [](const auto& b) { return b.population; });
  const double expected = population->weight * engine::TraceWeight;
  const PopulationInputs populations(inputs, boxes);
  DiscardedMessages messages;
  program.CalculateClick(populations, messages);

  constexpr double kResolved = 1e-6;
  PopulationCheck check;
  auto& model = program.model;
  model.StartSweep();
  for (std::int32_t j = 1; j <= program.Spectrum.PointCount + 1; ++j) {
    const engine::SweepPoint point = model.Point(j);
    const double sum = program.Spectrum.Intensity[j - 1];
    const double deviation = std::fabs(sum - expected);
    check.worstDeviation = std::max(check.worstDeviation, deviation);
    if (deviation <= 1e-9) continue;
    ++check.pointsOff;
    model.SetPointCells(program.System.Coefficients, point);
    const auto resolved = [&](const ReferenceSum& reference) {
      return reference.bound <= kResolved && std::fabs(reference.sum - expected) <= kResolved;
    };
    const auto within = [&](const ReferenceSum& reference) { return deviation <= kResolved + reference.bound; };
    ReferenceSum reference = SolveReference(program.System.Coefficients, false);
    if (resolved(reference) && !within(reference)) {
      // Before calling it wrong, make sure the bound applies at all.
      reference = SolveReference(program.System.Coefficients, true);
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
