/*
 * Builds the real spin operators on Basis's levels, plus the small matrix arithmetic the
 * Hamiltonian needs. MakeSpinOperators numbers each level by the binary pattern of its spins. It
 * then takes the Kronecker product from KroneckerPower in that binary order and copies it into
 * level order. Ix and Jy are combined afterwards from I+ and I-.
 */
#include "models/polylex/operators.h"

#include <array>

namespace polylex {
namespace {

using Matrix2 = std::array<std::array<double, 2>, 2>;  // basis +, -

// 1 (x) ... (x) factor (x) ... (x) 1 with the factor at position `spin` (1 is
// leftmost), indexed by the binary level pattern (digit 1 for state -).
std::vector<double> KroneckerPower(int N, int spin, const Matrix2& factor) {
  const Matrix2 unit = {{{1, 0}, {0, 1}}};
  std::vector<double> product = {1.0};
  int size = 1;
  // Each pass doubles the size: cell (i, j) of the product so far becomes the 2 x 2 block at rows
  // 2i + k and columns 2j + l, so spin 1 ends as the most significant digit. For N = 2 and spin 2,
  // the (+,-) cell of the factor lands at binary row 0, column 1.
  for (int s = 1; s <= N; ++s) {
    const Matrix2& m = s == spin ? factor : unit;
    std::vector<double> next(4 * size * size);
    for (int i = 0; i < size; ++i) {
      for (int j = 0; j < size; ++j) {
        for (int k = 0; k < 2; ++k) {
          for (int l = 0; l < 2; ++l) next[(2 * i + k) * 2 * size + (2 * j + l)] = product[i * size + j] * m[k][l];
        }
      }
    }
    product = std::move(next);
    size *= 2;
  }
  return product;
}

}  // namespace

Operator operator*(const Operator& x, const Operator& y) {
  const int L = x.L_;
  Operator z(L);
  for (int i = 0; i < L; ++i) {
    for (int k = 0; k < L; ++k) {
      const double xik = x.cells_[i * L + k];
      // Zero cells of x skip the inner loop, which saves work on the many zeros of these
      // operators. Both operators must have x's size.
      if (xik == 0) continue;
      for (int j = 0; j < L; ++j) z.cells_[i * L + j] += xik * y.cells_[k * L + j];
    }
  }
  return z;
}

Operator Operator::Combine(double s, const Operator& x, double t, const Operator& y) {
  Operator z(x.L_);
  for (std::size_t k = 0; k < z.cells_.size(); ++k) z.cells_[k] = s * x.cells_[k] + t * y.cells_[k];
  return z;
}

Operator Operator::Transposed() const {
  Operator z(L_);
  for (int a = 1; a <= L_; ++a) {
    for (int b = 1; b <= L_; ++b) z(a, b) = (*this)(b, a);
  }
  return z;
}

SpinOperators MakeSpinOperators(const Basis& basis, int spin) {
  const int N = basis.Spins(), L = basis.Levels();
  // The binary pattern of each level.
  std::vector<int> pattern(L + 1);
  for (int level = 1; level <= L; ++level) {
    // Shifting left once per spin gives spin 1 the highest digit, matching KroneckerPower. With
    // two spins, a level with spin 1 in + and spin 2 in - gets pattern 01 = 1.
    for (int s = 1; s <= N; ++s) pattern[level] = 2 * pattern[level] + (basis.TwiceM(level, s) < 0);
  }
  auto inLevelOrder = [&](const Matrix2& factor) {
    const std::vector<double> binary = KroneckerPower(N, spin, factor);
    Operator op(L);
    for (int a = 1; a <= L; ++a) {
      for (int b = 1; b <= L; ++b) op(a, b) = binary[pattern[a] * L + pattern[b]];
    }
    return op;
  };
  // I+ takes - to +: element (+, -) is 1.
  SpinOperators s{inLevelOrder({{{0.5, 0}, {0, -0.5}}}), inLevelOrder({{{0, 1}, {0, 0}}}),
                  inLevelOrder({{{0, 0}, {1, 0}}}), Operator(L), Operator(L)};
  // Ix and Jy are left empty in the initializer and filled here from I+ and I-, which keeps Jy =
  // (I+ - I-)/2 real.
  s.Ix = Operator::Combine(0.5, s.Iplus, 0.5, s.Iminus);
  s.Jy = Operator::Combine(0.5, s.Iplus, -0.5, s.Iminus);
  return s;
}

}  // namespace polylex
