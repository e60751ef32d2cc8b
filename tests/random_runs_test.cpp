// Ten thousand random parameter sets per program, drawn the way people type
// them and beyond: zeros of both signs, the near-zero boundary at 1e-6, huge
// and tiny magnitudes up to 1e+-300, strong RF fields, broken sweeps and the
// odd bad text. Every run must complete with a finite table or end with the
// message of its fault, write nothing past its points, and a completed run's
// populations must sum to the trace weight within rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "engine/conversions.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "programs/program.h"
#include "tests/run_properties.h"

namespace {

using testing_support::RunVerdict;

constexpr int kSets = 10000;
constexpr int kMaxPoints = 50;

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}

  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
  int Integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  template <class Items>
  const auto& OneOf(const Items& items) {
    return items[static_cast<std::size_t>(Integer(0, static_cast<int>(std::size(items)) - 1))];
  }

  static std::string Number(double value, const char* format = "%.17g") {
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
  }

  // The text of one edit whose designed value is `designed`; a tame text
  // stays within the magnitudes of real spectra.
  std::string Text(std::string_view designedText, bool tame = false) {
    static const char* const kZeros[] = {"0", "-0", "0.0", "-0.0", "0e5", " 0 "};
    static const char* const kBoundary[] = {"1e-6",        "-1e-6",        "0.000001",   "-0.000001",
                                            "9.999999e-7", "-9.999999e-7", "1.000001e-6", "-1.000001e-6"};
    static const char* const kBad[] = {"abc", "1,5", "", "--1", "1e", "."};
    const double designed = std::stod(std::string(designedText));
    const double sign = Chance(0.5) ? 1 : -1;
    const double roll = Uniform(0, 1);
    if (roll < 0.003) return OneOf(kBad);
    if (roll < 0.15) return std::string(designedText);
    if (roll < 0.25) return OneOf(kZeros);
    if (roll < 0.35) return OneOf(kBoundary);
    if (roll < 0.45 && !tame) return Number(sign * std::pow(10.0, Uniform(6, 300)), Chance(0.5) ? "%.17g" : "%.3g");
    if (roll < 0.55 && !tame) return Number(sign * std::pow(10.0, -Uniform(6, 300)), Chance(0.5) ? "%.17g" : "%.3g");
    return Number(designed == 0 ? Uniform(-10, 10) : designed * Uniform(-3, 3), Chance(0.5) ? "%.17g" : "%g");
  }

 private:
  std::mt19937_64 rng_;
};

// The values of one set: each key from a drawn text, as a first run reads
// them. A text that is no number ends the set with its message, as the
// window shows it.
engine::ParameterSet DrawValues(Draw& draw, const engine::Model& model, std::string& badText) {
  const bool tame = draw.Chance(0.25);
  engine::ParameterSet values(model);
  const auto set = [&](const engine::Parameter& parameter, const std::string& text) {
    try {
      values.Set(parameter.key, engine::ValueOfText(parameter, text));
    } catch (const engine::ConversionError& error) {
      if (badText.empty()) badText = error.what();
    }
  };
  for (const engine::Parameter& parameter : model.Parameters()) set(parameter, draw.Text(parameter.defaultText, tame));
  // The spectrometer frequency only labels the axis; its refusal is no run's.
  values.Set("SF", std::fabs(values["SF"]));
  // The instrument's Gaussian is a width; its refusal is tested by name too.
  values.Set("GB", std::fabs(values["GB"]));

  // RF fields up to 1e6 as often as anything else.
  if (draw.Chance(0.3)) set(*model.Find("RFF"), Draw::Number(draw.Uniform(0, 1e6)));

  // Mostly sweeps of up to 50 points, sometimes anything at all.
  if (draw.Chance(0.8)) {
    const double start = std::stod(model.Find("FMIN")->defaultText) + draw.Uniform(-50, 50);
    const double step = std::stod(model.Find("FINC")->defaultText) * draw.Uniform(0.1, 100);
    set(*model.Find("FMIN"), Draw::Number(start));
    set(*model.Find("FINC"), Draw::Number(step));
    set(*model.Find("FMAX"), Draw::Number(start + draw.Integer(-3, kMaxPoints) * step));
  }

  if (draw.Chance(0.25)) {
    values.observation.kind = engine::Observation::Kind::Elements;
    for (const std::string& name : model.Elements(values)) {
      if (draw.Chance(0.5)) values.observation.elements.push_back(name);
    }
  }
  return values;
}

