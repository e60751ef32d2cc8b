// Groups of magnetically equivalent spins (A3X2, A6X, AA'BB' kept as A2B2).
//
// When the spins of each group share their shift, their couplings to every
// other spin, the couplings among themselves and their relaxation
// parameters, the equations commute with every permutation g of the spins
// within the groups, acting on the density matrix as sigma -> P_g sigma
// P_g^T. The steady state is then invariant under them, and it is found in
// the invariant subspace:
//
//  - unknowns: one per orbit of the real unknowns under the permutations.
//    On the real unknowns a permutation is a signed permutation (a
//    zero-quantum element may go to the conjugate of another, whose
//    imaginary part changes sign). The reduced unknown y_O is the value of
//    the orbit's first unknown; every other member e holds s_e y_O with its
//    sign s_e. An orbit that reaches one of its members with both signs
//    (the imaginary part of a zero-quantum element that some permutation
//    conjugates) holds 0 in every invariant state and has no unknown.
//  - equations: one row per orbit of the rows, the row of the orbit's
//    first member, with the invariant unknowns put in. A row is the real or
//    imaginary part of an element of the anti-Hermitian residual, so its
//    signs under conjugation are the opposite of the unknowns': the real
//    part of a zero-quantum element that some permutation conjugates
//    vanishes for every invariant state and gives no equation. The
//    projection of the equations onto the invariant columns (the same basis
//    on both sides) would be singular.
//
// Rows and columns of the coherences of order q >= 1 pair up one to one,
// so the frequency still enters only their diagonal cells (2 Pi (nu - q f)
// plus the constant coupling of the orbit's members among themselves,
// folded into nu) and the sweep solver applies unchanged. The reduced rows
// are built from the sparse spin operators applied to each orbit's first
// row, never from the whole 4^N system.
#pragma once

#include <span>
#include <vector>

#include "models/polylex/basis.h"
#include "models/polylex/model.h"
#include "models/polylex/observation.h"
#include "models/polylex/parameters.h"
#include "models/polylex/solver.h"

namespace polylex {

// The largest number of reduced unknowns a run takes: the sweep solver's
// set-up (a dense Schur form) grows with its cube. A3M2X2 has 2000 and takes
// seconds; A2B2C2D2, with 10000, would take minutes and gigabytes.
inline constexpr int kMaxReducedUnknowns = 2500;

// The orbits of the real unknowns and of the rows under the permutations
// of the groups.
class Symmetry {
 public:
  // groups: each a list of spins 1 ... N, increasing, two or more.
  Symmetry(const Basis& basis, const engine::SpinGroups& groups);

  // Reduced unknowns, fixed ones (populations and zero-quantum parts) first.
  int Unknowns() const { return static_cast<int>(columns_.size()); }
  int FixedUnknowns() const { return fixed_; }
  // The first full unknown of reduced unknown j (1-based), and the full row
  // of reduced equation i.
  int ColumnUnknown(int j) const { return columns_[static_cast<std::size_t>(j - 1)]; }
  int RowUnknown(int i) const { return rows_[static_cast<std::size_t>(i - 1)]; }
  // The reduced unknown of full unknown k (0 for one that vanishes) and its
  // sign: x_k = sign * y_j.
  int Reduced(int k) const { return reduced_[static_cast<std::size_t>(k)]; }
  double Sign(int k) const { return sign_[static_cast<std::size_t>(k)]; }

  // The full state of a reduced one (index 1 ... 4^N; [0] unused).
  std::vector<double> Lift(std::span<const double> y) const;

 private:
  std::vector<int> columns_, rows_;
  std::vector<int> reduced_;
  std::vector<double> sign_;
  int fixed_ = 0;
};

// Throws InputError when the groups leave more reduced unknowns than a run
// takes (before anything is built): "EQ = 12,34,56,78 leaves 10000 unknowns
// …".
void CheckReducedOrder(const Symmetry& symmetry, const RunParameters& p);

// The N-spin system of p (p.groups not empty, p symmetric under them) in the
// invariant subspace: a bordered system of order Unknowns() + 1 in the form
// of the full one, its per-point cells and its fixed unknowns.
class SymmetricModel {
 public:
  // Throws InputError for N outside 2 ... 8 or too many reduced unknowns,
  // ArithmeticError for a fault in the arithmetic.
  explicit SymmetricModel(const RunParameters& p);

  const Basis& GetBasis() const { return basis_; }
  const Symmetry& GetSymmetry() const { return symmetry_; }
  // The system without its observation row (its per-point cells 0).
  const LiouvilleSystem& System() const { return system_; }
  const std::vector<PointCell>& Cells() const { return cells_; }
  // Row Order of the system := minus the observation's weights folded onto
  // the reduced unknowns (the signal is the same sum over the full state).
  void WriteObservation(LiouvilleSystem& system, const Observation& observation) const;

 private:
  RunParameters p_;
  Basis basis_;
  Symmetry symmetry_;
  LiouvilleSystem system_;
  std::vector<PointCell> cells_;
};

}  // namespace polylex
