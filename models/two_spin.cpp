#include "models/two_spin.h"

#include <array>
#include <cmath>

#include "engine/constants.h"
#include "engine/number_text.h"

namespace duolex {
namespace {

using engine::Pi;
using P = RunParameters;


}  // namespace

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

// In the order the run log lists them.
constexpr std::array<engine::BorderedKey<P>, 17> kKeys{{
    {"FNORM", &P::FNORM}, {"WO", &P::WO},       {"AJB", &P::AJB},     {"DELTA", &P::DELTA}, {"FMIN", &P::FMIN},
    {"FMAX", &P::FMAX},   {"FINC", &P::FINC},   {"RFF", &P::RFF},     {"PHASE", &P::PHASE}, {"DV", &P::DV},
    {"FA", &P::FA},       {"COREL", &P::COREL}, {"ASYM", &P::ASYM},   {"RT", &P::RT},       {"QA", &P::QA},
    {"RJQ", &P::RJQ},     {"DIPOLE", &P::DIPOLE},
}};

std::span<const engine::BorderedKey<P>> TwoSpinModel::Keys() { return kKeys; }

void TwoSpinModel::WriteParameterLines(engine::TextFile& log, const RunParameters& p) const {
  // In declaration order, the values as they are.
  for (const auto& key : kKeys) log.WriteLine(std::string(key.key) + " = " + engine::GeneralNumberText(p.*key.value));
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

}  // namespace duolex
