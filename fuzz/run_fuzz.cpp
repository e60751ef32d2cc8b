// Arbitrary parameter texts and observations of either program through the
// conversion of a first run and a short sweep, then through the conversion
// of typed edits (the near-zero rule) and a second run. Every run must end
// with finite points, a refusal or the message of its error, never keep a
// point past its count, and a finished run's populations must sum to the
// trace weight.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/errors.h"
#include "engine/model.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "programs/program.h"
#include "tests/run_properties.h"

namespace {

constexpr int kMaxPoints = 50;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  std::abort();
}

// Texts a user types at the edges: zeros of both signs, the near-zero
// boundary, the ends of the double range, blanks, nothing at all.
constexpr std::array<const char*, 20> kEdgeTexts = {
    "0",     "-0",      "0.0",   "1e-6",  "-1e-6",   "0.000001", "9.99e-7", "1e-5",   "1e300",  "-1e300",
    "1e-300", "1e308", "-1.7976931348623157e308", "4.9e-324", "1e6", " 5 ", "", "1e-400", "2147483648", "-"};

std::string Text(FuzzedDataProvider& in, const std::string& designed) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return designed;
    case 1: {
      // Typed or pasted text, but no NUL: an edit cannot hold one, and an
      // error message could not show it.
      std::string text = in.ConsumeRandomLengthString(32);
      std::erase(text, '\0');
      return text;
    }
    case 2: {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", in.ConsumeFloatingPoint<double>());
      return text;
    }
    case 3: {
      char text[40];
      std::snprintf(text, sizeof text, "%g", in.ConsumeFloatingPointInRange(-1000.0, 1000.0));
      return text;
    }
    default:
      return kEdgeTexts[in.ConsumeIntegralInRange<std::size_t>(0, kEdgeTexts.size() - 1)];
  }
}

template <class Physics>
void Check(const programs::Program& program, const engine::ParameterSet& values) {
  const auto verdict = testing_support::CheckedRun(program, values);
  if (!verdict.violation.empty()) Fail(verdict.violation + " (message \"" + verdict.message + "\")");
  if (verdict.kind != testing_support::RunVerdict::Completed) return;
  testing_support::PopulationCheck check;
  try {
    check = testing_support::CheckPopulationSums<Physics>(values);
  } catch (const engine::Error&) {
    return;  // the weighted sum itself overflowed: reported as an error, fine
  }
  if (check.pointsWrong > 0) {
    Fail("populations miss the trace weight by " + std::to_string(check.worstDeviation) + " beyond rounding");
  }
}

template <class Physics>
void FuzzProgram(const programs::Program& program, FuzzedDataProvider& in) {
  const engine::Model& model = program.model();
  engine::ParameterSet values(model);
  // The first run reads every text as it stands; a text that is no number
  // ends it with its message before anything is computed.
  bool readable = true;
  for (const engine::Parameter& parameter : model.Parameters()) {
    try {
      values.Set(parameter.key, engine::ValueOfText(parameter, Text(in, parameter.defaultText)));
    } catch (const engine::ConversionError&) {
      readable = false;
    }
  }
  // The spectrometer frequency only labels the axis and the Gaussian
  // broadening is a width; their refusals are tested by name elsewhere.
  values.Set("SF", std::fabs(values["SF"]));
  values.Set("GB", std::fabs(values["GB"]));
  if (in.ConsumeBool()) {
    values.observation.kind = engine::Observation::Kind::Elements;
    for (const std::string& name : model.Elements(values)) {
      if (in.ConsumeBool()) values.observation.elements.push_back(name);
    }
  }
  if (!readable) return;
  testing_support::CapSweep(values, kMaxPoints);
  Check<Physics>(program, values);

  // Edits left after the first run: the near-zero rule.
  const auto parameters = model.Parameters();
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
    const auto& parameter = parameters[in.ConsumeIntegralInRange<std::size_t>(0, parameters.size() - 1)];
    if (parameter.role == engine::Role::Axis || parameter.key == "GB") continue;
    try {
      values.Set(parameter.key, engine::ValueOfTypedText(parameter, Text(in, parameter.defaultText)));
    } catch (const engine::ConversionError&) {
    }
  }
  testing_support::CapSweep(values, kMaxPoints);
  Check<Physics>(program, values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    FuzzProgram<trilex::ThreeSpinModel>(programs::Trilex(), in);
  } else {
    FuzzProgram<duolex::TwoSpinModel>(programs::Duolex(), in);
  }
  return 0;
}
