#include "models/two_spin.h"

#include <array>
#include <cmath>

#include "engine/constants.h"
#include "engine/number_text.h"

namespace duolex {
namespace {

using engine::Colour;
using engine::ParameterTab;
using engine::Pi;
using P = RunParameters;

constexpr std::string_view kField = "rad -1/2 sec -1/2";

constexpr std::array<engine::ParameterField<P>, 17> kFields{{
    {"FNORM", "FNORMt", ParameterTab::H0, "Normalisation Factor", "", "1.0",
     "Set > 1.0 for absolute values on spectrum plot", false, true, &P::FNORM},
    {"WO", "WOt", ParameterTab::H0, "Centre Frequency", "Hz", "0.0", "", false, false, &P::WO},
    {"AJB", "AJBt", ParameterTab::H0, "Scalar Coupling Hz", "Hz", "2.0", "", true, false, &P::AJB},
    {"DELTA", "DELTAt", ParameterTab::H0, "Chemical Shift Hz", "Hz", "5.0", "", true, true, &P::DELTA},
    {"FMIN", "FMINt", ParameterTab::H0, "Frequency Min. Hz", "Hz", "-10.0", "", false, false, &P::FMIN},
    {"FMAX", "FMAXt", ParameterTab::H0, "Frequency Max. Hz", "Hz", "10.0", "", false, false, &P::FMAX},
    {"FINC", "FINCt", ParameterTab::H0, "Frequency Increment Hz", "Hz", "0.01", "", false, false, &P::FINC},
    {"RFF", "RFFt", ParameterTab::H1, "RF Field nT", "nT", "0.1", "Typical range 0.1 to 100.0", false, false,
     &P::RFF},
    {"PHASE", "PHASEt", ParameterTab::H1, "Dispersion Mode %", "%", "0.0", "", false, false, &P::PHASE},
    {"DV", "DVt", ParameterTab::H1, "Spectromter Window Hz", "Hz", "0.01", "", true, false, &P::DV},
    {"FA", "FAt", ParameterTab::HR, "Random Field at  A", kField, "0.1", "", true, false, &P::FA},
    {"COREL", "CORELt", ParameterTab::HR, "Correlation ( 0 to 1 )", "", "1.0", "", true, false, &P::COREL},
    {"ASYM", "ASYMt", ParameterTab::HR, "Asymmetry", "", "0.0", "", true, false, &P::ASYM},
    {"RT", "RTt", ParameterTab::HR, "Exchange Mean Life s.", "s", "1000.0", "AB to BA Chemical exchange", true,
     false, &P::RT},
    {"QA", "QAt", ParameterTab::HR, "Scalar 2 Field at A", kField, "0.0",
     "Scalar coupling to rapidly relaxing quadrupolar nucleus", true, false, &P::QA},
    {"RJQ", "RJQt", ParameterTab::HR, "Scalar  Coupling Ratio", "", "1.0", "", true, false, &P::RJQ},
    {"DIPOLE", "DIPOLEt", ParameterTab::HR, " Dipolar Field", kField, "0.0", "", true, false, &P::DIPOLE},
}};

// The intake reads the edits in declaration order.
constexpr std::array<std::string_view, 17> kIntakeOrder{
    "FNORM", "WO", "AJB", "DELTA", "FMIN", "FMAX", "FINC", "RFF", "PHASE",
    "DV",    "FA", "COREL", "ASYM", "RT", "QA", "RJQ", "DIPOLE"};

// The "Density Matrix" tab, drawn like an energy-level diagram: P44 at the top,
// P11 at the bottom, P22 left, P33 right. Populations weigh -1, so that the
// sum of the four population boxes shows the (conserved) trace as -1.
constexpr std::array<engine::ObservationBox, 16> kBoxes{{
    {"P12ImCheckBox", "P12 Im", 1, +1, false, Colour::Yellow, true, 40, 144, 57, 23},
    {"P13ImCheckBox", "P13 Im", 2, +1, false, Colour::Yellow, true, 264, 147, 57, 23},
    {"P24ImCheckBox", "P24 Im", 3, +1, false, Colour::Yellow, true, 40, 48, 57, 23},
    {"P34ImCheckBox", "P34 Im", 4, +1, false, Colour::Yellow, true, 264, 40, 57, 23},
    {"P12ReCheckBox", "P12 Re", 5, +1, false, Colour::Yellow, false, 40, 160, 60, 23},
    {"P13ReCheckBox", "P13 Re", 6, +1, false, Colour::Yellow, false, 264, 163, 60, 23},
    {"P24ReCheckBox", "P24 Re", 7, +1, false, Colour::Yellow, false, 40, 64, 60, 23},
    {"P34ReCheckBox", "P34 Re", 8, +1, false, Colour::Yellow, false, 264, 56, 60, 23},
    {"P11CheckBox", "P11", 9, -1, true, Colour::Red, false, 160, 176, 43, 23},
    {"P22CheckBox", "P22", 10, -1, true, Colour::Red, false, 8, 96, 43, 23},
    {"P33CheckBox", "P33", 11, -1, true, Colour::Red, false, 312, 96, 43, 23},
    {"P44CheckBox", "P44", 12, -1, true, Colour::Red, false, 160, 24, 43, 23},
    {"P14ReCheckBox", "P14 Re", 13, +1, false, Colour::Fuchsia, false, 160, 112, 60, 23},
    {"P14ImCheckBox", "P14 Im", 14, +1, false, Colour::Fuchsia, false, 160, 80, 57, 23},
    {"P23ReCheckBox", "P23 Re", 15, +1, false, Colour::Lime, false, 216, 96, 60, 23},
    {"P23ImCheckBox", "P23 Im", 16, +1, false, Colour::Lime, false, 104, 96, 57, 23},
}};

}  // namespace

std::span<const engine::ParameterField<P>> TwoSpinModel::Fields() { return kFields; }
std::span<const std::string_view> TwoSpinModel::IntakeOrder() { return kIntakeOrder; }
std::span<const engine::ObservationBox> TwoSpinModel::ObservationBoxes() { return kBoxes; }

void TwoSpinModel::Prepare(const RunParameters& p) {
  run_ = {p.FMIN, p.FMAX, p.FINC, p.AJB, p.DIPOLE};
  Derived& d = derived_;
  d.VA = p.WO + p.DELTA * 0.5;
  d.VB = p.WO - p.DELTA * 0.5;
  d.WDISP = p.PHASE * p.FNORM / 100;
  d.WABS = p.FNORM - d.WDISP;
  d.FA2 = p.FA * p.FA;
  // FB^2 = FA^2 (1 - ASYM) / (1 + ASYM): ASYM = -1 divides by zero, and
  // |ASYM| > 1 makes FB^2 negative, whose root is an invalid operation.
  d.FB2 = (p.ASYM - 1) * (-d.FA2) / (p.ASYM + 1);
  d.FB = std::sqrt(d.FB2);
  d.FAB = p.FA * d.FB * p.COREL;
  d.QA2 = p.QA * p.QA;
  d.QB = p.QA * p.RJQ;
  d.QB2 = d.QB * d.QB;
  d.QAB = p.QA * d.QB;
  d.B1 = 2 * p.RFF * 1e-9;  // RFF is in nT
  d.RF1 = engine::Gamma * d.B1 * 0.25;
  d.RF2 = engine::Gamma * d.B1 * 0.5;
  d.KX = 1 / p.RT;
  d.PIDV = Pi * p.DV;
}

void TwoSpinModel::WriteParameterLines(engine::TextFile& log, const RunParameters& p) const {
  // In declaration order, the values as they are.
  for (const auto& field : kFields) log.WriteLine(std::string(field.key) + " = " + engine::GeneralNumberText(p.*field.value));
}

void TwoSpinModel::Build(Matrix& c) const {
  const Derived& d = derived_;
  const double D = run_.DIPOLE;
  const double C = engine::TraceWeight;
  const double S = engine::PopulationScale;
  const double KX = d.KX;

  // 1. Single-quantum block, in the order P12, P13, P24, P34: relaxation R
  //    couples real and imaginary parts; the coupling mixes P12/P13 and P24/P34.
  double R[5][5];
  R[1][1] = R[4][4] = 17.0 / 4 * D + d.FA2 + 2 * d.FB2 + KX + d.QB2 + d.PIDV;
  R[2][2] = R[3][3] = 17.0 / 4 * D + 2 * d.FA2 + d.FB2 + KX + d.QA2 + d.PIDV;
  R[1][2] = R[2][1] = R[3][4] = R[4][3] = 7.0 / 4 * D + d.FAB - KX;
  R[1][3] = R[3][1] = R[2][4] = R[4][2] = 3.0 / 4 * D - d.FAB;
  R[1][4] = R[4][1] = 3.0 / 4 * D - d.FA2;
  R[2][3] = R[3][2] = 3.0 / 4 * D - d.FB2;
  for (int a = 1; a <= 4; ++a) {
    for (int b = 1; b <= 4; ++b) {
      c(a, b + 4) = R[a][b];
      c(a + 4, b) = -R[a][b];
    }
  }
  const double piJ = Pi * run_.AJB;
  c(1, 2) = c(2, 1) = c(5, 6) = c(6, 5) = piJ;
  c(3, 4) = c(4, 3) = c(7, 8) = c(8, 7) = -piJ;

  // 2. Radio-frequency field: single-quantum elements against the
  //    populations, the double- and the zero-quantum element.
  const double rf1 = engine::Gamma * d.B1 * 0.25;
  const double rf2 = engine::Gamma * d.B1 * 0.5;
  c(1, 14) = -rf1, c(1, 16) = -rf1;
  c(2, 14) = -rf1, c(2, 16) = +rf1;
  c(3, 14) = +rf1, c(3, 16) = -rf1;
  c(4, 14) = +rf1, c(4, 16) = +rf1;
  c(5, 9) = -rf1, c(5, 10) = +rf1, c(5, 13) = -rf1, c(5, 15) = +rf1;
  c(6, 9) = -rf1, c(6, 11) = +rf1, c(6, 13) = -rf1, c(6, 15) = +rf1;
  c(7, 10) = -rf1, c(7, 12) = +rf1, c(7, 13) = +rf1, c(7, 15) = -rf1;
  c(8, 11) = -rf1, c(8, 12) = +rf1, c(8, 13) = +rf1, c(8, 15) = -rf1;
  c(9, 1) = +rf2, c(9, 2) = +rf2;
  c(10, 1) = -rf2, c(10, 3) = +rf2;
  c(11, 2) = -rf2, c(11, 4) = +rf2;
  c(12, 3) = -rf2, c(12, 4) = -rf2;
  c(13, 5) = -rf1, c(13, 6) = -rf1, c(13, 7) = +rf1, c(13, 8) = +rf1;
  c(14, 1) = -rf1, c(14, 2) = -rf1, c(14, 3) = +rf1, c(14, 4) = +rf1;
  c(15, 5) = -rf1, c(15, 6) = +rf1, c(15, 7) = -rf1, c(15, 8) = +rf1;
  c(16, 1) = +rf1, c(16, 2) = +rf1, c(16, 3) = -rf1, c(16, 4) = -rf1;

  // 3. Populations P11..P44. Every cell carries -C, which adds the condition
  //    P11 + P22 + P33 + P44 = 1 to the otherwise singular rate equations.
  c(9, 9) = c(12, 12) = -C - 9.0 / 2 * D - d.FA2 - d.FB2;
  c(10, 10) = c(11, 11) = -C - 2 * D - d.FA2 - d.FB2 - KX;
  c(9, 10) = c(10, 9) = c(11, 12) = c(12, 11) = -C + 3.0 / 4 * D + d.FB2;
  c(9, 11) = c(11, 9) = c(10, 12) = c(12, 10) = -C + 3.0 / 4 * D + d.FA2;
  c(9, 12) = c(12, 9) = -C + 3 * D;
  c(10, 11) = c(11, 10) = -C + 1.0 / 2 * D + KX;
  c(9, 15) = c(12, 15) = 3.0 / 2 * D + 2 * d.FAB;
  c(10, 15) = c(11, 15) = -3.0 / 2 * D - 2 * d.FAB;
  c(10, 16) = -2 * Pi * run_.AJB;
  c(11, 16) = +2 * Pi * run_.AJB;
  // Right-hand side: relaxation towards the equilibrium populations.
  c(9, Order) = S * (15.0 / 2 * D + d.FA2 + d.FB2) - C;
  c(10, Order) = S * (d.FA2 - d.FB2) - C;
  c(11, Order) = S * (d.FB2 - d.FA2) - C;
  c(12, Order) = -S * (15.0 / 2 * D + d.FA2 + d.FB2) - C;

  // 4. Double-quantum element P14; its diagonal follows the sweep.
  const double T = 9.0 / 2 * D + 2 * d.FA2 + 2 * d.FB2 + 2 * d.FAB + d.QA2 + d.QB2 + 2 * d.QAB + 2 * d.PIDV;
  c(13, 14) = -T;
  c(14, 13) = +T;

  // 5. Zero-quantum element P23: its frequency does not depend on the sweep.
  const double U = 2 * d.FA2 + 2 * d.FB2 - 2 * d.FAB + d.QA2 + d.QB2 - 2 * d.QAB;
  c(15, 15) = c(16, 16) = 2 * Pi * d.VB - 2 * Pi * d.VA;
  c(15, 16) = -(5.0 / 2 * D + U);
  c(16, 15) = 3.0 / 2 * D + U;
  c(15, 10) = piJ;
  c(15, 11) = -piJ;
  c(16, 9) = c(16, 12) = -3.0 / 4 * D - d.FAB;
  c(16, 10) = c(16, 11) = 3.0 / 4 * D + d.FAB;
}

void TwoSpinModel::WriteDefaultObservation(Matrix& c) const {
  // Absorption: the imaginary parts of the four single-quantum elements;
  // PHASE percent of dispersion: their real parts.
  for (int k = 1; k <= 4; ++k) c(Order, k) = -derived_.WABS;
  for (int k = 5; k <= 8; ++k) c(Order, k) = -derived_.WDISP;
}

void TwoSpinModel::SetPointCells(Matrix& c, const engine::SweepPoint& point) const {
  const double omega = point.Omega;
  const double piJ = Pi * run_.AJB;
  const double twoPiVA = 2 * Pi * derived_.VA;
  const double twoPiVB = 2 * Pi * derived_.VB;
  c(1, 1) = c(5, 5) = omega - piJ - twoPiVB;  // P12
  c(2, 2) = c(6, 6) = omega - piJ - twoPiVA;  // P13
  c(3, 3) = c(7, 7) = omega + piJ - twoPiVA;  // P24
  c(4, 4) = c(8, 8) = omega + piJ - twoPiVB;  // P34
  c(13, 13) = c(14, 14) = 2 * omega - twoPiVA - twoPiVB;  // P14
}

std::string TwoSpinModel::FinishMessage(std::int32_t pointCount, std::int64_t elapsedMs) const {
  // A 1970s mainframe took about half a second per point.
  const auto secs = static_cast<std::int64_t>(std::trunc(pointCount * 0.5));
  return "Calculation finished\r\nSolved 16 simultaneous equations at each of " + std::to_string(pointCount) +
         " points\r\nNow select Plot or Print\r\n\r\nCalculation time " + std::to_string(elapsedMs) +
         " ms\r\nLegacy 1970s mainframe (Tarvo ICL 1905E) cpu time  " + std::to_string(secs) + "  secs";
}

}  // namespace duolex