// The values a failing set ran with, to reproduce it through cwnmr.
std::string Describe(const engine::ParameterSet& values) {
  std::string text;
  const auto parameters = values.GetModel().Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    text += parameters[i].key + "=" + Draw::Number(values.At(i)) + " ";
  }
  return text + "--observe " + engine::ObservationText(values.observation);
}

template <class Physics>
void RandomRuns(const programs::Program& program, std::uint64_t seed) {
  const engine::Model& model = program.model();
  Draw draw(seed);
  std::map<std::string, int> outcomes;
  int populationChecks = 0, pointsChecked = 0, pointsOff = 0, pointsUnresolved = 0;
  double worstDeviation = 0;
  for (int set = 0; set < kSets; ++set) {
    std::string badText;
    engine::ParameterSet values = DrawValues(draw, model, badText);
    RunVerdict verdict;
    if (!badText.empty()) {
      verdict.kind = RunVerdict::Failed;
      verdict.message = badText;
    } else {
      testing_support::CapSweep(values, kMaxPoints);
      verdict = testing_support::CheckedRun(program, values);
    }

    // A third of the sets go on: a few edits left with new texts, and a
    // second run under the near-zero rule.
    if (verdict.kind != RunVerdict::Failed && draw.Chance(0.33)) {
      for (int n = draw.Integer(1, 3); n > 0; --n) {
        const auto& parameter = draw.OneOf(model.Parameters());
        if (parameter.role == engine::Role::Axis || parameter.key == "GB") continue;
        try {
          values.Set(parameter.key, engine::ValueOfTypedText(parameter, draw.Text(parameter.defaultText)));
        } catch (const engine::ConversionError&) {
        }
      }
      testing_support::CapSweep(values, kMaxPoints);
      verdict = testing_support::CheckedRun(program, values);
    }

    const std::string kind = testing_support::OutcomeKind(verdict);
    ++outcomes[kind];
    ASSERT_TRUE(verdict.violation.empty()) << "set " << set << ": " << verdict.violation << "\n" << Describe(values);

    if (verdict.kind == RunVerdict::Completed) {
      try {
        const auto check = testing_support::CheckPopulationSums<Physics>(values);
        ++populationChecks;
        pointsChecked += check.points;
        pointsOff += check.pointsOff;
        pointsUnresolved += check.pointsUnresolved;
        worstDeviation = std::max(worstDeviation, check.worstDeviation);
        ASSERT_EQ(check.pointsWrong, 0) << "set " << set << ": populations off by " << check.worstDeviation << "\n"
                                        << Describe(values);
      } catch (const engine::ArithmeticError& error) {
        ++outcomes[std::string("population sum: ") + error.what()];
      }
    }
  }

  std::string summary;
  for (const auto& [kind, count] : outcomes) summary += "  " + std::to_string(count) + "  " + kind + "\n";
  std::printf("%d parameter sets:\n%s"
              "population sums of %d completed runs, %d points: %d off by more than 1e-9 (worst %.3g),\n"
              "  %d of them beyond double precision, the rest within 1e-6 of it\n",
              kSets, summary.c_str(), populationChecks, pointsChecked, pointsOff, worstDeviation, pointsUnresolved);
  // The draw must reach the sweep often, not only the error paths (reversed
  // sweeps, about a tenth of the draw, are refused before it).
  EXPECT_GT(outcomes["completed"], kSets / 5);
}

TEST(RandomRuns, TwoSpin) { RandomRuns<duolex::TwoSpinModel>(programs::Duolex(), 20261217); }
TEST(RandomRuns, ThreeSpin) { RandomRuns<trilex::ThreeSpinModel>(programs::Trilex(), 20261218); }

}  // namespace
