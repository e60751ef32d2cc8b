#include "models/three_spin.h"

#include <cmath>

#include "engine/constants.h"
#include "engine/number_text.h"

namespace trilex {
namespace {

using engine::Colour;
using engine::ParameterTab;
using engine::Pi;
using P = RunParameters;

constexpr std::string_view kField = "rad -1/2 sec -1/2";

// Every handler is bound to the exit event only. Couplings, shifts and
// relaxation parameters follow the near-zero rule; the normalisation, the
// sweep and the field do not.
constexpr std::array<engine::ParameterField<P>, 27> kFields{{
    {"FNORM", "FNORMt", ParameterTab::H0, "Normalisation Factor", "", "1.0",
     "Set > 1.0 for absolute values on spectrum plot", false, false, &P::FNORM},
    {"JAB", "JABt", ParameterTab::H0, "Scalar Coupling JAB Hz", "Hz", "5.0", "", true, false, &P::JAB},
    {"JAC", "JACt", ParameterTab::H0, "Scalar Coupling JAC Hz", "Hz", "5.0", "", true, false, &P::JAC},
    {"JBC", "JBCt", ParameterTab::H0, "Scalar Coupling JBC Hz", "Hz", "5.0", "", true, false, &P::JBC},
    {"VA", "VAt", ParameterTab::H0, "Chemical Shift A Hz", "Hz", "610.0", "", true, false, &P::VA},
    {"VB", "VBt", ParameterTab::H0, "Chemical Shift B Hz", "Hz", "620.0", "", true, false, &P::VB},
    {"VC", "VCt", ParameterTab::H0, "Chemical Shift C Hz", "Hz", "630.0", "", true, false, &P::VC},
    {"FMIN", "FMINt", ParameterTab::H0, "Frequency Min. Hz", "Hz", "600.0", "", false, false, &P::FMIN},
    {"FMAX", "FMAXt", ParameterTab::H0, "Frequency Max. Hz", "Hz", "640.0", "", false, false, &P::FMAX},
    {"FINC", "FINCt", ParameterTab::H0, "Frequency Increment Hz", "Hz", "0.05", "", false, false, &P::FINC},
    {"RFF", "RFFt", ParameterTab::H1, "Radio Frequency Field nT", "nT", "0.1", "Typical range 0.1 to 100.0", false,
     false, &P::RFF},
    {"DV", "DVt", ParameterTab::H1, "Spectromter Window Hz", "Hz", "0.01", "", true, false, &P::DV},
    {"FA", "FAt", ParameterTab::HR, "Random Field at  A", kField, "0.5", "", true, false, &P::FA},
    {"FB", "FBt", ParameterTab::HR, "Random Field at B", kField, "0.5", "", true, false, &P::FB},
    {"FC", "FCt", ParameterTab::HR, "Random Field at C   ", kField, "0.5", "", true, false, &P::FC},
    {"CAB", "CABt", ParameterTab::HR, "Correlation CAB ( 0 to 1 )", "", "0.0", "", true, false, &P::CAB},
    {"CAC", "CACt", ParameterTab::HR, "Correlation CAC", "", "0.0", "", true, false, &P::CAC},
    {"CBC", "CBCt", ParameterTab::HR, "Correlation CBC", "", "0.0", "", true, false, &P::CBC},
    {"QA", "QAt", ParameterTab::HR, "Scalar 2 Field at A", kField, "0.1",
     "Scalar coupling to rapidly relaxing quadrupolar nucleus", true, false, &P::QA},
    {"RJQAB", "RJQABt", ParameterTab::HR, "Scalar  Coupling Ratio QAB", "", "1.0", "", true, false, &P::RJQAB},
    {"RJQAC", "RJQACt", ParameterTab::HR, "Scalar Coupling Ratio QAC", "", "1.0", "", true, false, &P::RJQAC},
    {"DA", "DAt", ParameterTab::HR, " Dipolar Correlation at A", "", "0.05", "", true, false, &P::DA},
    {"DB", "DBt", ParameterTab::HR, "Dipolar Correlation at B", "", "0.05", "", true, false, &P::DB},
    {"DC", "DCt", ParameterTab::HR, "Diploar Corelation at C  ", "", "0.05", "", true, false, &P::DC},
    {"DAB", "DABt", ParameterTab::HR, "Dipolar field modulation DAB (", kField, "0.01", "", true, false, &P::DAB},
    {"DAC", "DACt", ParameterTab::HR, "Dipolar field modulation DAC", kField, "0.01", "", true, false, &P::DAC},
    {"DBC", "DBCt", ParameterTab::HR, "Dipolar field modulation DBC", kField, "0.01", "", true, false, &P::DBC},
}};

constexpr std::array<std::string_view, 27> kIntakeOrder{
    "FNORM", "JAB", "JAC", "JBC", "VA", "VB", "VC", "FMIN", "FMAX", "FINC", "DV", "RFF", "DAB", "DAC",
    "DBC",   "DA",  "DB",  "DC",  "FA", "FB", "FC", "CAB",  "CAC",  "CBC",  "QA", "RJQAB", "RJQAC"};

// One box per unknown, each weighing +1, laid out like the energy-level
// diagram with P88 at the top and P11 at the bottom. At start the
// single-quantum imaginary parts (the absorption) are ticked.
constexpr std::array<engine::ObservationBox, 64> kBoxes{{
    {"P11CheckBox", "P11", 1, +1, true, Colour::Red, false, 232, 305, 43, 23},
    {"P22CheckBox", "P22", 2, +1, true, Colour::Red, false, 40, 208, 43, 23},
    {"P33CheckBox", "P33", 3, +1, true, Colour::Red, false, 232, 209, 43, 23},
    {"P44CheckBox", "P44", 4, +1, true, Colour::Red, false, 440, 208, 43, 23},
    {"P55CheckBox", "P55", 5, +1, true, Colour::Red, false, 40, 88, 43, 23},
    {"P66CheckBox", "P66", 6, +1, true, Colour::Red, false, 232, 88, 43, 23},
    {"P77CheckBox", "P77", 7, +1, true, Colour::Red, false, 440, 88, 43, 23},
    {"P88CheckBox", "P88", 8, +1, true, Colour::Red, false, 232, 3, 43, 23},
    {"P23ReCheckBox", "P23 Re", 9, +1, false, Colour::Lime, false, 120, 223, 60, 23},
    {"P24ReCheckBox", "P24 Re", 10, +1, false, Colour::Lime, false, 232, 223, 60, 23},
    {"P34ReCheckBox", "P34 Re", 11, +1, false, Colour::Lime, false, 328, 224, 60, 23},
    {"P56ReCheckBox", "P56Re", 12, +1, false, Colour::Lime, false, 120, 101, 57, 23},
    {"P57ReCheckBox", "P57Re", 13, +1, false, Colour::Lime, false, 232, 101, 57, 23},
    {"P67ReCheckBox", "P67Re", 14, +1, false, Colour::Lime, false, 328, 101, 57, 23},
    {"P23ImCheckBox", "P23 Im", 15, +1, false, Colour::Lime, false, 120, 200, 57, 23},
    {"P24ImCheckBox", "P24 Im", 16, +1, false, Colour::Lime, false, 232, 186, 57, 23},
    {"P34ImCheckBox", "P34 Im", 17, +1, false, Colour::Lime, false, 328, 208, 57, 23},
    {"P56ImCheckBox", "P56Im", 18, +1, false, Colour::Lime, false, 120, 88, 54, 23},
    {"P57ImCheckBox", "P57Im", 19, +1, false, Colour::Lime, false, 232, 64, 54, 23},
    {"P67ImCheckBox", "P67Im", 20, +1, false, Colour::Lime, false, 328, 88, 54, 23},
    {"P12ReCheckBox", "P12 Re", 21, +1, false, Colour::Yellow, false, 40, 268, 60, 23},
    {"P13ReCheckBox", "P13 Re", 22, +1, false, Colour::Yellow, false, 232, 282, 60, 23},
    {"P14ReCheckBox", "P14 Re", 23, +1, false, Colour::Yellow, false, 440, 288, 60, 23},
    {"P25ReCheckBox", "P25Re", 24, +1, false, Colour::Yellow, false, 40, 185, 57, 23},
    {"P26ReCheckBox", "P26Re", 25, +1, false, Colour::Yellow, false, 120, 177, 57, 23},
    {"P27ReCheckBox", "P27Re", 26, +1, false, Colour::Yellow, false, 440, 127, 57, 23},
    {"P35ReCheckBox", "P35Re", 27, +1, false, Colour::Yellow, false, 120, 139, 57, 23},
    {"P36ReCheckBox", "P36Re", 28, +1, false, Colour::Yellow, false, 232, 163, 57, 23},
    {"P37ReCheckBox", "P37Re", 29, +1, false, Colour::Yellow, false, 328, 139, 57, 23},
    {"P45ReCheckBox", "P45Re", 30, +1, false, Colour::Yellow, false, 40, 124, 57, 23},
    {"P46ReCheckBox", "P46Re", 31, +1, false, Colour::Yellow, false, 328, 185, 57, 23},
    {"P47ReCheckBox", "P47Re", 32, +1, false, Colour::Yellow, false, 440, 185, 57, 23},
    {"P58ReCheckBox", "P58Re", 33, +1, false, Colour::Yellow, false, 40, 65, 57, 23},
    {"P68ReCheckBox", "P68Re", 34, +1, false, Colour::Yellow, false, 232, 41, 57, 23},
    {"P78ReCheckBox", "P78Re", 35, +1, false, Colour::Yellow, false, 440, 65, 57, 23},
    {"P12ImCheckBox", "P12 Im", 36, +1, false, Colour::Yellow, true, 40, 249, 57, 23},
    {"P13ImCheckBox", "P13 Im", 37, +1, false, Colour::Yellow, true, 232, 265, 57, 23},
    {"P14ImCheckBox", "P14 Im", 38, +1, false, Colour::Yellow, true, 440, 268, 57, 23},
    {"P25ImCheckBox", "P25Im", 39, +1, false, Colour::Yellow, true, 40, 170, 54, 23},
    {"P26ImCheckBox", "P26Im", 40, +1, false, Colour::Yellow, true, 120, 162, 54, 23},
    {"P27ImCheckBox", "P27Im", 41, +1, false, Colour::Yellow, true, 440, 111, 54, 23},
    {"P35ImCheckBox", "P35Im", 42, +1, false, Colour::Yellow, true, 120, 124, 54, 23},
    {"P36ImCheckBox", "P36Im", 43, +1, false, Colour::Yellow, true, 232, 147, 54, 23},
    {"P37ImCheckBox", "P37Im", 44, +1, false, Colour::Yellow, true, 328, 124, 54, 23},
    {"P45ImCheckBox", "P45Im", 45, +1, false, Colour::Yellow, true, 40, 111, 54, 23},
    {"P46ImCheckBox", "P46Im", 46, +1, false, Colour::Yellow, true, 328, 170, 54, 23},
    {"P47ImCheckBox", "P47Im", 47, +1, false, Colour::Yellow, true, 440, 170, 54, 23},
    {"P58ImCheckBox", "P58Im", 48, +1, false, Colour::Yellow, true, 40, 48, 54, 23},
    {"P68ImCheckBox", "P68Im", 49, +1, false, Colour::Yellow, true, 232, 26, 54, 23},
    {"P78ImCheckBox", "P78Im", 50, +1, false, Colour::Yellow, true, 440, 48, 54, 23},
    {"P15ReCheckBox", "P15Re", 51, +1, false, Colour::Fuchsia, false, 129, 305, 57, 23},
    {"P16ReCheckBox", "P16Re", 52, +1, false, Colour::Fuchsia, false, 288, 242, 57, 23},
    {"P17ReCheckBox", "P17Re", 53, +1, false, Colour::Fuchsia, false, 328, 305, 57, 23},
    {"P28ReCheckBox", "P28Re", 54, +1, false, Colour::Fuchsia, false, 129, 15, 57, 23},
    {"P38ReCheckBox", "P38Re", 55, +1, false, Colour::Fuchsia, false, 295, 65, 57, 23},
    {"P48ReCheckBox", "P48Re", 56, +1, false, Colour::Fuchsia, false, 328, 15, 57, 23},
    {"P15ImCheckBox", "P15Im", 57, +1, false, Colour::Fuchsia, false, 128, 288, 54, 23},
    {"P16ImCheckBox", "P16Im", 58, +1, false, Colour::Fuchsia, false, 176, 240, 54, 23},
    {"P17ImCheckBox", "P17Im", 59, +1, false, Colour::Fuchsia, false, 328, 288, 54, 23},
    {"P28ImCheckBox", "P28Im", 60, +1, false, Colour::Fuchsia, false, 128, 0, 54, 23},
    {"P38ImCheckBox", "P38Im", 61, +1, false, Colour::Fuchsia, false, 168, 64, 54, 23},
    {"P48ImCheckBox", "P48Im", 62, +1, false, Colour::Fuchsia, false, 328, 3, 54, 23},
    {"P18ReCheckBox", "P18Re", 63, +1, false, Colour::Aqua, false, 257, 124, 57, 23},
    {"P18ImCheckBox", "P18Im", 64, +1, false, Colour::Aqua, false, 183, 124, 54, 23},
}};

}  // namespace

std::span<const engine::ParameterField<P>> ThreeSpinModel::Fields() { return kFields; }
std::span<const std::string_view> ThreeSpinModel::IntakeOrder() { return kIntakeOrder; }
std::span<const engine::ObservationBox> ThreeSpinModel::ObservationBoxes() { return kBoxes; }

void ThreeSpinModel::Prepare(const RunParameters& p) {
  run_.p = p;
  run_.QB = p.QA * p.RJQAB;
  run_.QC = p.QA * p.RJQAC;
  run_.QB2 = run_.QB * run_.QB;
  run_.QC2 = run_.QC * run_.QC;
  run_.B1Tesla = p.RFF * 1e-9;
  for (int k = 0; k < kCoherenceCount; ++k) lineFrequency_[k] = Coherences()[k].nu(p);
}

void ThreeSpinModel::WriteParameterLines(engine::TextFile& log, const RunParameters&) const {
  const RunParameters& p = run_.p;
  const std::pair<const char*, double> lines[] = {
      {"FNORM", p.FNORM}, {"JAB", p.JAB},     {"JAC", p.JAC},     {"JBC", p.JBC},     {"VA", p.VA},
      {"VB", p.VB},       {"VC", p.VC},       {"FMIN", p.FMIN},   {"FMAX", p.FMAX},   {"FINC", p.FINC},
      {"RFF", run_.B1Tesla},                  {"DA", p.DA},       {"DB", p.DB},       {"DC", p.DC},
      {"DAB", p.DAB},     {"DAC", p.DAC},     {"DBC", p.DBC},     {"FA", p.FA},       {"FB", p.FB},
      {"FC", p.FC},       {"CAB", p.CAB},     {"CAC", p.CAC},     {"CBC", p.CBC},     {"QA", p.QA},
      {"QB", run_.QB},    {"QC", run_.QC},    {"RJQAB", p.RJQAB}, {"RJQAC", p.RJQAC},
  };
  for (const auto& [key, value] : lines) log.WriteLine(std::string(key) + " = " + engine::GeneralNumberText(value));
}

void ThreeSpinModel::Build(Matrix& c) {
  BuildRelaxationTensor(run_, relaxation_);
  MapRelaxation(relaxation_, c);

  // Off-diagonal Hamiltonian in rad/s. The scalar couplings join the levels
  // that differ in two spins flipped in opposite directions (the
  // strong-coupling terms, kept in full); the radio-frequency field,
  // -(gamma B1 / 2)(IxA + IxB + IxC), joins the levels that differ in one spin.
  double H[kLevelCount + 1][kLevelCount + 1] = {};
  auto join = [&H](int a, int b, double value) { H[a][b] = H[b][a] = value; };
  const RunParameters& p = run_.p;
  join(2, 3, Pi * p.JBC);
  join(5, 6, Pi * p.JBC);
  join(2, 4, Pi * p.JAC);
  join(5, 7, Pi * p.JAC);
  join(3, 4, Pi * p.JAB);
  join(6, 7, Pi * p.JAB);
  const double rf = -engine::Gamma * run_.B1Tesla / 4;
  for (auto [a, b] : {std::pair{1, 2}, {1, 3}, {1, 4}, {2, 6}, {2, 7}, {3, 5}, {3, 7}, {4, 5}, {4, 6}, {5, 8},
                      {6, 8}, {7, 8}}) {
    join(a, b, rf);
  }

  // Population rows: the imaginary part of [H, sigma](a, a).
  for (int a = 1; a <= kLevelCount; ++a) {
    for (int b = 1; b <= kLevelCount; ++b) {
      if (b == a || H[a][b] == 0) continue;
      if (a < b) c(PopulationUnknown(a), ImUnknown(a, b)) = -2 * H[a][b];
      else c(PopulationUnknown(a), ImUnknown(b, a)) = 2 * H[a][b];
    }
  }

  // Coherence rows: the real and imaginary parts of [H, sigma](a, b). An
  // element (x, y) with x > y is the conjugate of the stored (y, x).
  for (int k = 0; k < kCoherenceCount; ++k) {
    const Coherence& coherence = Coherences()[k];
    const int a = coherence.a, b = coherence.b;
    const int re = coherence.re, im = coherence.im;
    if (H[a][b] != 0) {
      c(re, PopulationUnknown(a)) = -H[a][b];
      c(re, PopulationUnknown(b)) = H[a][b];
    }
    // The frequency of a zero-quantum coherence does not follow the sweep.
    if (coherence.q == 0) c(re, re) = c(im, im) = 2 * Pi * lineFrequency_[k];
    for (int l = 1; l <= kLevelCount; ++l) {
      if (l == a || l == b) continue;
      if (const double h = H[a][l]; h != 0) {  // element (l, b)
        if (l < b) {
          c(re, ReUnknown(l, b)) = h;
          c(im, ImUnknown(l, b)) = h;
        } else {
          c(re, ReUnknown(b, l)) = h;
          c(im, ImUnknown(b, l)) = -h;
        }
      }
      if (const double h = H[l][b]; h != 0) {  // element (a, l)
        if (a < l) {
          c(re, ReUnknown(a, l)) = -h;
          c(im, ImUnknown(a, l)) = -h;
        } else {
          c(re, ReUnknown(l, a)) = -h;
          c(im, ImUnknown(l, a)) = h;
        }
      }
    }
  }
}

void ThreeSpinModel::WriteDefaultObservation(Matrix& c) const {
  // The absorption of the twelve lines that flip one spin; the combination
  // lines P25, P36 and P47 are not observed.
  for (int k = 36; k <= 50; ++k) c(Order, k) = -run_.p.FNORM;
  for (int k : {39, 43, 47}) c(Order, k) = 0;
}

void ThreeSpinModel::SetPointCells(Matrix& c, const engine::SweepPoint& point) const {
  const double f = point.f;
  for (int k = 0; k < kCoherenceCount; ++k) {
    const Coherence& coherence = Coherences()[k];
    if (coherence.q == 0) continue;
    c(coherence.re, coherence.re) = c(coherence.im, coherence.im) =
        2 * Pi * (lineFrequency_[k] - coherence.q * f);
  }
}

std::string ThreeSpinModel::FinishMessage(std::int32_t pointCount, std::int64_t elapsedMs) const {
  // A 1970s mainframe took 15000 seconds for every whole block of 500 points;
  // the estimate is formed in single precision. The seconds are a 64-bit
  // product: a count far below zero (FMAX far below FMIN) would overflow 32.
  const auto blocks = static_cast<std::int32_t>(std::trunc(static_cast<float>(pointCount) / 500.0f));
  const std::int64_t secs = std::int64_t{blocks} * 15000;
  const float hours = static_cast<float>(secs) / 3600.0f;
  return "Calculation Finished\r\nSolved 64 simultaneous equations at each of " + std::to_string(pointCount) +
         " points\r\nNow Plot or Print\r\n\r\nCalculation time " + std::to_string(elapsedMs) +
         " ms\r\n\r\nLegacy 1970s mainframe (Tarvo ICL 1905E) calculation time  " +
         engine::ScientificText(hours, 3) + "  hours";
}

}  // namespace trilex
