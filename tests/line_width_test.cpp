// The line widths that the README and the User Guide state: DV adds its own
// value to a line's full width at half height in duolex and twice its value
// in trilex and polylex; a random field F adds 2F²/π Hz. Measured on an
// isolated, unsaturated line of each program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/run.h"
#include "programs/program.h"
#include "tests/test_support.h"

namespace {

using testing_support::KeyTexts;

// The full width at half height of the tallest line, between the
// interpolated crossings of half its height.
double FullWidthAtHalfHeight(const engine::RunResult& run) {
  const std::vector<double>& y = run.intensity;
  const auto top = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
  const double half = y[top] / 2;
  const auto crossing = [&](int step) {
    std::size_t k = top;
    while (k > 0 && k + 1 < y.size() && y[k] > half) k = static_cast<std::size_t>(static_cast<long>(k) + step);
    const std::size_t inside = static_cast<std::size_t>(static_cast<long>(k) - step);
    return run.frequency[inside] +
           (half - y[inside]) * (run.frequency[k] - run.frequency[inside]) / (y[k] - y[inside]);
  };
  return std::fabs(crossing(1) - crossing(-1));
}

double Width(const programs::Program& program, KeyTexts keys, double DV, double F) {
  keys.emplace_back("DV", std::to_string(DV));
  for (const engine::Parameter& parameter : program.model().Parameters()) {
    const std::string& key = parameter.key;
    if (key == "FA" || key == "FB" || key == "FC" || key == "F1" || key == "F2") keys.emplace_back(key, std::to_string(F));
  }
  const engine::RunResult run = engine::Run(testing_support::Values(program.model(), keys), {1});
  return FullWidthAtHalfHeight(run);
}

TEST(LineWidths, DvAndRandomFieldsAddWhatTheGuideSays) {
  const struct {
    const programs::Program& program;
    KeyTexts isolated;   // lines 20 Hz apart, no coupling, only random-field relaxation
    double widthPerDv;   // FWHH per unit of DV
  } cases[] = {
      {programs::Duolex(),
       {{"WO", "0"}, {"DELTA", "40"}, {"AJB", "0"}, {"FMIN", "10"}, {"FMAX", "30"}, {"FINC", "0.004"},
        {"COREL", "0"}, {"QA", "0"}, {"DIPOLE", "0"}},
       1},
      {programs::Trilex(),
       {{"VA", "600"}, {"VB", "620"}, {"VC", "640"}, {"JAB", "0"}, {"JAC", "0"}, {"JBC", "0"}, {"FMIN", "590"},
        {"FMAX", "610"}, {"FINC", "0.004"}, {"QA", "0"}, {"DAB", "0"}, {"DAC", "0"}, {"DBC", "0"}},
       2},
      {programs::Polylex(),
       {{"N", "2"}, {"V1", "600"}, {"V2", "620"}, {"J12", "0"}, {"FMIN", "590"}, {"FMAX", "610"}, {"FINC", "0.004"},
        {"Q1", "0"}, {"Q2", "0"}, {"DP12", "0"}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program.name));
    const double narrow = Width(c.program, c.isolated, 1e-9, 0.5);
    EXPECT_NEAR(narrow, 2 * 0.25 / M_PI, 0.005);                 // 2F²/π at F = 0.5
    EXPECT_NEAR(Width(c.program, c.isolated, 1e-9, 1.0), 2 / M_PI, 0.01);
    EXPECT_NEAR(Width(c.program, c.isolated, 0.5, 0.5) - narrow, 0.5 * c.widthPerDv, 0.01);
  }
}

}  // namespace
