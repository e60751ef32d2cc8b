// Every way a fit can be refused or fail, with its message.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/arithmetic.h"
#include "tests/fitting/synthetic.h"

namespace {

using fitting::FitError;
using fitting::FitOptions;
using fitting::FitResult;
using fitting::MeasuredData;
using fitting::VaryError;

// One expected refusal: fit runs a fit that must throw, usage says whether a VaryError or a
// FitError is expected, and message is compared with the whole of what().
struct Case {
  const char* what;
  std::function<void()> fit;
  bool usage;           // VaryError rather than FitError
  std::string message;  // the whole message
};

// Forwards to FitSpectrum with empty options by default, so each case passes only the start, data,
// vary list or options it changes.
fitting::FitResult FitPair(const engine::ParameterSet& start, const MeasuredData& data,
                           const std::vector<std::string>& vary, const FitOptions& options = {}) {
  return fitting::FitSpectrum(start, data, vary, options);
}

TEST(FitErrors, EachWithItsMessage) {
  const auto pair = fit_testing::ExchangingPair();
  const auto data = fit_testing::ExchangingPairMeasured();
  const std::vector<std::string> exchange{"RT", "DELTA"};
  // Quiet NaN is used twice below: as a measured intensity, which is refused as not finite, and as
  // a range limit, which is refused as not finite.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // These build variants of the pair: with sets keys from text, and observing changes what is
  // observed; each case states only what differs from the pair.
  auto with = [&](const testing_support::KeyTexts& texts) { return testing_support::With(pair, texts); };
  auto observing = [&](const char* observe) { return testing_support::Observing(pair, observe); };
  // With a baseline fitted, a simulated spectrum that is only a constant cannot be told apart from
  // the baseline, so the fit is singular.
  FitOptions baseline;
  baseline.baseline = true;
  // One window per call. range(30, 20) gives a message that names it as 20:30, so the limits may
  // come in either order.
  auto range = [](double lo, double hi) {
    FitOptions options;
    options.ranges = {std::pair{lo, hi}};
    return options;
  };

  // The parameter count in the "fewer points" message is 3 with two keys varied, so the scale
  // counts as a fitted parameter. The fit needs strictly more points than that, so 3 points in the
  // range are refused.
  const std::vector<Case> cases = {
      {"unknown key", [&] { FitPair(pair, data, {"RT", "XYZ"}); }, true,
       "Unknown parameter \"XYZ\" to vary; the parameters that can be fitted are WO, AJB, DELTA, RFF, PHASE, DV, FA, "
       "COREL, ASYM, RT, QA, RJQ, DIPOLE, GB"},
      {"sweep key", [&] { FitPair(pair, data, {"FINC"}); }, true,
       "FINC cannot be varied: the measured frequencies are the points of the simulation"},
      {"FNORM", [&] { FitPair(pair, data, {"FNORM"}); }, true,
       "FNORM cannot be varied: the scale of the simulated spectrum is always fitted"},
      {"key twice", [&] { FitPair(pair, data, {"RT", "DELTA", "RT"}); }, true,
       "RT is listed twice among the parameters to vary"},

      {"start outside the bounds", [&] { FitPair(with({{"ASYM", "1.5"}}), data, {"ASYM"}); }, false,
       "The start value of ASYM (asymmetry of the random fields at A and B) must be between -0.999999 and 1 for the "
       "fit; it is 1.5"},
      {"start below a lower bound", [&] { FitPair(with({{"DV", "-0.01"}}), data, {"DV"}); }, false,
       "The start value of DV (spectrometer window (instrumental broadening, a full width)) must be at least 0 for "
       "the fit; it is -0.01"},
      {"lifetime not positive", [&] { FitPair(with({{"RT", "0"}}), data, exchange); }, false,
       "The start value of RT (mean life of the A-B exchange) must be above 0 for the fit; it is 0"},
      {"start the run refuses", [&] { FitPair(with({{"ASYM", "-1"}}), data, {"DELTA"}); }, false,
       "The run refuses the start values: Floating point division by zero"},

      {"x and y of different lengths", [&] { FitPair(pair, {{0, 1, 2}, {0, 1}}, exchange); }, false,
       "The measured spectrum has 3 frequencies but 2 intensities"},
      {"one point", [&] { FitPair(pair, {{0}, {1}}, exchange); }, false,
       "The measured spectrum has fewer than 2 points"},
      {"not a number", [&] { FitPair(pair, {{0, 1, 2}, {0, nan, 2}}, exchange); }, false,
       "The measured spectrum has a value that is not a finite number at point 2"},
      {"frequencies out of order", [&] { FitPair(pair, {{0, 1, 1, 2}, {0, 1, 2, 3}}, exchange); }, false,
       "The measured frequencies neither rise nor fall throughout: point 3 (1 Hz) breaks the order"},
      {"no point in the range", [&] { FitPair(pair, data, exchange, range(30, 20)); }, false,
       "No measured point lies in the range 20:30 (the spectrum runs from -12 to 12 Hz)"},
      {"range not finite", [&] { FitPair(pair, data, exchange, range(0, nan)); }, false,
       "The fit range must have finite limits"},
      {"fewer points than parameters", [&] { FitPair(pair, data, exchange, range(0, 0.05)); }, false,
       "The fit has 3 parameters but only 3 measured points in the range; it needs more points than parameters"},
      {"measured spectrum all zero", [&] { FitPair(pair, {data.x, std::vector<double>(data.x.size())}, exchange); },
       false, "The measured spectrum is zero at every point fitted"},

      {"nothing observed", [&] { FitPair(observing("none"), data, exchange); }, false,
       "The fit is singular: the simulated spectrum has no signal in the fitted points that could be scaled to the "
       "measured one"},
      {"only a constant observed, with a baseline",
       [&] { FitPair(observing("P11,P22,P33,P44"), data, exchange, baseline); }, false,
       "The fit is singular: the simulated spectrum has no signal in the fitted points that could be scaled to the "
       "measured one"},
  };
  // A case that returns normally fails. Each thrown message is compared in full, and a thrown type
  // other than these two escapes and fails the test.
  for (const Case& c : cases) {
    try {
      c.fit();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const VaryError& error) {
      EXPECT_TRUE(c.usage) << c.what << ": a usage error";
      EXPECT_EQ(error.what(), c.message) << c.what;
    } catch (const FitError& error) {
      EXPECT_FALSE(c.usage) << c.what << ": not a usage error";
      EXPECT_EQ(error.what(), c.message) << c.what;
    }
  }
}

// The exchange fit on its own spectrum function, so that the function can
// misbehave.
fitting::FitResult FitWith(const fitting::SpectrumFunction& spectrum, const FitOptions& options = {}) {
  // Only DELTA varies, so values[0] in every spectrum function below is the trial DELTA.
  const std::vector<std::string> delta{"DELTA"};
  // ResolveVary turns the names into fit parameters taken from the start; FitParameters then uses
  // them with the given spectrum function instead of the model's own.
  const auto parameters = fitting::ResolveVary(fit_testing::ExchangingPairStart(), delta);
  return fitting::FitParameters(parameters, spectrum, fit_testing::ExchangingPairMeasured(), options);
}

// The pair's spectrum at DELTA, broadened through the window (DV widens each
// line by half of itself).
std::vector<double> PairSpectrum(double delta, std::span<const double> x, double broadening) {
  engine::ParameterSet p = fit_testing::ExchangingPair();
  p.Set("DELTA", delta);
  // The comment above says DV widens each line by half of itself. Adding 2 * broadening therefore
  // widens each line by broadening; for example, broadening 0.5 adds 1 to DV.
  p.Set("DV", p["DV"] + 2 * broadening);
  return engine::Simulate(p, x, 1);
}

// A fit whose minimiser gives up, or that reaches its limit, returns the
// best values it found and says why it stopped; never nothing.
TEST(FitErrors, AFitThatDoesNotConvergeOrFailsReturnsItsBestValues) {
  // A run that refuses every value but the start: not even a derivative.
  // The start comes back, without errors.
  const FitResult refusing =
      FitWith([&](std::span<const double> values, std::span<const double> x, double broadening) {
        // Every value except the start value 5 throws. A derivative needs a value other than the
        // start, so no derivative and no error estimate can be formed.
        if (values[0] != 5) throw engine::ArithmeticError(engine::kOverflow);
        return PairSpectrum(values[0], x, broadening);
      });
  // The stop reason names the minimiser's failure, and after that names the run's refusal with the
  // engine's text for the overflow.
  EXPECT_TRUE(refusing.stopped.starts_with("the minimiser failed: ")) << refusing.stopped;
  EXPECT_TRUE(refusing.stopped.ends_with(" (the run refused trial values: Floating point overflow)"))
      << refusing.stopped;
  ASSERT_EQ(refusing.parameters.size(), 1u);
  EXPECT_EQ(refusing.parameters[0].value, 5);
  EXPECT_FALSE(refusing.parameters[0].error);
  // No step was accepted, so the rms is still the rms of the start.
  EXPECT_EQ(refusing.rms, refusing.startRms);
  EXPECT_EQ(fitting::FitStop(refusing),
            "The fit stopped before it converged: " + refusing.stopped + "; the values are the best it found");
  // The report carries the FitStop sentence on a line of its own.
  EXPECT_NE(fitting::FormatFitReport(refusing).find("\n" + fitting::FitStop(refusing) + "\n"), std::string::npos);

  // Bounded: the search stops at the limit, counted in spectra, and the
  // errors at its end come on top.
  FitOptions bounded;
  // The limit counts calls to the spectrum function, and each call is one spectrum.
  bounded.maxEvaluations = 4;
  const FitResult limited =
      FitWith([&](std::span<const double> values, std::span<const double> x, double broadening) {
        return PairSpectrum(values[0], x, broadening);
      }, bounded);
  EXPECT_EQ(limited.stopped, "it reached the limit of 4 spectra");
  EXPECT_LT(limited.rms, limited.startRms);
  // Computing the errors at the end takes a few spectra beyond the limit, so up to 4 + 3 calls are
  // allowed.
  EXPECT_LE(limited.evaluations, 4 + 3);
  EXPECT_TRUE(limited.parameters[0].error);

  // Out of time before the search began: the start comes back, with its errors.
  FitOptions instant;
  // 1e-9 s has already passed before the first step, so the search makes no step. The reason
  // prints the limit as 1e-09.
  instant.maxSeconds = 1e-9;
  const FitResult late =
      FitWith([&](std::span<const double> values, std::span<const double> x, double broadening) {
        return PairSpectrum(values[0], x, broadening);
      }, instant);
  EXPECT_EQ(late.stopped, "it reached the time limit of 1e-09 s");
  EXPECT_EQ(late.parameters[0].value, 5);
  EXPECT_EQ(late.rms, late.startRms);
  // The error is still estimated at the start value, unlike the refusing run above, because this
  // run can evaluate values other than the start.
  EXPECT_TRUE(late.parameters[0].error);
}

}  // namespace
