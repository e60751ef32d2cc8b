#include "models/polylex/relaxation.h"

#include <algorithm>

#include "engine/constants.h"
#include "models/polylex/operators.h"

namespace polylex {
namespace {

struct Entry {
  int row, column;  // 0-based
  double value;
};

std::vector<Entry> NonZeros(const Operator& op) {
  std::vector<Entry> entries;
  for (int a = 1; a <= op.Levels(); ++a) {
    for (int b = 1; b <= op.Levels(); ++b) {
      if (op(a, b) != 0) entries.push_back({a - 1, b - 1, op(a, b)});
    }
  }
  return entries;
}

// Adds weight [A, [B, sigma]] to R. The coefficient of sigma(c, d) in
// element (a, b) of the double commutator is
//   (AB)(a,c) [d = b] - A(a,c) B(d,b) - B(a,c) A(d,b) + [a = c] (BA)(d,b).
// The spin operators have only a few non-zero elements per row, so the terms
// are added from their non-zero elements.
class Accumulator {
 public:
  Accumulator(int levels, std::vector<double>& R) : L_(levels), R_(R) {}

  void Add(double weight, const Operator& A, const Operator& B) {
    if (weight == 0) return;
    const auto a = NonZeros(A), b = NonZeros(B), ab = NonZeros(A * B), ba = NonZeros(B * A);
    for (const Entry& e : ab) {  // (a, c) of AB, any b = d
      for (int k = 0; k < L_; ++k) At(e.row, k, e.column, k) += weight * e.value;
    }
    for (const Entry& x : a) {  // A(a,c) B(d,b)
      for (const Entry& y : b) At(x.row, y.column, x.column, y.row) -= weight * (x.value * y.value);
    }
    for (const Entry& x : b) {  // B(a,c) A(d,b)
      for (const Entry& y : a) At(x.row, y.column, x.column, y.row) -= weight * (x.value * y.value);
    }
    for (const Entry& e : ba) {  // (d, b) of BA, any a = c
      for (int k = 0; k < L_; ++k) At(k, e.column, k, e.row) += weight * e.value;
    }
  }

