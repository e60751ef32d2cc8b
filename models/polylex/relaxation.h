// Relaxation of the N-spin system.
//
// Gamma(sigma)(a, b) = sum over c, d of R[a,b][c,d] sigma(c, d): decay rates
// R[a,b][a,b] are positive and a population transfer R[b,b][c,c] is minus the
// transition rate W(b, c). R is the sum of
//  - the random-field tensor: sum over spins X, Y and u = x, y, z of
//    kappa(X,Y) [IuX, [IuY, sigma]], kappa(X,X) = FX^2 and
//    kappa(X,Y) = CXY FX FY (each ordered pair once);
//  - the dipolar tensor: 6 sum over pairs P, P' and m = -2 ... 2 of
//    lambda(P,P') [Tm(P), [Tm(P')^dagger, sigma]], with the rank-2 operators Tm
//    of a pair, lambda(P,P) = DP^2, lambda(P,P') = DN_X DP DP' for two pairs
//    that share spin X, and 0 for pairs that share none;
//  - the scalar widths (sum over X of QX dmX)^2 + 2 Pi DV on the diagonal of
//    every coherence of order q >= 1 (scalar relaxation of the second kind
//    through one quadrupolar nucleus coupled to all spins, plus the
//    spectrometer window).
// R[c,d][a,b] = R[a,b][c,d] = R[b,a][d,c] hold exactly, and each population's
// decay rate is the sum of its transition rates (trace conservation).
#pragma once

#include <vector>

#include "models/polylex/basis.h"
#include "models/polylex/operators.h"
#include "models/polylex/parameters.h"

namespace polylex {

// The random-field and dipolar parts of R as a sum of double commutators
// weight [A, [B, sigma]], in the order the tensor adds them; terms of weight
// 0 are left out. Each operator is stored once (the pair operators and their
// transposes).
struct RelaxationTerms {
  struct Term {
    double weight;
    int A, B;  // indices into operators
  };
  std::vector<Operator> operators;
  std::vector<Term> terms;
};
RelaxationTerms MakeRelaxationTerms(const Basis& basis, const RunParameters& p);

// The scalar width (sum over X of QX dmX)^2 + 2 Pi DV of a coherence of
// order q >= 1 (rad/s).
double ScalarWidth(const Basis& basis, const RunParameters& p, const Basis::Element& e);

class RelaxationTensor {
 public:
  RelaxationTensor(const Basis& basis, const RunParameters& p);

  // 1-based levels.
  double operator()(int a, int b, int c, int d) const { return R_[Index(a, b, c, d)]; }

 private:
  std::size_t Index(int a, int b, int c, int d) const {
    return ((static_cast<std::size_t>(a - 1) * L_ + (b - 1)) * L_ + (c - 1)) * L_ + (d - 1);
  }
  int L_;
  std::vector<double> R_;  // L^4 elements
};

}  // namespace polylex
