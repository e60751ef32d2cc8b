// The sweep on several threads gives the bits of the plain loop, and a fault
// ends it where the plain loop would have ended; the simulation at arbitrary
// frequencies gives the run's bits at the run's own points.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/run.h"
#include "programs/program.h"
#include "tests/test_support.h"

namespace {

using testing_support::Values;

struct Outcome {
  std::int32_t count = 0;
  std::vector<std::uint64_t> frequency, intensity;  // the points kept, as bits
  std::string error;
  std::string finish;  // the finish message up to its time
};

std::vector<std::uint64_t> Bits(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  for (double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

// One run on `threads` threads.
Outcome RunOn(const programs::Program& program, const engine::ParameterSet& values, int threads) {
  Outcome outcome;
  try {
    const engine::RunResult result = engine::Run(values, {threads});
    outcome.count = result.pointCount;
    outcome.frequency = Bits(result.frequency);
    outcome.intensity = Bits(result.intensity);
    if (result.Completed()) {
      const std::string finish = program.finishMessage(result);
      outcome.finish = finish.substr(0, finish.find("time"));
    } else {
      std::rethrow_exception(result.fault);
    }
  } catch (const engine::Error& error) {
    outcome.error = error.what();
  }
  return outcome;
}

void ExpectTheSameOnEveryThreadCount(const programs::Program& program, const engine::ParameterSet& values,
                                     const char* what) {
  const Outcome serial = RunOn(program, values, 1);
  for (int threads : {2, 3, 8, 0}) {
    const Outcome parallel = RunOn(program, values, threads);
    EXPECT_EQ(parallel.count, serial.count) << what << ", " << threads << " threads";
    EXPECT_EQ(parallel.error, serial.error) << what << ", " << threads << " threads";
    EXPECT_EQ(parallel.finish, serial.finish) << what << ", " << threads << " threads";
    EXPECT_TRUE(parallel.frequency == serial.frequency) << what << ", " << threads << " threads";
    EXPECT_TRUE(parallel.intensity == serial.intensity) << what << ", " << threads << " threads";
  }
}

const programs::Program& Duolex() { return programs::Duolex(); }
const programs::Program& Trilex() { return programs::Trilex(); }

TEST(SweepThreads, EveryThreadCountGivesTheBitsOfThePlainLoop) {
  ExpectTheSameOnEveryThreadCount(Duolex(), Values(Duolex().model()), "two-spin defaults");
  ExpectTheSameOnEveryThreadCount(Duolex(), Values(Duolex().model(), {{"PHASE", "30"}, {"FINC", "0.0009"}}),
                                  "two-spin, 22223 points with dispersion");
  ExpectTheSameOnEveryThreadCount(Trilex(), Values(Trilex().model()), "three-spin defaults");
  // A strong field makes single-quantum rows pivots of the first steps: the
  // sweep then solves every point in full instead of from the remainder.
  ExpectTheSameOnEveryThreadCount(Trilex(), Values(Trilex().model(), {{"RFF", "100000"}}), "three-spin in full");
  ExpectTheSameOnEveryThreadCount(Trilex(), Values(Trilex().model(), {}, "P11,P22,P33,P44,P55,P66,P77,P88"),
                                  "three-spin populations");
}

TEST(SweepThreads, AFaultEndsThePointsBeforeTheFirstFaultyPoint) {
  // From about point 2300 on, the double-quantum cell 4 Pi f overflows: the
  // run keeps the points before it, and the error is that point's.
  const auto twoSpin = Values(Duolex().model(), {{"FMIN", "1.2e307"}, {"FMAX", "1.7e307"}, {"FINC", "1e303"}});
  const Outcome serial = RunOn(Duolex(), twoSpin, 1);
  ASSERT_EQ(serial.error, "Floating point overflow");
  ASSERT_EQ(serial.count, 5000);
  EXPECT_GT(serial.frequency.size(), 2000u);
  EXPECT_LT(serial.frequency.size(), 2500u);
  ExpectTheSameOnEveryThreadCount(Duolex(), twoSpin, "two-spin overflow");

  // Here the triple-quantum cell 2 Pi (nu - 3 f) overflows from about point 1500.
  const auto threeSpin = Values(Trilex().model(), {{"FMIN", "8e306"}, {"FMAX", "1.3e307"}, {"FINC", "1e303"}});
  const Outcome serialThree = RunOn(Trilex(), threeSpin, 1);
  ASSERT_EQ(serialThree.error, "Floating point overflow");
  EXPECT_GT(serialThree.frequency.size(), 1000u);
  EXPECT_LT(serialThree.frequency.size(), 2000u);
  ExpectTheSameOnEveryThreadCount(Trilex(), threeSpin, "three-spin overflow");
}

// The run's own sweep points, f as the model places them, through the
// simulation: the bits of the run.
void ExpectSimulationGivesTheRunBits(const engine::ParameterSet& values) {
  const engine::RunResult run = engine::Run(values);
  ASSERT_TRUE(run.Completed());
  const std::vector<double> f = values.GetModel().SweepFrequencies(values, run.pointCount);
  for (int threads : {1, 0}) {
    const std::vector<double> spectrum = engine::Simulate(values, f, threads);
    ASSERT_EQ(spectrum.size(), f.size());
    for (std::size_t k = 0; k < f.size(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(spectrum[k]), std::bit_cast<std::uint64_t>(run.intensity[k]))
          << "point " << k;
    }
  }
}

TEST(Simulation, GivesTheRunBitsAtTheRunPointsAndAnyFrequencyElsewhere) {
  ExpectSimulationGivesTheRunBits(Values(Duolex().model()));
  ExpectSimulationGivesTheRunBits(Values(Trilex().model()));
  ExpectSimulationGivesTheRunBits(Values(Trilex().model(), {}, "P12Re,P58Im,P11"));

  // Frequencies in any order, repeated: each is its own point.
  const engine::ParameterSet values = Values(Duolex().model());
  const std::vector<double> f = {3.5, -2, 3.5, 0.123456789};
  const auto spectrum = engine::Simulate(values, f);
  EXPECT_EQ(spectrum[0], spectrum[2]);
  const std::vector<double> one = {0.123456789};
  EXPECT_EQ(engine::Simulate(values, one)[0], spectrum[3]);

  // A fault names its likeliest cause, as the run's does.
  try {
    engine::Simulate(Values(Duolex().model(), {{"RT", "0"}}), f);
    ADD_FAILURE() << "no error";
  } catch (const engine::RunFault& fault) {
    EXPECT_STREQ(fault.what(), "Floating point division by zero");
    EXPECT_EQ(fault.Suspects(), (std::vector<std::pair<std::string, double>>{{"RT", 0}}));
  }
}

}  // namespace
