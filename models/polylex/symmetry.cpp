#include "models/polylex/symmetry.h"

#include <stdexcept>
#include <string>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "models/polylex/operators.h"
#include "models/polylex/relaxation.h"

namespace polylex {
namespace {

using engine::Pi;

// A transposition of two spins acting on the levels.
class LevelSwaps {
 public:
  explicit LevelSwaps(const Basis& basis) : N_(basis.Spins()), pattern_(basis.Levels() + 1), level_(basis.Levels()) {
    for (int level = 1; level <= basis.Levels(); ++level) {
      int bits = 0;
      for (int s = 1; s <= N_; ++s) bits = 2 * bits + (basis.TwiceM(level, s) < 0);
      pattern_[static_cast<std::size_t>(level)] = bits;
      level_[static_cast<std::size_t>(bits)] = level;
    }
  }

  int Swapped(int level, int x, int y) const {
    const int bits = pattern_[static_cast<std::size_t>(level)];
    const int bx = N_ - x, by = N_ - y;
    int swapped = bits;
    if (((bits >> bx) & 1) != ((bits >> by) & 1)) swapped ^= (1 << bx) | (1 << by);
    return level_[static_cast<std::size_t>(swapped)];
  }

 private:
  int N_;
  std::vector<int> pattern_, level_;
};

struct Image {
  int unknown;
  int sign;
};

// The image of unknown k under a permutation of the levels, as an unknown
// (columns) or as a row. An element (a, b) may go to (b', a') with b' > a'
// only when q = 0; the stored element is then (a', b'), the conjugate: the
// imaginary part of an unknown changes sign, and so does the real part of
// a row of the anti-Hermitian residual.
template <class Permute>
Image Act(const Basis& basis, int k, bool row, const Permute& permute) {
  const Basis::Unknown& u = basis.Describe(k);
  if (u.kind == Basis::Unknown::Population) return {basis.PopulationUnknown(permute(u.a)), 1};
  const int a = permute(u.a), b = permute(u.b);
  const bool conjugated = a > b;
  const int low = conjugated ? b : a, high = conjugated ? a : b;
  const bool real = u.kind == Basis::Unknown::Real;
  const int sign = conjugated && (real == row) ? -1 : 1;
  return {real ? basis.ReUnknown(low, high) : basis.ImUnknown(low, high), sign};
}

struct Orbits {
  std::vector<int> orbit;        // per unknown (index 1 ... n)
  std::vector<signed char> sign; // relative to the orbit's first member
  std::vector<int> first;        // per orbit: its smallest unknown
  std::vector<bool> consistent;  // per orbit: no member reached with both signs
};

Orbits FindOrbits(const Basis& basis, const LevelSwaps& swaps, const std::vector<std::pair<int, int>>& generators,
                  bool rows) {
  const int n = basis.Unknowns();
  Orbits o;
  o.orbit.assign(static_cast<std::size_t>(n) + 1, -1);
  o.sign.assign(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> stack;
  for (int k = 1; k <= n; ++k) {
    if (o.orbit[static_cast<std::size_t>(k)] >= 0) continue;
    const int id = static_cast<int>(o.first.size());
    o.first.push_back(k);
    o.consistent.push_back(true);
    o.orbit[static_cast<std::size_t>(k)] = id;
    o.sign[static_cast<std::size_t>(k)] = 1;
    stack.assign(1, k);
    while (!stack.empty()) {
      const int u = stack.back();
      stack.pop_back();
      for (const auto& generator : generators) {
        const auto [x, y] = generator;
        const Image image = Act(basis, u, rows, [&, x = x, y = y](int level) { return swaps.Swapped(level, x, y); });
        const auto v = static_cast<std::size_t>(image.unknown);
        const int sign = o.sign[static_cast<std::size_t>(u)] * image.sign;
        if (o.orbit[v] < 0) {
          o.orbit[v] = id;
          o.sign[v] = static_cast<signed char>(sign);
          stack.push_back(image.unknown);
        } else if (o.sign[v] != sign) {
          o.consistent[static_cast<std::size_t>(id)] = false;
        }
      }
    }
  }
  return o;
}

// An operator by its non-zero cells, by row and by column (0-based levels).
struct Sparse {
  struct Cell {
    int index;
    double value;
  };
  std::vector<std::vector<Cell>> rows, columns;

  explicit Sparse(const Operator& op) : rows(op.Levels()), columns(op.Levels()) {
    for (int a = 1; a <= op.Levels(); ++a) {
      for (int b = 1; b <= op.Levels(); ++b) {
        if (const double v = op(a, b); v != 0) {
          rows[static_cast<std::size_t>(a - 1)].push_back({b - 1, v});
          columns[static_cast<std::size_t>(b - 1)].push_back({a - 1, v});
        }
      }
    }
  }
};

// Rows R[a,b][., .] of the relaxation tensor, one at a time. The
// coefficient of sigma(c, d) in element (a, b) of [A, [B, sigma]] is
//   (AB)(a,c) [d = b] - A(a,c) B(d,b) - B(a,c) A(d,b) + [a = c] (BA)(d,b);
// the sums of weight AB and weight BA over the terms are formed once.
class RelaxationRows {
 public:
  RelaxationRows(const Basis& basis, const RunParameters& p)
      : basis_(basis), p_(p), L_(basis.Levels()), row_(static_cast<std::size_t>(L_) * L_, 0.0) {
    const RelaxationTerms terms = MakeRelaxationTerms(basis, p);
    for (const Operator& op : terms.operators) operators_.emplace_back(op);
    Operator AB(L_), BA(L_);
    for (const RelaxationTerms::Term& term : terms.terms) {
      const Sparse &A = operators_[static_cast<std::size_t>(term.A)], &B = operators_[static_cast<std::size_t>(term.B)];
      for (int i = 0; i < L_; ++i) {
        for (const Sparse::Cell& x : A.rows[static_cast<std::size_t>(i)]) {
          for (const Sparse::Cell& y : B.rows[static_cast<std::size_t>(x.index)]) {
            AB(i + 1, y.index + 1) += term.weight * x.value * y.value;
          }
        }
        for (const Sparse::Cell& x : B.rows[static_cast<std::size_t>(i)]) {
          for (const Sparse::Cell& y : A.rows[static_cast<std::size_t>(x.index)]) {
            BA(i + 1, y.index + 1) += term.weight * x.value * y.value;
          }
        }
      }
      terms_.push_back(term);
    }
    AB_ = std::make_unique<Sparse>(AB);
    BA_ = std::make_unique<Sparse>(BA);
  }

  // R[a,b][c,d] (1-based levels) of the row last made.
  double operator()(int c, int d) const { return row_[Offset(c - 1, d - 1)]; }

  // Makes the row of element (a, b): the double commutators, each
  // population's decay rate as the sum of its transition rates, the scalar
  // width on a coherence.
  void Make(int a, int b) {
    for (std::size_t k : touched_) row_[k] = 0;
    touched_.clear();
    const int i = a - 1, j = b - 1;
    for (const Sparse::Cell& x : AB_->rows[static_cast<std::size_t>(i)]) Add(x.index, j, x.value);
    for (const Sparse::Cell& x : BA_->columns[static_cast<std::size_t>(j)]) Add(i, x.index, x.value);
    for (const RelaxationTerms::Term& term : terms_) {
      const Sparse &A = operators_[static_cast<std::size_t>(term.A)], &B = operators_[static_cast<std::size_t>(term.B)];
      for (const Sparse::Cell& x : A.rows[static_cast<std::size_t>(i)]) {
        for (const Sparse::Cell& y : B.columns[static_cast<std::size_t>(j)]) Add(x.index, y.index, -term.weight * x.value * y.value);
      }
      for (const Sparse::Cell& x : B.rows[static_cast<std::size_t>(i)]) {
        for (const Sparse::Cell& y : A.columns[static_cast<std::size_t>(j)]) Add(x.index, y.index, -term.weight * x.value * y.value);
      }
    }
    if (a == b) {
      double sum = 0;
      for (int c = 0; c < L_; ++c) {
        if (c != i) sum += row_[Offset(c, c)];
      }
      Add(i, i, -sum - row_[Offset(i, i)]);
    } else if (const int element = basis_.ElementIndex(std::min(a, b), std::max(a, b));
               basis_.Elements()[static_cast<std::size_t>(element)].q >= 1) {
      Add(i, j, ScalarWidth(basis_, p_, basis_.Elements()[static_cast<std::size_t>(element)]));
    }
  }

 private:
  std::size_t Offset(int c, int d) const { return static_cast<std::size_t>(c) * L_ + d; }
  void Add(int c, int d, double value) {
    const std::size_t k = Offset(c, d);
    if (row_[k] == 0) touched_.push_back(k);
    row_[k] += value;
  }

  const Basis& basis_;
  const RunParameters& p_;
  int L_;
  std::vector<Sparse> operators_;
  std::vector<RelaxationTerms::Term> terms_;
  std::unique_ptr<Sparse> AB_, BA_;
  std::vector<double> row_;
  std::vector<std::size_t> touched_;
};

}  // namespace

Symmetry::Symmetry(const Basis& basis, const engine::SpinGroups& groups) {
  // Adjacent transpositions within each group generate its permutations.
  std::vector<std::pair<int, int>> generators;
  for (const std::vector<int>& group : groups) {
    for (std::size_t k = 1; k < group.size(); ++k) generators.emplace_back(group[k - 1], group[k]);
  }
  const LevelSwaps swaps(basis);
  const Orbits columns = FindOrbits(basis, swaps, generators, false);
  const Orbits rows = FindOrbits(basis, swaps, generators, true);
  const int fixed = basis.FixedUnknowns();

  for (std::size_t o = 0; o < columns.first.size(); ++o) {
    if (columns.consistent[o] && columns.first[o] <= fixed) columns_.push_back(columns.first[o]);
  }
  for (std::size_t o = 0; o < rows.first.size(); ++o) {
    if (rows.consistent[o] && rows.first[o] <= fixed) rows_.push_back(rows.first[o]);
  }
  if (rows_.size() != columns_.size()) throw std::logic_error("the invariant rows and columns do not pair up");
  fixed_ = static_cast<int>(columns_.size());
  // The coherences of order q >= 1 are never conjugated: their orbits of
  // rows and of unknowns are the same, and the real and imaginary parts of
  // an element go together. Each orbit's real and imaginary part follow one
  // another, so that the per-point cells lie on the diagonal.
  for (const Basis::Element& e : basis.Elements()) {
    if (e.q == 0 || columns.first[static_cast<std::size_t>(columns.orbit[static_cast<std::size_t>(e.re)])] != e.re) {
      continue;
    }
    for (int k : {e.re, e.im}) {
      columns_.push_back(k);
      rows_.push_back(k);
    }
  }

  reduced_.assign(static_cast<std::size_t>(basis.Unknowns()) + 1, 0);
  sign_.assign(static_cast<std::size_t>(basis.Unknowns()) + 1, 0.0);
  std::vector<int> reducedOfOrbit(columns.first.size(), 0);
  for (std::size_t j = 0; j < columns_.size(); ++j) {
    reducedOfOrbit[static_cast<std::size_t>(columns.orbit[static_cast<std::size_t>(columns_[j])])] =
        static_cast<int>(j) + 1;
  }
  for (int k = 1; k <= basis.Unknowns(); ++k) {
    const int o = columns.orbit[static_cast<std::size_t>(k)];
    if (!columns.consistent[static_cast<std::size_t>(o)]) continue;
    reduced_[static_cast<std::size_t>(k)] = reducedOfOrbit[static_cast<std::size_t>(o)];
    sign_[static_cast<std::size_t>(k)] = columns.sign[static_cast<std::size_t>(k)];
  }
}

std::vector<double> Symmetry::Lift(std::span<const double> y) const {
  std::vector<double> x(reduced_.size(), 0.0);
  for (std::size_t k = 1; k < reduced_.size(); ++k) {
    if (reduced_[k] != 0) x[k] = sign_[k] * y[static_cast<std::size_t>(reduced_[k] - 1)];
  }
  return x;
}

void CheckReducedOrder(const Symmetry& symmetry, const RunParameters& p) {
  if (symmetry.Unknowns() <= kMaxReducedUnknowns) return;
  throw InputError("EQ = " + engine::GroupsText(p.groups) + ": the groups of equivalent spins leave " +
                   std::to_string(symmetry.Unknowns()) + " unknowns of the " + std::to_string(1 << (2 * p.N)) +
                   " of " + std::to_string(p.N) + " spins, more than the " + std::to_string(kMaxReducedUnknowns) +
                   " that polylex solves; fewer spins or larger groups leave fewer");
}

SymmetricModel::SymmetricModel(const RunParameters& p)
    : p_(p), basis_(p.N), symmetry_(basis_, p.groups), system_((CheckReducedOrder(symmetry_, p), symmetry_.Unknowns() + 1)) {
  const Basis& B = basis_;
  const Symmetry& S = symmetry_;
  const int L = B.Levels(), m = S.Unknowns();
  engine::ClearArithmeticFlags(&system_);
  const Operator H = OffDiagonalHamiltonian(B, p_);
  RelaxationRows R(B, p_);
  const double C = engine::TraceWeight;

  for (int i = 1; i <= m; ++i) {
    // Cell (i, reduced unknown of full unknown k) gains the full row's
    // coefficient of k times k's sign.
    const auto add = [&](int k, double value) {
      if (const int j = S.Reduced(k); j != 0) system_(i, j) += S.Sign(k) * value;
    };
    const Basis::Unknown& u = B.Describe(S.RowUnknown(i));
    const int a = u.a, b = u.b;
    R.Make(a, b);
    if (u.kind == Basis::Unknown::Population) {
      // The imaginary part of [H, sigma](a, a), the relaxation of the
      // populations and of the zero-quantum real parts, the trace border.
      for (int l = 1; l <= L; ++l) {
        if (l == a || H(a, l) == 0) continue;
        if (a < l)
          add(B.ImUnknown(a, l), -2 * H(a, l));
        else
          add(B.ImUnknown(l, a), 2 * H(a, l));
      }
      double sum = 0;
      for (int r = 1; r <= L; ++r) {
        add(B.PopulationUnknown(r), -R(r, r) - C);
        sum += B.FlipCount(r) * R(r, r);
      }
      for (const Basis::Element& z : B.Elements()) {
        if (z.q == 0) add(z.re, -2 * R(z.a, z.b));
      }
      system_(i, m + 1) = -C - engine::PopulationScale * sum;
      continue;
    }
    const bool real = u.kind == Basis::Unknown::Real;
    const Basis::Element& e = B.Elements()[static_cast<std::size_t>(u.element)];
    if (real && H(a, b) != 0) {
      add(B.PopulationUnknown(a), -H(a, b));
      add(B.PopulationUnknown(b), H(a, b));
    }
    if (e.q == 0) add(real ? e.re : e.im, 2 * Pi * ElementFrequency(B, p_, a, b));
    for (int l = 1; l <= L; ++l) {
      if (l == a || l == b) continue;
      if (const double h = H(a, l); h != 0) {  // element (l, b)
        if (l < b)
          add(real ? B.ReUnknown(l, b) : B.ImUnknown(l, b), h);
        else
          add(real ? B.ReUnknown(b, l) : B.ImUnknown(b, l), real ? h : -h);
      }
      if (const double h = H(l, b); h != 0) {  // element (a, l)
        if (a < l)
          add(real ? B.ReUnknown(a, l) : B.ImUnknown(a, l), -h);
        else
          add(real ? B.ReUnknown(l, a) : B.ImUnknown(l, a), real ? -h : h);
      }
    }
    // Relaxation keeps the coherence order; it joins real rows to
    // imaginary columns and imaginary rows to real columns.
    for (const Basis::Element& column : B.Elements()) {
      if (column.q != e.q) continue;
      const double direct = R(column.a, column.b);
      const double reversed = e.q == 0 ? R(column.b, column.a) : 0.0;
      if (real)
        add(column.im, direct - reversed);
      else
        add(column.re, -(direct + reversed));
    }
    if (!real && e.q == 0) {
      for (int r = 1; r <= L; ++r) add(B.PopulationUnknown(r), -R(r, r));
    }
  }

  // The per-point cells: the sweep's term 2 Pi (nu - q f), plus what the
  // orbit's members contribute to its own diagonal (a coupling between two
  // equivalent elements), which is the same for the real and imaginary part.
  for (int j = S.FixedUnknowns() + 1; j <= m; j += 2) {
    const Basis::Unknown& u = B.Describe(S.ColumnUnknown(j));
    const double extra = system_(j, j);
    if (extra != system_(j + 1, j + 1)) throw std::logic_error("unequal per-point cells of an orbit");
    const Basis::Element& e = B.Elements()[static_cast<std::size_t>(u.element)];
    cells_.push_back({j, j + 1, ElementFrequency(B, p_, e.a, e.b) + extra / (2 * Pi), e.q});
    system_(j, j) = system_(j + 1, j + 1) = 0;
  }
  engine::CheckArithmetic(&system_);
}

void SymmetricModel::WriteObservation(LiouvilleSystem& system, const Observation& observation) const {
  const int order = system.Order();
  std::vector<double> folded(static_cast<std::size_t>(order), 0.0);
  for (int k = 1; k <= basis_.Unknowns(); ++k) {
    if (const int j = symmetry_.Reduced(k); j != 0) folded[static_cast<std::size_t>(j)] += symmetry_.Sign(k) * observation.weight[static_cast<std::size_t>(k)];
  }
  for (int j = 1; j < order; ++j) system(order, j) = -folded[static_cast<std::size_t>(j)];
}

}  // namespace polylex
