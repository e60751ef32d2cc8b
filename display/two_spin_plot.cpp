// The two-spin program's plot inputs and parameter listing.
#include "display/program_plot.h"
#include "engine/arithmetic.h"
#include "engine/number_text.h"

namespace display {

PlotInputs PlotInputsOf(const duolex::Program& program, Surface surface) {
  PlotInputs inputs;
  // FNORM comes from the program's current RunParameters rather than from the table run, and the
  // trace is placed as a two-spin plot.
  inputs.FNORM = program.RunParameters.FNORM;
  inputs.AllPopulationsObserved = program.AllPopulationsObserved;
  inputs.spins = Spins::Two;
  inputs.surface = surface;
  return inputs;
}

std::vector<ListingLine> ParameterListingLines(const duolex::Program& program) {
  if (!program.TableRun) return {};
  const duolex::RunParameters& p = program.TableRun->values;
  using engine::GeneralNumberText;

  // Filled by position from the braced list below, so the order of these fields must match it.
  struct Rates {
    double nutation, FA, QA, DIPOLE;
  } rates{};
  // The flags are cleared before the four rates are computed and tested after they are stored. An
  // overflow in any square throws engine::ArithmeticError, and no line is built.
  engine::ClearArithmeticFlags(&rates);
  rates = {NutationFrequency(p.RFF), PerTwoPi(p.FA * p.FA), PerTwoPi(p.QA * p.QA), PerTwoPi(p.DIPOLE * p.DIPOLE)};
  engine::CheckArithmetic(&rates);

  // Rows 2, 4, 8, 12, 14 and 17 are skipped to leave blank lines between the groups. Row 18, the
  // dipolar field labelled with D*D for its square, is the last and sets the listing's height.
  return {
      {0, "Normalisation Factor = " + GeneralNumberText(p.FNORM) + ":  Centre Frequency =" + GeneralNumberText(p.WO)},
      {1, "Frequency Min. =" + GeneralNumberText(p.FMIN) + ":  Max. =" + GeneralNumberText(p.FMAX) +
              ":  Increment =" + GeneralNumberText(p.FINC)},
      {3, "Chemical Shift =" + GeneralNumberText(p.DELTA) + "  Hz" + ":  Jab scalar coupling =" +
              GeneralNumberText(p.AJB) + "  Hz"},
      {5, RadioFrequencyLine(p.RFF, rates.nutation)},
      {6, "Phase Error =" + GeneralNumberText(p.PHASE) + "  % dispersion mode"},
      {7, "Spectrometer Window =" + GeneralNumberText(p.DV) + "  Hz"},
      {9, FieldLine("Random Field at nucleus A =", p.FA, "FA*FA", rates.FA)},
      {10, "Correlation of Random Fields at A&B =" + GeneralNumberText(p.COREL)},
      {11, "Asymmetry of random fields at A&B =" + GeneralNumberText(p.ASYM)},
      {13, "AB Exchange mean residence time =" + GeneralNumberText(p.RT) + "  secs."},
      {15, FieldLine("Scalar II field (Quadrupolar) at nucleus A =", p.QA, "QA*QA", rates.QA)},
      {16, "Ratio of scalar couplings to quadrupolar nucleus =" + GeneralNumberText(p.RJQ)},
      {18, FieldLine("Dipolar Field =", p.DIPOLE, "D*D", rates.DIPOLE)},
  };
}

}  // namespace display
