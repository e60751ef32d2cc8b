// What must hold after any Calculate, whatever the user typed: the run ends
// with a finite table, a refusal or the message of its error; no non-finite
// value ever reaches the table; nothing is written past the points the run
// counted; and the populations of a finished run sum to the trace weight.
// Shared by the random-parameter tests and the fuzz targets.
#pragma once

#include <algorithm>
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
      if (!verdict.message.starts_with("Too many data points ")) verdict.violation = "refused without the message";
      break;
    case RunVerdict::Failed:
      if (written != 0 && written > table.PointCount) verdict.violation = "failed run wrote past its count";
      if (verdict.message.empty()) verdict.violation = "error without a message";
      break;
  }
  return verdict;
}

// How far rounding alone can move the population sum at one point. The sum
// is exact only through trace conservation: the population rows add up to
// -n TraceWeight times the population unknowns, every other column adding up
// to zero. Rounding in the cells and in the elimination breaks that identity
// by about n eps |A| |x|, so the bound needs the size of the solution, which
// a long-double elimination of the same system gives. Infinite for a system
// that long double cannot solve either.
template <int N>
double PopulationSumRoundingBound(const engine::BorderedMatrix<N>& system) {
  constexpr int n = N - 1;
  std::vector<long double> m(static_cast<std::size_t>(n) * (n + 1));
  auto at = [&](int r, int c) -> long double& { return m[static_cast<std::size_t>(r) * (n + 1) + c]; };
  long double largest = 0;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c <= n; ++c) {
      at(r, c) = system(r + 1, c + 1);
      largest = std::max(largest, std::fabs(at(r, c)));
    }
  }
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int r = k + 1; r < n; ++r) {
      if (std::fabs(at(r, k)) > std::fabs(at(pivot, k))) pivot = r;
    }
    if (at(pivot, k) == 0) return std::numeric_limits<double>::infinity();
    for (int c = k; c <= n; ++c) std::swap(at(k, c), at(pivot, c));
    for (int r = k + 1; r < n; ++r) {
      const long double factor = at(r, k) / at(k, k);
      for (int c = k; c <= n; ++c) at(r, c) -= factor * at(k, c);
    }
  }
  long double solutionSize = 1;
  for (int k = n - 1; k >= 0; --k) {
    long double x = at(k, n);
    for (int c = k + 1; c < n; ++c) x -= at(k, c) * at(c, n);
    at(k, n) = x / at(k, k);
    solutionSize = std::max(solutionSize, std::fabs(at(k, n)));
  }
  const long double bound = 1000.0L * n * std::numeric_limits<double>::epsilon() * largest * solutionSize;
  return std::isfinite(bound) ? static_cast<double>(bound) : std::numeric_limits<double>::infinity();
}

struct PopulationCheck {
  double worstExcess = 0;  // largest deviation beyond the rounding bound, 0 when within
  double worstDeviation = 0;
};

// Runs again with the same parameters, observing every population, and
// compares each point's weighted sum with weight x TraceWeight. Points off by
// more than 1e-9 are measured against their rounding bound. Only for a
// program whose last run completed; a run that the second Calculate ends with
// an error propagates it.
template <class Model>
PopulationCheck CheckPopulationSums(engine::Program<Model>& program, const engine::RunInputs& inputs) {
  const auto boxes = Model::ObservationBoxes();
  const auto population = std::find_if(boxes.begin(), boxes.end(), [](const auto& b) { return b.population; });
  const double expected = population->weight * engine::TraceWeight;
  const PopulationInputs populations(inputs, boxes);
  DiscardedMessages messages;
  program.CalculateClick(populations, messages);

  PopulationCheck check;
  auto& model = program.model;
  model.StartSweep();
  for (std::int32_t j = 1; j <= program.Spectrum.PointCount + 1; ++j) {
    const engine::SweepPoint point = model.Point(j);
    const double deviation = std::fabs(program.Spectrum.Intensity[j - 1] - expected);
    check.worstDeviation = std::max(check.worstDeviation, deviation);
    if (deviation <= 1e-9) continue;
    model.SetPointCells(program.System.Coefficients, point);
    const double bound = PopulationSumRoundingBound(program.System.Coefficients);
    check.worstExcess = std::max(check.worstExcess, deviation > bound ? deviation - bound : 0.0);
  }
  return check;
}

}  // namespace testing_support