 private:
  double& At(int a, int b, int c, int d) {  // 0-based
    return R_[((static_cast<std::size_t>(a) * L_ + b) * L_ + c) * L_ + d];
  }
  int L_;
  std::vector<double>& R_;
};

// The rank-2 operators of a pair (X, Y). T0 is kept as sqrt(6) T0 =
// 3 IzX IzY - IX.IY = 2 IzX IzY - IxX IxY + JyX JyY, whose double commutator
// carries the factor 6 / 6 = 1; the others carry 6.
struct PairOperators {
  Operator T0, Tplus1, Tminus1, Tplus2, Tminus2;
};

PairOperators MakePairOperators(const SpinOperators& X, const SpinOperators& Y) {
  const Operator zz = X.Iz * Y.Iz;
  return {Operator::Combine(1, Operator::Combine(2, zz, -1, X.Ix * Y.Ix), 1, X.Jy * Y.Jy),
          Operator::Combine(-0.5, X.Iplus * Y.Iz, -0.5, X.Iz * Y.Iplus),
          Operator::Combine(0.5, X.Iminus * Y.Iz, 0.5, X.Iz * Y.Iminus),
          Operator::Combine(0.5, X.Iplus * Y.Iplus, 0, zz), Operator::Combine(0.5, X.Iminus * Y.Iminus, 0, zz)};
}

}  // namespace

RelaxationTerms MakeRelaxationTerms(const Basis& basis, const RunParameters& p) {
  const int N = basis.Spins();
  RelaxationTerms out;
  auto add = [&](Operator op) {
    out.operators.push_back(std::move(op));
    return static_cast<int>(out.operators.size()) - 1;
  };
  auto term = [&](double weight, int A, int B) {
    if (weight != 0) out.terms.push_back({weight, A, B});
  };
  struct SpinIndices {
    int Ix, Jy, Iz;
  };
  std::vector<SpinIndices> spin;
  std::vector<SpinOperators> spinOperators;
  for (int s = 1; s <= N; ++s) {
    spinOperators.push_back(MakeSpinOperators(basis, s));
    const SpinOperators& X = spinOperators.back();
    spin.push_back({add(X.Ix), add(X.Jy), add(X.Iz)});
  }

  // Random fields: kappa(X, X) = FX^2, kappa(X, Y) = CXY FX FY for X != Y.
  // IyX IyY = -JyX JyY.
  for (int x = 1; x <= N; ++x) {
    for (int y = 1; y <= N; ++y) {
      const double kappa =
          x == y ? p.F[x - 1] * p.F[x - 1] : p.C[PairIndex(std::min(x, y), std::max(x, y))] * p.F[x - 1] * p.F[y - 1];
      const SpinIndices &X = spin[x - 1], &Y = spin[y - 1];
      term(kappa, X.Ix, Y.Ix);
      term(-kappa, X.Jy, Y.Jy);
      term(kappa, X.Iz, Y.Iz);
    }
  }

  // Dipolar modulation: lambda(P, P) = DP^2; two pairs that share spin X are
  // correlated with DN_X times their two fields, pairs without a common spin
  // are not.
  std::vector<int> pairs;  // pair indices of the N spins
  struct PairIndices {
    int T[5], transposed[5];
  };
  std::vector<PairIndices> T;
  for (int x = 1; x <= N; ++x) {
    for (int y = x + 1; y <= N; ++y) {
      pairs.push_back(PairIndex(x, y));
      PairOperators ops = MakePairOperators(spinOperators[x - 1], spinOperators[y - 1]);
      PairIndices indices{};
      Operator* each[5] = {&ops.T0, &ops.Tplus1, &ops.Tminus1, &ops.Tplus2, &ops.Tminus2};
      for (int m = 0; m < 5; ++m) {
        indices.transposed[m] = add(each[m]->Transposed());
        indices.T[m] = add(std::move(*each[m]));
      }
      T.push_back(indices);
    }
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    for (std::size_t j = 0; j < pairs.size(); ++j) {
      const SpinPair P = PairSpins(pairs[i]), Pp = PairSpins(pairs[j]);
      double lambda = 0;
      if (i == j) {
        lambda = p.DP[pairs[i]] * p.DP[pairs[i]];
      } else {
        const int shared = P.x == Pp.x || P.x == Pp.y ? P.x : P.y == Pp.x || P.y == Pp.y ? P.y : 0;
        if (shared != 0) lambda = p.DN[shared - 1] * p.DP[pairs[i]] * p.DP[pairs[j]];
      }
      term(lambda, T[i].T[0], T[j].transposed[0]);
      for (int m = 1; m < 5; ++m) term(6 * lambda, T[i].T[m], T[j].transposed[m]);
    }
  }
  return out;
}

double ScalarWidth(const Basis& basis, const RunParameters& p, const Basis::Element& e) {
  double field = 0;
  for (int s = 1; s <= basis.Spins(); ++s) {
    const int dm = (basis.TwiceM(e.a, s) - basis.TwiceM(e.b, s)) / 2;
    field = s == 1 ? p.Q[0] * dm : field + p.Q[s - 1] * dm;
  }
  return field * field + 2 * engine::Pi * p.DV;
}

RelaxationTensor::RelaxationTensor(const Basis& basis, const RunParameters& p)
    : L_(basis.Levels()), R_(static_cast<std::size_t>(L_) * L_ * L_ * L_, 0.0) {
  Accumulator R(L_, R_);
  const RelaxationTerms terms = MakeRelaxationTerms(basis, p);
  for (const RelaxationTerms::Term& term : terms.terms) {
    R.Add(term.weight, terms.operators[static_cast<std::size_t>(term.A)], terms.operators[static_cast<std::size_t>(term.B)]);
  }

  // The members of each symmetry set {[a,b][c,d], [c,d][a,b], [b,a][d,c],
  // [d,c][b,a]} hold the same sum, added in different orders; the member with
  // the lowest index gives its value to the others, so the symmetries hold
  // exactly.
  for (int a = 1; a <= L_; ++a) {
    for (int b = 1; b <= L_; ++b) {
      for (int c = 1; c <= L_; ++c) {
        for (int d = 1; d <= L_; ++d) {
          const std::size_t members[] = {Index(a, b, c, d), Index(c, d, a, b), Index(b, a, d, c), Index(d, c, b, a)};
          if (*std::min_element(std::begin(members), std::end(members)) != members[0]) continue;
          for (std::size_t m : members) R_[m] = R_[members[0]];
        }
      }
    }
  }

  // Scalar relaxation of the second kind and the spectrometer window widen
  // every coherence of order q >= 1.
  for (const Basis::Element& e : basis.Elements()) {
    if (e.q < 1) continue;
    const double width = ScalarWidth(basis, p, e);
    R_[Index(e.a, e.b, e.a, e.b)] += width;
    R_[Index(e.b, e.a, e.b, e.a)] += width;
  }

  // Trace conservation: each population's decay rate is the sum of its
  // transition rates.
  for (int b = 1; b <= L_; ++b) {
    double sum = 0;
    for (int c = 1; c <= L_; ++c) {
      if (c != b) sum += R_[Index(b, b, c, c)];
    }
    R_[Index(b, b, b, b)] = -sum;
  }
}

}  // namespace polylex
