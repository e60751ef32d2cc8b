// duolex: two spins A and B with exchange.
#include <cmath>

#include "engine/arithmetic.h"
#include "engine/number_text.h"
#include "models/two_spin.h"
#include "programs/program.h"

namespace programs {
namespace {

// The time line multiplies the point count by half a second and truncates: 25001 points give 12500
// secs.
std::string FinishMessage(const engine::RunResult& result) {
  // A 1970s mainframe took about half a second per point.
  const std::int32_t pointCount = result.pointCount;
  const auto secs = static_cast<std::int64_t>(std::trunc(pointCount * 0.5));
  return "Calculation finished\r\nSolved 16 simultaneous equations at each of " + std::to_string(pointCount) +
         " points\r\nNow select Plot or Print\r\n\r\nCalculation time " + std::to_string(result.milliseconds) +
         " ms\r\nLegacy 1970s mainframe (Tarvo ICL 1905E) cpu time  " + std::to_string(secs) + "  secs";
}

// Builds the duolex parameter listing, rows numbered with gaps (2, 4, 8, 12, 14, 17 carry no line)
// that separate the groups.
display::Listing Listing(const engine::ParameterSet& p) {
  using display::FieldLine;
  using display::PerTwoPi;
  using engine::GeneralNumberText;
  struct Rates {
    double nutation, FA, QA, DIPOLE;
  } rates{};
  // The flags are cleared before the rates are worked out so that CheckArithmetic sees only faults
  // raised by this computation and throws before any line is built.
  engine::ClearArithmeticFlags(&rates);
  // Each field is squared and divided per 2 pi to give the rate in Hz shown beside it; the
  // nutation frequency comes from RFF.
  rates = {display::NutationFrequency(p["RFF"]), PerTwoPi(p["FA"] * p["FA"]), PerTwoPi(p["QA"] * p["QA"]),
           PerTwoPi(p["DIPOLE"] * p["DIPOLE"])};
  engine::CheckArithmetic(&rates);

  return {{
      {0, "Normalisation Factor = " + GeneralNumberText(p["FNORM"]) + ":  Centre Frequency =" +
              GeneralNumberText(p["WO"])},
      {1, "Frequency Min. =" + GeneralNumberText(p["FMIN"]) + ":  Max. =" + GeneralNumberText(p["FMAX"]) +
              ":  Increment =" + GeneralNumberText(p["FINC"])},
      {3, "Chemical Shift =" + GeneralNumberText(p["DELTA"]) + "  Hz" + ":  Jab scalar coupling =" +
              GeneralNumberText(p["AJB"]) + "  Hz"},
      {5, display::RadioFrequencyLine(p["RFF"], rates.nutation)},
      {6, "Phase Error =" + GeneralNumberText(p["PHASE"]) + "  % dispersion mode"},
      {7, "Spectrometer Window =" + GeneralNumberText(p["DV"]) + "  Hz"},
      {9, FieldLine("Random Field at nucleus A =", p["FA"], "FA*FA", rates.FA)},
      {10, "Correlation of Random Fields at A&B =" + GeneralNumberText(p["COREL"])},
      {11, "Asymmetry of random fields at A&B =" + GeneralNumberText(p["ASYM"])},
      {13, "AB Exchange mean residence time =" + GeneralNumberText(p["RT"]) + "  secs."},
      {15, FieldLine("Scalar II field (Quadrupolar) at nucleus A =", p["QA"], "QA*QA", rates.QA)},
      {16, "Ratio of scalar couplings to quadrupolar nucleus =" + GeneralNumberText(p["RJQ"])},
      {18, FieldLine("Dipolar Field =", p["DIPOLE"], "D*D", rates.DIPOLE)},
  }};
}

}  // namespace

const Program& Duolex() {
  // Built once on the first call and shared by every caller after that.
  static const Program program{"duolex", &duolex::TwoSpin, display::Spins::Two, &FinishMessage, &Listing};
  return program;
}

}  // namespace programs
