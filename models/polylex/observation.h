// What a run observes: one weight per unknown; the signal of a point is the
// sum of weight times unknown. Written negated into the last row of the
// bordered system, like the family's observation row.
#pragma once

#include <string>
#include <vector>

#include "models/polylex/model.h"

namespace polylex {

struct Observation {
  std::vector<double> weight;  // index 1 ... 4^N; [0] unused
};

// The absorption of every single-quantum line that flips one spin: the
// imaginary parts of the single-quantum elements whose levels differ in
// exactly one spin, each weighted with FNORM. The combination lines
// (single-quantum elements whose levels differ in three or more spins) are
// not observed.
Observation DefaultObservation(const Model& model);

// The transverse magnetisation of one spin X (1 ... N): the imaginary parts
// of the single-quantum elements in which X flips and every other spin keeps
// its state, weighted with FNORM, that is the absorption of X's lines in the
// product basis (proportional to <Iy of X>). The observations of all spins
// add up to the default observation. Throws InputError for a spin beyond N.
Observation SpinObservation(const Model& model, int spin);

// The unknowns named ("P11", "P12Re", "P1016Im"), each with weight +1, as the
// Density Matrix boxes of the three-spin program weigh them. Throws
// InputError naming the first name that is no unknown of this N.
Observation SelectedObservation(const Basis& basis, const std::vector<std::string>& names);

// Row Order of the system := -weight.
void WriteObservation(LiouvilleSystem& system, const Observation& observation);

// What the front ends choose between.
struct ObservationChoice {
  enum class Kind { Default, Spin, Selected } kind = Kind::Default;
  int spin = 0;                    // Kind::Spin
  std::vector<std::string> names;  // Kind::Selected
};
Observation MakeObservation(const Model& model, const ObservationChoice& choice);
// The same from the basis and FNORM alone (the default and spin
// observations weigh with FNORM).
Observation MakeObservation(const Basis& basis, double FNORM, const ObservationChoice& choice);

// The elements of site B of a two-site exchange are named with the suffix B:
// "P12ImB", "P11B".
inline constexpr char kSiteBSuffix = 'B';
// The names of `names` of one site: site A's as they stand, site B's without
// their suffix.
std::vector<std::string> SiteNames(const std::vector<std::string>& names, int site);

// Throws InputError for N outside 2 ... 8, a spin beyond N or an element
// that N (and `sites` sites) does not have, as MakeObservation would, without
// a model.
void CheckObservation(const ObservationChoice& choice, int N, int sites = 1);

}  // namespace polylex
