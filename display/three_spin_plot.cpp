// The three-spin program's plot inputs and parameter listing.
#include "display/program_plot.h"
#include "engine/arithmetic.h"
#include "engine/number_text.h"

namespace display {

PlotInputs PlotInputsOf(const trilex::Program& program, Surface surface) {
  PlotInputs inputs;
  inputs.FNORM = program.RunParameters.FNORM;
  inputs.AllPopulationsObserved = program.AllPopulationsObserved;
  inputs.spins = Spins::Three;
  inputs.surface = surface;
  return inputs;
}

std::vector<ListingLine> ParameterListingLines(const trilex::Program& program) {
  const trilex::RunValues& run = program.model.Run();
  const trilex::RunParameters& r = run.p;                 // as the last run used them
  const trilex::RunParameters& e = program.RunParameters;  // as entered now
  using engine::GeneralNumberText;

  // The fields are those of the run; their squares per 2 pi are worked out
  // from the entries, so that the two differ after an edit without a new run.
  // The dipolar correlations are the products the relaxation terms use.
  struct Derived {
    double nutation, FA, FB, FC, QA, QB, QC, DAB, DAC, DBC;
    double A, B, C;
  } d{};
  engine::ClearArithmeticFlags(&d);
  d = {NutationFrequency(e.RFF),
       PerTwoPi(e.FA * e.FA),
       PerTwoPi(e.FB * e.FB),
       PerTwoPi(e.FC * e.FC),
       PerTwoPi(r.QA * r.QA),
       PerTwoPi(run.QB * run.QB),
       PerTwoPi(run.QC * run.QC),
       PerTwoPi(e.DAB * e.DAB),
       PerTwoPi(e.DAC * e.DAC),
       PerTwoPi(e.DBC * e.DBC),
       r.DA * r.DAB * r.DAC,
       r.DB * r.DBC * r.DAB,
       r.DC * r.DBC * r.DAC};
  engine::CheckArithmetic(&d);

  const auto hz = [](std::string_view caption, double value) {
    return std::string(caption) + GeneralNumberText(value) + "  Hz";
  };
  const auto plain = [](std::string_view caption, double value) {
    return std::string(caption) + GeneralNumberText(value);
  };
  return {
      {0, plain("Normalisation Factor = ", r.FNORM)},
      {1, "Frequency Min. =" + GeneralNumberText(r.FMIN) + ":  Max. =" + GeneralNumberText(r.FMAX) +
              ":  Increment =" + GeneralNumberText(r.FINC)},
      {2, hz("Frequency VA =", e.VA)},
      {3, hz("Frequency VB =", e.VB)},
      {4, hz("Frequency VC =", e.VC)},
      {5, hz("Scalar coupling JAB =", e.JAB)},
      {6, hz("Scalar coupling JAC =", e.JAC)},
      {7, hz("Scalar coupling JBC =", e.JBC)},
      {8, RadioFrequencyLine(e.RFF, d.nutation)},
      {10, hz("Spectrometer Window =", e.DV)},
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
