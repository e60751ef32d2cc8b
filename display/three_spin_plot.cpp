// The three-spin program's plot inputs and parameter listing.
#include "display/program_plot.h"
#include "engine/arithmetic.h"
#include "engine/number_text.h"

namespace display {

PlotInputs PlotInputsOf(const trilex::Program& program, Surface surface) {
  PlotInputs inputs;
  // FNORM comes from the program's current RunParameters, not from the values of the run in the
  // table.
  inputs.FNORM = program.RunParameters.FNORM;
  inputs.AllPopulationsObserved = program.AllPopulationsObserved;
  inputs.spins = Spins::Three;
  inputs.surface = surface;
  return inputs;
}

std::vector<ListingLine> ParameterListingLines(const trilex::Program& program) {
  // Before any run has filled the table there is nothing to list, so the listing is empty.
  if (!program.TableRun) return {};
  const trilex::RunValues& run = program.TableRun->run;
  const trilex::RunParameters& r = run.p;
  using engine::GeneralNumberText;

  // The squares of the fields per 2 pi; the dipolar correlations are the
  // products the relaxation terms use.
  struct Derived {
    // The fields are filled by position from the braced list below, so their order and that list's
    // order must match.
    double nutation, FA, FB, FC, QA, QB, QC, DAB, DAC, DBC;
    // A, B and C are each a nucleus's own DA, DB or DC times the two modulation fields that reach
    // it; for example, A = DA*DAB*DAC.
    double A, B, C;
  } d{};
  // The flags are cleared before the derived values are computed and tested once they are stored.
  // An overflow in any square or product therefore throws engine::ArithmeticError before any line
  // is built.
  engine::ClearArithmeticFlags(&d);
  d = {NutationFrequency(r.RFF),
       PerTwoPi(r.FA * r.FA),
       PerTwoPi(r.FB * r.FB),
       PerTwoPi(r.FC * r.FC),
       PerTwoPi(r.QA * r.QA),
       PerTwoPi(run.QB * run.QB),
       PerTwoPi(run.QC * run.QC),
       PerTwoPi(r.DAB * r.DAB),
       PerTwoPi(r.DAC * r.DAC),
       PerTwoPi(r.DBC * r.DBC),
       r.DA * r.DAB * r.DAC,
       r.DB * r.DBC * r.DAB,
       r.DC * r.DBC * r.DAC};
  engine::CheckArithmetic(&d);

  // hz appends the unit after two spaces; plain gives the bare number, for factors, ratios and
  // correlations.
  const auto hz = [](std::string_view caption, double value) {
    return std::string(caption) + GeneralNumberText(value) + "  Hz";
  };
  const auto plain = [](std::string_view caption, double value) {
    return std::string(caption) + GeneralNumberText(value);
  };
  // Row 9 is left out, leaving a blank line after the radio frequency line. The last row, 27, sets
  // the listing's height when DrawPrintedPage places it.
  return {
      {0, plain("Normalisation Factor = ", r.FNORM)},
      {1, "Frequency Min. =" + GeneralNumberText(r.FMIN) + ":  Max. =" + GeneralNumberText(r.FMAX) +
              ":  Increment =" + GeneralNumberText(r.FINC)},
      {2, hz("Frequency VA =", r.VA)},
      {3, hz("Frequency VB =", r.VB)},
      {4, hz("Frequency VC =", r.VC)},
      {5, hz("Scalar coupling JAB =", r.JAB)},
      {6, hz("Scalar coupling JAC =", r.JAC)},
      {7, hz("Scalar coupling JBC =", r.JBC)},
      {8, RadioFrequencyLine(r.RFF, d.nutation)},
      {10, hz("Spectrometer Window =", r.DV)},
      {11, FieldLine("Random Field at nucleus A =", r.FA, "FA*FA", d.FA)},
      {12, FieldLine("Random Field at nucleus B =", r.FB, "FB*FB", d.FB)},
      {13, FieldLine("Random Field at nucleus C =", r.FC, "FC*FC", d.FC)},
      {14, plain("Correlation of Random Fields at A&B =", r.CAB)},
      {15, plain("Correlation of Random Fields at A&C =", r.CAC)},
      {16, plain("Correlation of Random Fields at B&C =", r.CBC)},
      {17, FieldLine("Scalar II field (Quadrupolar) at nucleus A =", r.QA, "QA*QA", d.QA)},
      {18, FieldLine("Scalar II field (Quadrupolar) at nucleus B =", run.QB, "QB*QB", d.QB)},
      {19, FieldLine("Scalar II field (Quadrupolar) at nucleus C =", run.QC, "QC*QC", d.QC)},
      {20, plain("Ratio of scalar couplings to quadrupolar nucleus JQAB =", r.RJQAB)},
      {21, plain("Ratio of scalar couplings to quadrupolar nucleus JQAC =", r.RJQAC)},
      {22, FieldLine("Dipolar modulation Field DAB=", r.DAB, "DAB*DAB", d.DAB)},
      {23, FieldLine("Dipolar modulation Field DAC=", r.DAC, "DAC*DAC", d.DAC)},
      {24, FieldLine("Dipolar modulation Field DBC=", r.DBC, "DBC*DBC", d.DBC)},
      {25, plain("Dipolar correlation DA=", d.A)},
      {26, plain("Dipolar correlation DB=", d.B)},
      {27, plain("Dipolar correlation DC=", d.C)},
  };
}

}  // namespace display
