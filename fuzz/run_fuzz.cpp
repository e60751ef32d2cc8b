// Arbitrary parameter texts and check boxes of either program through the
// first-run intake and a short sweep, then through the edits' update handlers
// and a second run. Every run must end with a finite table, a refusal or the
// message of its error, never write past its points, and a finished run's
// populations must sum to the trace weight.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/errors.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tests/run_properties.h"
#include "tests/test_support.h"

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

template <class Model>
void Check(engine::Program<Model>& program, const engine::RunInputs& inputs) {
  const auto verdict = testing_support::CheckedCalculate(program, inputs);
  if (!verdict.violation.empty()) Fail(verdict.violation + " (message \"" + verdict.message + "\")");
  if (verdict.kind != testing_support::RunVerdict::Completed) return;
  testing_support::PopulationCheck check;
  try {
    check = testing_support::CheckPopulationSums(program, inputs);
  } catch (const engine::Error&) {
    return;  // the weighted sum itself overflowed: reported as an error, fine
  }
  if (check.pointsWrong > 0) {
    Fail("populations miss the trace weight by " + std::to_string(check.worstDeviation) + " beyond rounding");
  }
}

template <class Model>
void FuzzProgram(FuzzedDataProvider& in) {
  auto program = std::make_unique<engine::Program<Model>>();
  auto inputs = testing_support::FakeInputs::Defaults<Model>();
  for (const auto& field : Model::Fields()) {
    inputs.edits[std::string(field.edit)] = Text(in, std::string(field.defaultText));
  }
  for (const auto& field : Model::PlotNumberFields()) {
    inputs.edits[std::string(field.edit)] = Text(in, std::string(field.defaultText));
  }
  inputs.boxes[std::string(engine::kDensityMatrixSelect)] = in.ConsumeBool();
  for (const auto& box : Model::ObservationBoxes()) inputs.boxes[std::string(box.control)] = in.ConsumeBool();

  testing_support::IntakeWithShortSweep(*program, inputs, kMaxPoints);
  Check(*program, inputs);

  // Leaving edits after the first run: the update handlers and the near-zero rule.
  const auto fields = Model::Fields();
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
    const auto& field = fields[in.ConsumeIntegralInRange<std::size_t>(0, fields.size() - 1)];
    try {
      program->ParameterEditChanged(field.edit, Text(in, std::string(field.defaultText)));
    } catch (const engine::ConversionError&) {
    }
  }
  testing_support::CapSweep(*program, kMaxPoints);
  Check(*program, inputs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    FuzzProgram<trilex::ThreeSpinModel>(in);
  } else {
    FuzzProgram<duolex::TwoSpinModel>(in);
  }
  return 0;
}
