// Chemical exchange in the N-spin system.
//
// Mutual exchange: the molecule turns into itself with its spins relabelled
// by a permutation pi (spin i becomes spin pi(i)) at the rate k. In Liouville
// space this is the textbook term
//     dsigma/dt += k (P sigma P^-1 - sigma),
// P the permutation of the product states that pi induces: the element
// (a, b) goes to (pi(a), pi(b)). It acts on every element, populations and
// zero-quantum coherences included. A relabelling keeps each level's total
// m, so P commutes with the total z magnetisation: the term joins only
// unknowns of one coherence order and leaves the frequency where it was, on
// the diagonal cells of the coherences (the system stays A + f D, which the
// sweep solvers need). It conserves the trace, so the trace border of the
// populations stays valid.
//
// Two-site exchange: a second site B with its own shifts and couplings and
// the relaxation of site A; site A goes over to B at the rate KAB (spin i of
// A becoming spin MAP(i) of B), B back to A at KBA = KAB (1 - PB) / PB, so
// that the populations 1 - PB and PB are in balance. The unknowns are both
// sites' density matrices; the equilibrium each site relaxes towards is
// weighted with its population, and each site's trace is held at its
// population by the trace border of its own populations (both hold at the
// steady state; with KAB = 0 the sites are two systems of their own, and a
// border on their sum alone would leave the system singular).
#pragma once

#include <vector>

#include "models/polylex/basis.h"
#include "models/polylex/model.h"
#include "models/polylex/observation.h"
#include "models/polylex/parameters.h"
#include "models/polylex/solver.h"

namespace polylex {

// Whether the values ask for a mutual exchange: a permutation other than
// the identity at a rate above 0.
bool MutualExchange(const RunParameters& p);

// The level that each level becomes when spin i becomes spin pi[i - 1]:
// [a - 1] is pi(a) for the levels a = 1 ... 2^N. An empty permutation is the
// identity.
std::vector<int> LevelPermutation(const Basis& basis, const engine::SpinPermutation& spins);

// Adds rate * sigma_from(pi^-1(a), pi^-1(b)) to the rows of every element
// (a, b) of a target density matrix: the gain of the target from an
// exchange that takes element (c, d) of `from` to (pi(c), pi(d)). The rows
// and columns of the two density matrices are their unknowns 1 ... 4^N
// moved by `rowOffset` and `columnOffset` in `system` (the same matrix for
// a mutual exchange, the other site's for a two-site exchange).
void AddExchangeGain(LiouvilleSystem& system, const Basis& basis, const std::vector<int>& levels, double rate,
                     int rowOffset, int columnOffset);
// Adds -rate * sigma(a, b) to the rows of every element of one density
// matrix: its loss to the exchange.
void AddExchangeLoss(LiouvilleSystem& system, const Basis& basis, double rate, int offset);

// Site B's run parameters: site A's with site B's shifts and couplings.
RunParameters SiteB(const RunParameters& p);

// The two-site system (SITES = 2): 2 4^N unknowns, the fixed unknowns (the
// populations and zero-quantum parts) of both sites first, as the sweep
// solvers take them: site A's, site B's, then site A's per-point unknowns
// and site B's, each site's in its basis's order. The frequency stays on the
// diagonal cells of the coherences, 2 Pi (nu - q f) with each site's own nu.
class TwoSiteModel {
 public:
  // Throws InputError, ArithmeticError as Model does.
  explicit TwoSiteModel(const RunParameters& p);

  const Model& SiteA() const { return a_; }
  const Model& SiteBModel() const { return b_; }
  const Basis& GetBasis() const { return a_.GetBasis(); }
  int Unknowns() const { return 2 * n_; }
  int FixedUnknowns() const { return 2 * fixed_; }
  int Order() const { return Unknowns() + 1; }
  // The unknown of the whole system that holds unknown k (1 ... 4^N) of
  // site 0 (A) or 1 (B).
  int Index(int site, int k) const;

  // Every frequency-independent cell and the right-hand side; the
  // per-point cells and the observation row are 0.
  LiouvilleSystem Build() const;
  std::vector<PointCell> Cells() const;
  // The observation of both sites: the default and a spin's are the sum of
  // the sites' (a spin numbered as each site numbers it); named elements
  // are site A's ("P12Im") or, with the suffix B, site B's ("P12ImB").
  Observation MakeObservation(const ObservationChoice& choice) const;

 private:
  RunParameters p_;
  Model a_, b_;
  int n_, fixed_;
};

}  // namespace polylex
