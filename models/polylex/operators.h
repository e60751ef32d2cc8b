// Spin operators of the N-spin system as real 2^N x 2^N matrices in the level
// basis of Basis.
//
// Each single-spin operator is the Kronecker product of the 2 x 2 operator of
// its spin (in the basis +, -) with unit matrices for the other spins, spin 1
// as the leftmost factor; its rows and columns are then put into level order.
// All operators are real: Iy is kept as Jy = i Iy = (I+ - I-)/2, so that
// Iy = -i Jy and a product IyX IyY equals -JyX JyY.
#pragma once

#include <vector>

#include "models/polylex/basis.h"

namespace polylex {

class Operator {
 public:
  explicit Operator(int levels) : L_(levels), cells_(levels * levels, 0.0) {}

  int Levels() const { return L_; }
  // 1-based levels.
  double& operator()(int a, int b) { return cells_[(a - 1) * L_ + (b - 1)]; }
  double operator()(int a, int b) const { return cells_[(a - 1) * L_ + (b - 1)]; }

  friend Operator operator*(const Operator& x, const Operator& y);
  // s x + t y
  static Operator Combine(double s, const Operator& x, double t, const Operator& y);
  Operator Transposed() const;

 private:
  int L_;
  std::vector<double> cells_;
};

struct SpinOperators {
  Operator Iz, Iplus, Iminus, Ix, Jy;
};

// The operators of spin 1 ... N.
SpinOperators MakeSpinOperators(const Basis& basis, int spin);

}  // namespace polylex
