// Whether a fit explains the measured points: the residual against the noise
// the points show, and its structure. The exchanging pair of the acceptance
// tests, with and without noise, fitted by the model that made it and by
// models that cannot describe it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fitting/verdict.h"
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

// The thresholds on their own: twice the noise; a lag-1 correlation beyond
// both 4/sqrt(n) and 0.2; no judging of structure below half the noise.
TEST(FitVerdict, Thresholds) {
  using fitting::detail::JudgeResidual;
  const struct {
    double deviation, correlation;
    std::size_t points;
    Misfit misfit;
  } cases[] = {
      {2.01, 0, 1000, Misfit::AboveNoise},
      {2.0, 0, 1000, Misfit::None},         // twice the noise is still within it
      {1.0, 0.25, 1000, Misfit::Structured},  // chance gives 0.13 here
      {1.0, 0.19, 1000, Misfit::None},        // but a fifth is asked for
      {1.0, 0.3, 100, Misfit::None},          // chance gives 0.4 on 100 points
      {1.0, 0.45, 100, Misfit::Structured},
      {0.49, 0.99, 1000, Misfit::None},  // below half the noise: as exact as it gets
      {0.5, 0.99, 1000, Misfit::Structured},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeResidual(c.deviation, 1.0, c.correlation, c.points), c.misfit)
        << "deviation " << c.deviation << ", correlation " << c.correlation << ", " << c.points << " points";
  }
}

// White noise is judged noise, with its deviation counted on n - fitted
// values; a smooth residual of the same size is not.
TEST(FitVerdict, WhiteNoiseAgainstASmoothResidual) {
  constexpr std::size_t n = 2000;
  std::vector<double> noise(n), smooth(n);
  std::mt19937_64 random(77);
  std::normal_distribution<double> gauss(0, 0.01);
  for (std::size_t i = 0; i < n; ++i) {
    noise[i] = gauss(random);
    smooth[i] = 0.01 * std::sqrt(2.0) * std::sin(0.05 * static_cast<double>(i));
  }
  const auto white = fitting::detail::Judge(noise, 3, 0.01);
  EXPECT_EQ(white.misfit, Misfit::None);
  EXPECT_NEAR(white.noiseRatio, 1, 0.05);
  EXPECT_LT(std::abs(white.residualCorrelation), 4 / std::sqrt(static_cast<double>(n)));
  const auto structured = fitting::detail::Judge(smooth, 3, 0.01);
  EXPECT_EQ(structured.misfit, Misfit::Structured);
  EXPECT_NEAR(structured.residualCorrelation, std::cos(0.05), 1e-3);
  EXPECT_EQ(fitting::detail::LagOneCorrelation(std::vector<double>(10, 0.0)), 0);
}

}  // namespace
