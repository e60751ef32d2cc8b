// Run parameters of the N-spin system (N = 2 ... 5).
//
// Spins are numbered 1 ... N; per spin there is a shift V, a random field F,
// a scalar field of the second kind Q and a dipolar correlation DN, per pair
// XY (X < Y) a coupling J, a random-field correlation C and a dipolar
// modulation field DP. Pairs are stored in the order 12, 13, 14, 15, 23, 24,
// 25, 34, 35, 45. Keys name them: V1, J12, DN3, DP45. A key of a spin or a pair
// beyond N does not exist for that N; its value, if any, is never read.
#pragma once

#include <string_view>

#include "engine/errors.h"
#include "engine/model.h"

namespace polylex {

inline constexpr int kMinSpins = 2;
inline constexpr int kMaxSpins = 5;
inline constexpr int kMaxPairs = kMaxSpins * (kMaxSpins - 1) / 2;

// The pair of spins x < y (1-based) as an index 0 ... 9 into the pair arrays.
constexpr int PairIndex(int x, int y) { return (x - 1) * (2 * kMaxSpins - x) / 2 + (y - x - 1); }

struct SpinPair {
  int x, y;  // x < y
};
constexpr SpinPair PairSpins(int index) {
  int x = 1;
  while (index >= kMaxSpins - x) index -= kMaxSpins - x++;
  return {x, x + 1 + index};
}

struct RunParameters {
  int N = 0;                            // number of spins
  double FNORM = 0;                     // scale of the observed signal
  double V[kMaxSpins] = {};             // chemical shifts, Hz
  double J[kMaxPairs] = {};             // scalar couplings, Hz
  double F[kMaxSpins] = {};             // random fields, rad^-1/2 s^-1/2
  double Q[kMaxSpins] = {};             // scalar (second kind) fields, rad^-1/2 s^-1/2
  double DN[kMaxSpins] = {};            // dipolar correlation at each nucleus
  double C[kMaxPairs] = {};             // correlations of the random fields of a pair
  double DP[kMaxPairs] = {};            // dipolar modulation fields of the pairs, rad^-1/2 s^-1/2
  double RFF = 0;                       // radio-frequency field, nT
  double DV = 0;                        // spectrometer window, Hz
  double FMIN = 0, FMAX = 0, FINC = 0;  // sweep, Hz
};

// A bad input: N out of range, an unknown element name.
using InputError = engine::InputError;

// The double behind a key of the model other than N ("V3", "J12", "DP45",
// "RFF"), or nullptr for a key that names none.
double* ValueOf(RunParameters& p, std::string_view key);

// Throws InputError "N must be 2, 3, 4 or 5: \"7\"".
void CheckSpinCount(int N);

}  // namespace polylex
