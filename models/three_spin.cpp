#include "models/three_spin.h"

#include <cmath>

#include "engine/constants.h"
#include "engine/number_text.h"

namespace trilex {
namespace {

using engine::Pi;
using P = RunParameters;


}  // namespace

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

}  // namespace trilex
