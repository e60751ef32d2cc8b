// Run parameters of the N-spin system (N = 2 ... 5, up to 8 in groups of
// equivalent spins).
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
// Up to 8 spins when they come in groups of equivalent spins (EQ), whose
// symmetry shrinks the equations; 5 without groups (4^5 unknowns).
inline constexpr int kMaxSpins = 8;
inline constexpr int kMaxUngroupedSpins = 5;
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

// Spins 1-3 start from the three-spin defaults (610, 620 and 630 Hz, all
// couplings 5 Hz); spins 4 and 5 extend them to a strongly coupled ABCD(E)
// with smaller long-range couplings, all inside the default sweep. Spins 6 to
// 8, which need groups of equivalent spins, start uncoupled.
inline constexpr const char* kShiftDefaults[kMaxSpins] = {"610.0", "620.0", "630.0", "650.0",
                                                          "660.0", "640.0", "670.0", "600.0"};
constexpr const char* CouplingDefault(int x, int y) {
  constexpr const char* low[5][5] = {{"", "5.0", "5.0", "2.0", "0.5"},
                                     {"", "", "5.0", "3.0", "1.0"},
                                     {"", "", "", "7.0", "1.5"},
                                     {"", "", "", "", "4.0"},
                                     {"", "", "", "", ""}};
  return y <= 5 ? low[x - 1][y - 1] : "0.0";
}

struct RunParameters {
  int N = 0;                            // number of spins
  engine::SpinGroups groups;            // groups of equivalent spins (EQ), none for none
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

  // Chemical exchange. A mutual exchange relabels the spins of the molecule
  // at the rate XRATE: spin i becomes spin XPERM[i - 1] (none: empty or the
  // identity). A second site B (SITES = 2), populated PB, has shifts VB and
  // couplings JB of its own and the relaxation of site A; site A goes over
  // to B at the rate KAB, B back at KAB (1 - PB) / PB, and spin i of A
  // becomes spin MAP[i - 1] of B (empty: the same numbers).
  engine::SpinPermutation XPERM;
  double XRATE = 0;  // s^-1
  int SITES = 1;
  double PB = 0;
  double KAB = 0;  // s^-1
  engine::SpinPermutation MAP;
  double VB[kMaxSpins] = {};  // site B's shifts, Hz
  double JB[kMaxPairs] = {};  // site B's couplings, Hz
};

// The largest number of spins that an exchange relabels (the whole system:
// an exchange does not combine with groups of equivalent spins).
inline constexpr int kMaxExchangedSpins = kMaxUngroupedSpins;

// A bad input: N out of range, an unknown element name.
using InputError = engine::InputError;

// The double behind a key of the model other than N ("V3", "J12", "DP45",
// "RFF", "V2B", "KAB"), or nullptr for a key that names none (N, EQ, SITES
// and the permutations, which are no doubles of the run).
double* ValueOf(RunParameters& p, std::string_view key);

// Throws InputError "N must be 2, 3, 4, 5, 6, 7 or 8: \"9\"".
void CheckSpinCount(int N);

}  // namespace polylex
