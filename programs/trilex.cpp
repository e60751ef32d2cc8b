// trilex: three spins A, B and C.
#include <cmath>

#include "engine/arithmetic.h"
#include "engine/number_text.h"
#include "models/three_spin.h"
#include "programs/program.h"

namespace programs {
namespace {

// Builds the text shown once a run ends: the point count, the measured milliseconds and an
// estimated legacy run time in hours, with CR LF line breaks.
std::string FinishMessage(const engine::RunResult& result) {
  // A 1970s mainframe took 15000 seconds for every whole block of 500 points;
  // the estimate is formed in single precision. The seconds are a 64-bit
  // product: a count far below zero (FMAX far below FMIN) would overflow 32.
  const std::int32_t pointCount = result.pointCount;
  // The division is in float and std::trunc cuts toward zero, so a partial block counts nothing.
  // For example, 1234 points give 2.468, so 2 blocks; -1234 points give -2.
  const auto blocks = static_cast<std::int32_t>(std::trunc(static_cast<float>(pointCount) / 500.0f));
  // With 2 blocks the product is 30000 seconds.
  const std::int64_t secs = std::int64_t{blocks} * 15000;
  // 30000 seconds give about 8.33 hours, which ScientificText prints with 3 as its second
  // argument.
  const float hours = static_cast<float>(secs) / 3600.0f;
  return "Calculation Finished\r\nSolved 64 simultaneous equations at each of " + std::to_string(pointCount) +
         " points\r\nNow Plot or Print\r\n\r\nCalculation time " + std::to_string(result.milliseconds) +
         " ms\r\n\r\nLegacy 1970s mainframe (Tarvo ICL 1905E) calculation time  " +
         engine::ScientificText(hours, 3) + "  hours";
}

// Builds the parameter listing for a trilex run: the values read from r, plus those derived from
// them in d.
display::Listing Listing(const engine::ParameterSet& r) {
  using display::FieldLine;
  using display::PerTwoPi;
  using engine::GeneralNumberText;
  // The scalar fields at B and C as the run derives them, the squares of the
  // fields per 2 pi, and the dipolar correlations as the products the
  // relaxation terms use.
  struct Derived {
    double QB, QC, nutation, FA, FB, FC, QA2, QB2, QC2, DAB, DAC, DBC;
    double A, B, C;
  } d{};
  // Every derivation below stays between ClearArithmeticFlags and CheckArithmetic, which both take
  // the address of d.
  engine::ClearArithmeticFlags(&d);
  // QB and QC are QA scaled by the ratios, so QA = 2 with RJQAB = 0.5 gives QB = 1. They must be
  // set before QB2 and QC2, which square them.
  d.QB = r["QA"] * r["RJQAB"];
  d.QC = r["QA"] * r["RJQAC"];
  d.nutation = display::NutationFrequency(r["RFF"]);
  d.FA = PerTwoPi(r["FA"] * r["FA"]);
  d.FB = PerTwoPi(r["FB"] * r["FB"]);
  d.FC = PerTwoPi(r["FC"] * r["FC"]);
  d.QA2 = PerTwoPi(r["QA"] * r["QA"]);
  d.QB2 = PerTwoPi(d.QB * d.QB);
  d.QC2 = PerTwoPi(d.QC * d.QC);
  d.DAB = PerTwoPi(r["DAB"] * r["DAB"]);
  d.DAC = PerTwoPi(r["DAC"] * r["DAC"]);
  d.DBC = PerTwoPi(r["DBC"] * r["DBC"]);
  // Each correlation is the spin's own key times the two dipolar fields that involve that spin, so
  // DA uses DAB and DAC.
  d.A = r["DA"] * r["DAB"] * r["DAC"];
  d.B = r["DB"] * r["DBC"] * r["DAB"];
  d.C = r["DC"] * r["DBC"] * r["DAC"];
  engine::CheckArithmetic(&d);

  // hz reads its value from r by key and appends the unit. plain below takes a value already
  // computed, so it also serves the derived fields in d.
  const auto hz = [&](std::string_view caption, std::string_view key) {
    return std::string(caption) + GeneralNumberText(r[key]) + "  Hz";
  };
  const auto plain = [](std::string_view caption, double value) {
    return std::string(caption) + GeneralNumberText(value);
  };
  // Each entry pairs a line index with its text. The indices run from 0 to 27, and 9 is absent.
  return {{
      {0, plain("Normalisation Factor = ", r["FNORM"])},
      {1, "Frequency Min. =" + GeneralNumberText(r["FMIN"]) + ":  Max. =" + GeneralNumberText(r["FMAX"]) +
              ":  Increment =" + GeneralNumberText(r["FINC"])},
      {2, hz("Frequency VA =", "VA")},
      {3, hz("Frequency VB =", "VB")},
      {4, hz("Frequency VC =", "VC")},
      {5, hz("Scalar coupling JAB =", "JAB")},
      {6, hz("Scalar coupling JAC =", "JAC")},
      {7, hz("Scalar coupling JBC =", "JBC")},
      {8, display::RadioFrequencyLine(r["RFF"], d.nutation)},
      {10, hz("Spectrometer Window =", "DV")},
      {11, FieldLine("Random Field at nucleus A =", r["FA"], "FA*FA", d.FA)},
      {12, FieldLine("Random Field at nucleus B =", r["FB"], "FB*FB", d.FB)},
      {13, FieldLine("Random Field at nucleus C =", r["FC"], "FC*FC", d.FC)},
      {14, plain("Correlation of Random Fields at A&B =", r["CAB"])},
      {15, plain("Correlation of Random Fields at A&C =", r["CAC"])},
      {16, plain("Correlation of Random Fields at B&C =", r["CBC"])},
      {17, FieldLine("Scalar II field (Quadrupolar) at nucleus A =", r["QA"], "QA*QA", d.QA2)},
      {18, FieldLine("Scalar II field (Quadrupolar) at nucleus B =", d.QB, "QB*QB", d.QB2)},
      {19, FieldLine("Scalar II field (Quadrupolar) at nucleus C =", d.QC, "QC*QC", d.QC2)},
      {20, plain("Ratio of scalar couplings to quadrupolar nucleus JQAB =", r["RJQAB"])},
      {21, plain("Ratio of scalar couplings to quadrupolar nucleus JQAC =", r["RJQAC"])},
      {22, FieldLine("Dipolar modulation Field DAB=", r["DAB"], "DAB*DAB", d.DAB)},
      {23, FieldLine("Dipolar modulation Field DAC=", r["DAC"], "DAC*DAC", d.DAC)},
      {24, FieldLine("Dipolar modulation Field DBC=", r["DBC"], "DBC*DBC", d.DBC)},
      {25, plain("Dipolar correlation DA=", d.A)},
      {26, plain("Dipolar correlation DB=", d.B)},
      {27, plain("Dipolar correlation DC=", d.C)},
  }};
}

}  // namespace

const Program& Trilex() {
  // The function-local static is built once, on the first call, and every call returns a reference
  // to that same object. It ties the program's name, the ThreeSpin model and three spins to the
  // two functions above.
  static const Program program{"trilex", &trilex::ThreeSpin, display::Spins::Three, &FinishMessage, &Listing};
  return program;
}

}  // namespace programs
