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
#include "models/polylex/parameters.h"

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

}  // namespace polylex
