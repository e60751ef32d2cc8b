#include "models/polylex/model.h"

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "models/polylex/exchange.h"
#include "models/polylex/operators.h"

namespace polylex {
namespace {

using engine::Pi;

// The model's arithmetic is checked as a whole: the flags are cleared before
// the first member is derived and tested once the constructor is done.
const RunParameters& ClearingFlags(const RunParameters& p) {
  engine::ClearArithmeticFlags(&p);
  return p;
}

}  // namespace

// nu of element (a, b) in Hz: the shifts and couplings weighted with the
// differences of m and of m m' between the two levels. Every weight is 0,
// +-1/2 or +-1, so no large level energies cancel.
double ElementFrequency(const Basis& basis, const RunParameters& p, int a, int b) {
  const int N = basis.Spins();
  double nu = 0;
  for (int x = 1; x <= N; ++x) nu += p.V[x - 1] * ((basis.TwiceM(a, x) - basis.TwiceM(b, x)) / 2);
  for (int x = 1; x <= N; ++x) {
    for (int y = x + 1; y <= N; ++y) {
      const int twice = basis.TwiceM(a, x) * basis.TwiceM(a, y) - basis.TwiceM(b, x) * basis.TwiceM(b, y);
      nu += p.J[PairIndex(x, y)] * (twice / 4.0);
    }
  }
  return nu;
}

Operator OffDiagonalHamiltonian(const Basis& B, const RunParameters& p) {
  std::vector<SpinOperators> spin;
  for (int s = 1; s <= B.Spins(); ++s) spin.push_back(MakeSpinOperators(B, s));
  const double b1Tesla = p.RFF * 1e-9;
  Operator H(B.Levels());
  for (int x = 1; x <= B.Spins(); ++x) {
    for (int y = x + 1; y <= B.Spins(); ++y) {
      const Operator flipFlop =
          Operator::Combine(1, spin[x - 1].Ix * spin[y - 1].Ix, -1, spin[x - 1].Jy * spin[y - 1].Jy);
      H = Operator::Combine(1, H, 2 * Pi * p.J[PairIndex(x, y)], flipFlop);
    }
    H = Operator::Combine(1, H, -(engine::Gamma * b1Tesla / 2), spin[x - 1].Ix);
  }
  return H;
}

// The whole system of more spins than kMaxUngroupedSpins is out of reach
// (its relaxation tensor alone has 2^(4N) cells).
static const RunParameters& Ungrouped(const RunParameters& p) {
  if (p.N > kMaxUngroupedSpins) {
    throw InputError("N = " + std::to_string(p.N) +
                     " needs groups of equivalent spins: the whole system is solved for 2 to 5 spins");
  }
  return p;
}

Model::Model(const RunParameters& p) : p_(ClearingFlags(Ungrouped(p))), basis_(p.N), relaxation_(basis_, p) {
  for (const Basis::Element& e : basis_.Elements()) lineFrequency_.push_back(ElementFrequency(basis_, p, e.a, e.b));
  engine::CheckArithmetic(this);
}

LiouvilleSystem Model::Build() const {
  const Basis& B = basis_;
  const int L = B.Levels(), n = B.Unknowns();
  LiouvilleSystem c(Order());
  engine::ClearArithmeticFlags(&c);

  const Operator H = OffDiagonalHamiltonian(B, p_);

  // Population rows: the imaginary part of [H, sigma](a, a).
  for (int a = 1; a <= L; ++a) {
    for (int b = 1; b <= L; ++b) {
      if (b == a || H(a, b) == 0) continue;
      if (a < b)
        c(B.PopulationUnknown(a), B.ImUnknown(a, b)) = -2 * H(a, b);
      else
        c(B.PopulationUnknown(a), B.ImUnknown(b, a)) = 2 * H(a, b);
    }
  }

  // Coherence rows: the real and imaginary parts of [H, sigma](a, b). An
  // element (x, y) with x > y is the conjugate of the stored (y, x).
  for (std::size_t k = 0; k < B.Elements().size(); ++k) {
    const Basis::Element& e = B.Elements()[k];
    const int a = e.a, b = e.b;
    if (H(a, b) != 0) {
      c(e.re, B.PopulationUnknown(a)) = -H(a, b);
      c(e.re, B.PopulationUnknown(b)) = H(a, b);
    }
    // The frequency of a zero-quantum coherence does not follow the sweep.
    if (e.q == 0) c(e.re, e.re) = c(e.im, e.im) = 2 * Pi * lineFrequency_[k];
    for (int l = 1; l <= L; ++l) {
      if (l == a || l == b) continue;
      if (const double h = H(a, l); h != 0) {  // element (l, b)
        if (l < b) {
          c(e.re, B.ReUnknown(l, b)) = h;
          c(e.im, B.ImUnknown(l, b)) = h;
        } else {
          c(e.re, B.ReUnknown(b, l)) = h;
          c(e.im, B.ImUnknown(b, l)) = -h;
        }
      }
      if (const double h = H(l, b); h != 0) {  // element (a, l)
        if (a < l) {
          c(e.re, B.ReUnknown(a, l)) = -h;
          c(e.im, B.ImUnknown(a, l)) = -h;
        } else {
          c(e.re, B.ReUnknown(l, a)) = -h;
          c(e.im, B.ImUnknown(l, a)) = h;
        }
      }
    }
  }

  // Relaxation cells: the projection of -i Gamma(U_j). Relaxation keeps the
  // coherence order, so it joins only unknowns of one order (populations
  // counting as order 0); within an order it joins real rows to imaginary
  // columns and imaginary rows to real columns. The trace weight is
  // subtracted from every cell of the population block.
  const RelaxationTensor& R = relaxation_;
  const double C = engine::TraceWeight;
  std::vector<std::vector<const Basis::Element*>> byOrder(B.Spins() + 1);
  for (const Basis::Element& e : B.Elements()) byOrder[e.q].push_back(&e);
  for (int a = 1; a <= L; ++a) {
    for (int r = 1; r <= L; ++r) c(a, r) = -R(a, a, r, r) - C;
    for (const Basis::Element* z : byOrder[0]) c(a, z->re) = -2 * R(a, a, z->a, z->b);
  }
  for (const Basis::Element* z : byOrder[0]) {
    for (int r = 1; r <= L; ++r) c(z->im, r) = -R(z->a, z->b, r, r);
  }
  for (int q = 0; q <= B.Spins(); ++q) {
    for (const Basis::Element* row : byOrder[q]) {
      for (const Basis::Element* column : byOrder[q]) {
        const double direct = R(row->a, row->b, column->a, column->b);
        // For q >= 1 the element (d, c) has order -q and no share in R[a,b].
        const double reversed = q == 0 ? R(row->a, row->b, column->b, column->a) : 0.0;
        c(row->re, column->im) = direct - reversed;
        c(row->im, column->re) = -(direct + reversed);
      }
    }
  }

  // Mutual exchange, k (P sigma P^-1 - sigma) on every element (exchange.h):
  // added to the cells above, it joins unknowns of one coherence order only.
  if (MutualExchange(p_)) {
    AddExchangeGain(c, B, LevelPermutation(B, p_.XPERM), p_.XRATE, 0, 0);
    AddExchangeLoss(c, B, p_.XRATE, 0);
  }

  // Right-hand side: relaxation towards sigma0 = PopulationScale
  // diag(FlipCount), less the trace weight. Coherence rows have none.
  for (int a = 1; a <= L; ++a) {
    double sum = 0;
    for (int r = 1; r <= L; ++r) sum += B.FlipCount(r) * R(a, a, r, r);
    c(a, n + 1) = -C - engine::PopulationScale * sum;
  }
  engine::CheckArithmetic(&c);
  return c;
}

void Model::SetPointCells(LiouvilleSystem& system, double f) const {
  for (std::size_t k = 0; k < basis_.Elements().size(); ++k) {
    const Basis::Element& e = basis_.Elements()[k];
    if (e.q == 0) continue;
    system(e.re, e.re) = system(e.im, e.im) = 2 * Pi * (lineFrequency_[k] - e.q * f);
  }
}

}  // namespace polylex
