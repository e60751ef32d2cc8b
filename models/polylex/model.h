// The N-spin system: 2^N levels, 4^N real unknowns, full strong coupling,
// random fields with correlations, dipolar modulation of every pair with
// cross-correlation between pairs that share a spin, scalar relaxation of the
// second kind and the spectrometer window. For N = 3 it is the three-spin
// system cell for cell.
//
// The equations are those of the three-spin program, generalised: Z = [H,
// sigma] - i Gamma(sigma - sigma0) = i dsigma/dt = 0 in the frame rotating at
// the observation frequency f, one real part of Z per unknown (population row
// Paa: Im Z(a,a); PabRe: Re Z(a,b); PabIm: Im Z(a,b)), projected unknown by
// unknown. sigma0 = PopulationScale diag(FlipCount); TraceWeight is subtracted
// from every cell of the population block and from each population's
// right-hand side, which removes the singularity of trace conservation and
// makes the populations of every solution sum to TraceWeight.
//
// The system is bordered like the family's: order 4^N + 1, rows and columns
// 1 ... 4^N the equations and unknowns (numbered as in basis.h), column
// 4^N + 1 the right-hand side, row 4^N + 1 the negated observation weights,
// the corner 0. The per-point cells are the diagonal cells (Re,Re) and
// (Im,Im) of every coherence of order q >= 1: 2 Pi (nu - q f) = q Omega +
// 2 Pi nu with Omega = -(2 Pi) f. Nothing else depends on f.
#pragma once

#include <vector>

#include "models/polylex/basis.h"
#include "models/polylex/operators.h"
#include "models/polylex/parameters.h"
#include "models/polylex/relaxation.h"

namespace polylex {

// Order x Order doubles, 1-based, row by row.
class LiouvilleSystem {
 public:
  explicit LiouvilleSystem(int order) : order_(order), cells_(static_cast<std::size_t>(order) * order, 0.0) {}

  int Order() const { return order_; }
  double& operator()(int row, int column) { return cells_[Offset(row, column)]; }
  double operator()(int row, int column) const { return cells_[Offset(row, column)]; }

 private:
  std::size_t Offset(int row, int column) const { return static_cast<std::size_t>(row - 1) * order_ + (column - 1); }
  int order_;
  std::vector<double> cells_;
};

// nu of element (a, b) in Hz: the shifts and couplings weighted with the
// differences of m and of m m' between the two levels.
double ElementFrequency(const Basis& basis, const RunParameters& p, int a, int b);

// The off-diagonal Hamiltonian in rad/s, H(a,b) with a != b (the diagonal,
// shifts and J IzX IzY, enters through the line frequencies): the scalar
// couplings 2 Pi J (IxX IxY + IyX IyY) join the levels that differ in two
// spins flipped in opposite directions (the strong-coupling terms, kept in
// full); the radio-frequency field -(gamma B1 / 2) sum Ix joins the levels
// that differ in one spin.
Operator OffDiagonalHamiltonian(const Basis& basis, const RunParameters& p);

class Model {
 public:
  // Derives what a run needs from its parameters: the line frequencies and
  // the relaxation tensor. Throws InputError for N outside 2 ... 5 (the whole
  // system: more spins need their groups, symmetry.h) and
  // ArithmeticError for a fault in the arithmetic.
  explicit Model(const RunParameters& p);

  const RunParameters& Parameters() const { return p_; }
  const Basis& GetBasis() const { return basis_; }
  int Order() const { return basis_.Unknowns() + 1; }
  // nu of each element (Basis::Elements() order): its frequency in the
  // non-rotating frame, (E(a) - E(b)) / (2 Pi), Hz.
  double LineFrequency(int element) const { return lineFrequency_[element]; }

  // A system of Order() with every frequency-independent cell and the
  // right-hand side; the per-point cells and the observation row are 0.
  LiouvilleSystem Build() const;
  // The per-point cells at the observation frequency f (Hz).
  void SetPointCells(LiouvilleSystem& system, double f) const;

 private:
  RunParameters p_;
  Basis basis_;
  std::vector<double> lineFrequency_;
  RelaxationTensor relaxation_;
};

}  // namespace polylex
