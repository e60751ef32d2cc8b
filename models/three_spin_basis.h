// Basis of the three-spin system.
//
// Levels are the product states of A, B and C (+ is m = +1/2):
//   1 +++   2 ++-   3 +-+   4 -++   5 --+   6 -+-   7 +--   8 ---
// M is the total m and FlipCount the number of spins in state -. The
// density-matrix element Pab joins levels a and b; its coherence order is
// q = M(a) - M(b). Unknowns are numbered by class, real parts before
// imaginary parts: 1-8 populations, 9-14/15-20 zero quantum, 21-35/36-50
// single quantum, 51-56/57-62 double quantum, 63/64 triple quantum.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace trilex {

struct RunParameters {
  double FNORM = 0;                // scale of the observed signal
  double JAB = 0, JAC = 0, JBC = 0;  // scalar couplings, Hz
  double VA = 0, VB = 0, VC = 0;   // chemical shifts, Hz
  double FMIN = 0, FMAX = 0, FINC = 0;  // sweep, Hz
  double RFF = 0;                  // radio-frequency field, nT
  double DV = 0;                   // spectrometer window, Hz
  double FA = 0, FB = 0, FC = 0;   // random fields, rad^-1/2 s^-1/2
  double CAB = 0, CAC = 0, CBC = 0;  // correlations of the random fields
  double QA = 0;                   // scalar (second kind) field at A
  double RJQAB = 0, RJQAC = 0;     // coupling ratios B/A and C/A to the quadrupolar nucleus
  double DA = 0, DB = 0, DC = 0;   // dipolar correlations at A, B, C
  double DAB = 0, DAC = 0, DBC = 0;  // dipolar modulation fields of the pairs
};

// What a run works from: a copy of every field and the values derived from
// them. The plot and the printed listing read them after the run.
struct RunValues {
  RunParameters p;
  double QB, QC;    // scalar fields at B and C
  double QB2, QC2;
  double B1Tesla;   // RFF in tesla
};

inline constexpr int kLevelCount = 8;
inline constexpr int kUnknownCount = 64;
inline constexpr int kCoherenceCount = 28;

// Twice the m of spin A, B, C (0, 1, 2) in level 1..8.
int TwiceM(int level, int spin);
int FlipCount(int level);
// Coherence order of element (a, b): M(a) - M(b).
int CoherenceOrder(int a, int b);

struct Coherence {
  std::string_view name;  // "P12"
  int a, b;               // a < b
  int re, im;             // unknown numbers of the real and imaginary part
  int q;                  // coherence order
  double (*nu)(const RunParameters&);  // line frequency in the non-rotating frame, Hz
};

// The 28 coherences in numbering order (zero, single, double, triple quantum).
std::span<const Coherence> Coherences();

// The unknown of a population, or of the real or imaginary part of the
// stored element (a, b), a < b.
int PopulationUnknown(int level);
int ReUnknown(int a, int b);
int ImUnknown(int a, int b);

// What unknown k (1..64) is.
struct Unknown {
  enum Kind { Population, Real, Imaginary } kind;
  int a, b;  // levels (a == b for a population)
  int q;     // coherence order (0 for populations)
};
Unknown DescribeUnknown(int k);

}  // namespace trilex
