/*
 * Keeps the sign of each spin in each of the eight levels and the table of the 28 coherences, each
 * with its levels, its real and imaginary unknown numbers, its order and its line frequency. A
 * compile-time index built from that table maps a stored element (a, b) to its coherence, so the
 * unknown lookups are two array reads, while DescribeUnknown works the other way by scanning the
 * table. The level, order and flip helpers all read the sign table.
 */
#include "models/three_spin_basis.h"

#include <cstdlib>

namespace trilex {
namespace {

// Signs of m for A, B, C in each level.
constexpr int kSigns[kLevelCount + 1][3] = {
    {0, 0, 0},                                                            //
    {+1, +1, +1}, {+1, +1, -1}, {+1, -1, +1}, {-1, +1, +1},               // 1-4
    {-1, -1, +1}, {-1, +1, -1}, {+1, -1, -1}, {-1, -1, -1}};              // 5-8

using P = RunParameters;

// Line frequencies as the level energies give them, written out per element.
constexpr Coherence kCoherences[kCoherenceCount] = {
    {"P23", 2, 3, 9, 15, 0, [](const P& p) { return p.VB - p.VC + p.JAB / 2 - p.JAC / 2; }},
    {"P24", 2, 4, 10, 16, 0, [](const P& p) { return p.VA - p.VC + p.JAB / 2 - p.JBC / 2; }},
    {"P34", 3, 4, 11, 17, 0, [](const P& p) { return p.VA - p.VB + p.JAC / 2 - p.JBC / 2; }},
    {"P56", 5, 6, 12, 18, 0, [](const P& p) { return p.VC - p.VB + p.JAB / 2 - p.JAC / 2; }},
    {"P57", 5, 7, 13, 19, 0, [](const P& p) { return p.VC - p.VA + p.JAB / 2 - p.JBC / 2; }},
    {"P67", 6, 7, 14, 20, 0, [](const P& p) { return p.VB - p.VA + p.JAC / 2 - p.JBC / 2; }},
    {"P12", 1, 2, 21, 36, 1, [](const P& p) { return p.VC + p.JAC / 2 + p.JBC / 2; }},
    {"P13", 1, 3, 22, 37, 1, [](const P& p) { return p.VB + p.JAB / 2 + p.JBC / 2; }},
    {"P14", 1, 4, 23, 38, 1, [](const P& p) { return p.VA + p.JAB / 2 + p.JAC / 2; }},
    {"P25", 2, 5, 24, 39, 1, [](const P& p) { return p.VA + p.VB - p.VC; }},
    {"P26", 2, 6, 25, 40, 1, [](const P& p) { return p.VA + p.JAB / 2 - p.JAC / 2; }},
    {"P27", 2, 7, 26, 41, 1, [](const P& p) { return p.VB + p.JAB / 2 - p.JBC / 2; }},
    {"P35", 3, 5, 27, 42, 1, [](const P& p) { return p.VA - p.JAB / 2 + p.JAC / 2; }},
    {"P36", 3, 6, 28, 43, 1, [](const P& p) { return p.VA - p.VB + p.VC; }},
    {"P37", 3, 7, 29, 44, 1, [](const P& p) { return p.VC + p.JAC / 2 - p.JBC / 2; }},
    {"P45", 4, 5, 30, 45, 1, [](const P& p) { return p.VB - p.JAB / 2 + p.JBC / 2; }},
    {"P46", 4, 6, 31, 46, 1, [](const P& p) { return p.VC - p.JAC / 2 + p.JBC / 2; }},
    {"P47", 4, 7, 32, 47, 1, [](const P& p) { return p.VB + p.VC - p.VA; }},
    {"P58", 5, 8, 33, 48, 1, [](const P& p) { return p.VC - p.JAC / 2 - p.JBC / 2; }},
    {"P68", 6, 8, 34, 49, 1, [](const P& p) { return p.VB - p.JAB / 2 - p.JBC / 2; }},
    {"P78", 7, 8, 35, 50, 1, [](const P& p) { return p.VA - p.JAB / 2 - p.JAC / 2; }},
    {"P15", 1, 5, 51, 57, 2, [](const P& p) { return p.VA + p.VB + p.JAC / 2 + p.JBC / 2; }},
    {"P16", 1, 6, 52, 58, 2, [](const P& p) { return p.VA + p.VC + p.JAB / 2 + p.JBC / 2; }},
    {"P17", 1, 7, 53, 59, 2, [](const P& p) { return p.VB + p.VC + p.JAB / 2 + p.JAC / 2; }},
    {"P28", 2, 8, 54, 60, 2, [](const P& p) { return p.VA + p.VB - p.JAC / 2 - p.JBC / 2; }},
    {"P38", 3, 8, 55, 61, 2, [](const P& p) { return p.VA + p.VC - p.JAB / 2 - p.JBC / 2; }},
    {"P48", 4, 8, 56, 62, 2, [](const P& p) { return p.VB + p.VC - p.JAB / 2 - p.JAC / 2; }},
    {"P18", 1, 8, 63, 64, 3, [](const P& p) { return p.VA + p.VB + p.VC; }},
};

// Coherence index of each stored element (a, b), a < b.
struct ElementIndex {
  // Indexed by level numbers 1..8, so row and column 0 go unused; cells of pairs that are not in
  // the table keep the 0 from the initializer.
  int of[kLevelCount + 1][kLevelCount + 1];
  constexpr ElementIndex() : of{} {
    // Filled at compile time from kCoherences, so the element index and the coherence table always
    // agree.
    for (int k = 0; k < kCoherenceCount; ++k) of[kCoherences[k].a][kCoherences[k].b] = k;
  }
};
constexpr ElementIndex kElementIndex;

}  // namespace

int TwiceM(int level, int spin) { return kSigns[level][spin]; }

int FlipCount(int level) {
  int count = 0;
  // A negative sign is a spin in state -, so level 8 (---) gives 3 and level 1 (+++) gives 0.
  for (int spin = 0; spin < 3; ++spin) count += kSigns[level][spin] < 0;
  return count;
}

int CoherenceOrder(int a, int b) {
  int twiceDifference = 0;
  // Each spin adds 0 or plus or minus 2, the difference of twice its m, and the sum is halved; for
  // levels 1 (+++) and 8 (---) the sum is 6, giving q = 3, as listed for P18.
  for (int spin = 0; spin < 3; ++spin) twiceDifference += kSigns[a][spin] - kSigns[b][spin];
  return twiceDifference / 2;
}

std::span<const Coherence> Coherences() { return kCoherences; }

int PopulationUnknown(int level) { return level; }
// Meant for stored pairs a < b from the table; for (2, 5) the index is 9 (P25), which gives
// unknown 24.
int ReUnknown(int a, int b) { return kCoherences[kElementIndex.of[a][b]].re; }
int ImUnknown(int a, int b) { return kCoherences[kElementIndex.of[a][b]].im; }

Unknown DescribeUnknown(int k) {
  // Populations take unknowns 1..8, numbered as their levels, so a equals b and the order is 0.
  if (k <= kLevelCount) return {Unknown::Population, k, k, 0};
  // A linear search over the 28 entries; k = 39 matches the imaginary part of P25, with levels 2
  // and 5 and q = 1.
  for (const auto& c : kCoherences) {
    if (c.re == k) return {Unknown::Real, c.a, c.b, c.q};
    if (c.im == k) return {Unknown::Imaginary, c.a, c.b, c.q};
  }
  std::abort();  // k outside 1..64
}

}  // namespace trilex
