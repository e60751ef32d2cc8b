// Whether a fit explains the measured points: the residual against the noise
// the points show, and its structure. The exchanging pair of the acceptance
// tests, with and without noise, fitted by the model that made it and by
// models that cannot describe it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/fitting/synthetic.h"

namespace {

using fitting::Misfit;

const std::vector<std::string> kExchange{"RT", "DELTA"};

engine::ParameterSet Start() { return fit_testing::ExchangingPairStart(); }

double Largest(const std::vector<double>& y) {
  double largest = 0;
  for (double v : y) largest = std::max(largest, std::abs(v));
  return largest;
}

TEST(FitVerdict, ResidualAgainstTheNoiseTheMeasuredPointsShow) {
  const auto noiseFree = fit_testing::Measured(fit_testing::ExchangingPair(), -12, 12, 0.02, 0, 1);
  const auto noisy = fit_testing::ExchangingPairMeasured();  // 1 % of the largest intensity
  const double largest = Largest(noisy.y);
  // An impurity line at -10 Hz, 30 % of the largest intensity.
  auto impurity = noisy;
  for (std::size_t k = 0; k < impurity.x.size(); ++k) {
    const double d = impurity.x[k] + 10;
    impurity.y[k] += largest * 0.3 * 0.09 / (d * d + 0.09);
  }
  // A baseline that rises by 3 % of the largest intensity across the
  // spectrum: the constant baseline of the model takes its mean, and what
  // is left, smaller than the noise, runs smoothly from point to point.
  auto sloping = noisy;
  for (std::size_t k = 0; k < sloping.x.size(); ++k) sloping.y[k] += 0.03 * largest * sloping.x[k] / 24;
  // The pair's coupling is 1.5 Hz; models that hold it elsewhere.
  auto coupling = [](const char* ajb) {
    return testing_support::With(Start(), {{"AJB", ajb}});
  };
  fitting::FitOptions baseline;
  baseline.baseline = true;

  const struct {
    const char* what;
    const fitting::MeasuredData& data;
    engine::ParameterSet start;
    fitting::FitOptions options;
    Misfit misfit;
  } cases[] = {
      {"noise-free, the model that made it", noiseFree, Start(), {}, Misfit::None},
      {"noisy, the model that made it", noisy, Start(), {}, Misfit::None},
      // Errors that look tiny on a wrong answer (DELTA 6.15 +- 0.006, truth 6).
      {"noise-free, the coupling held at 1 Hz", noiseFree, coupling("1"), {}, Misfit::AboveNoise},
      // Near coalescence the noise hides that difference: nothing to say.
      {"noisy, the coupling held at 1 Hz", noisy, coupling("1"), {}, Misfit::None},
      // Within 1.5 times the noise, but systematic.
      {"noisy, the coupling held at 3 Hz", noisy, coupling("3"), {}, Misfit::Structured},
      {"noisy, an impurity line the model lacks", impurity, Start(), {}, Misfit::AboveNoise},
      {"noisy, a sloping baseline the model lacks", sloping, Start(), baseline, Misfit::Structured},
  };
  for (const auto& c : cases) {
    const fitting::FitResult result = fitting::FitSpectrum(c.start, c.data, kExchange, c.options);
    EXPECT_EQ(result.misfit, c.misfit) << c.what << ": residual " << result.noiseRatio << " times the noise "
                                       << result.noise << ", lag-1 correlation " << result.residualCorrelation;
    const std::string report = fitting::FormatFitReport(result);
    EXPECT_EQ(report.find("not meaningful") == std::string::npos, c.misfit == Misfit::None) << c.what << "\n"
                                                                                          << report;
  }
}

}  // namespace
