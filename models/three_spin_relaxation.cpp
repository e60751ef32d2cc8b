#include "models/three_spin_relaxation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <vector>

#include "engine/constants.h"

namespace trilex {
namespace {

constexpr int L = kLevelCount;
using Operator = std::array<std::array<double, L>, L>;  // 0-based levels

Operator Product(const Operator& x, const Operator& y) {
  Operator z{};
  for (int i = 0; i < L; ++i) {
    for (int k = 0; k < L; ++k) {
      for (int j = 0; j < L; ++j) z[i][j] += x[i][k] * y[k][j];
    }
  }
  return z;
}

Operator Combine(double s, const Operator& x, double t, const Operator& y) {
  Operator z{};
  for (int i = 0; i < L; ++i) {
    for (int j = 0; j < L; ++j) z[i][j] = s * x[i][j] + t * y[i][j];
  }
  return z;
}

Operator Transpose(const Operator& x) {
  Operator z{};
  for (int i = 0; i < L; ++i) {
    for (int j = 0; j < L; ++j) z[i][j] = x[j][i];
  }
  return z;
}

// Spin operators of spin X (0 = A, 1 = B, 2 = C) in the level basis. All are
// real: Iy is kept as J = i Iy = (I+ - I-)/2, so that Iy = -i J and a product
// IyX IyY equals -JX JY.
struct SpinOperators {
  Operator Iz, Iplus, Iminus, Ix, J;
};

SpinOperators MakeSpin(int spin) {
  SpinOperators s{};
  for (int a = 1; a <= L; ++a) {
    s.Iz[a - 1][a - 1] = TwiceM(a, spin) / 2.0;
    for (int b = 1; b <= L; ++b) {
      bool othersAgree = true;
      for (int other = 0; other < 3; ++other) {
        if (other != spin && TwiceM(a, other) != TwiceM(b, other)) othersAgree = false;
      }
      if (othersAgree && TwiceM(a, spin) > 0 && TwiceM(b, spin) < 0) s.Iplus[a - 1][b - 1] = 1;
    }
  }
  s.Iminus = Transpose(s.Iplus);
  s.Ix = Combine(0.5, s.Iplus, 0.5, s.Iminus);
  s.J = Combine(0.5, s.Iplus, -0.5, s.Iminus);
  return s;
}

// The double commutator [A, [B, sigma]] as a superoperator: the coefficient
// of sigma(c, d) in element (a, b) is
//   (AB)(a,c) [d = b] - A(a,c) B(d,b) - B(a,c) A(d,b) + [a = c] (BA)(d,b).
// With the operators above every coefficient is a small dyadic fraction, so
// the sums of coefficients below are exact.
struct DoubleCommutator {
  Operator A, B, AB, BA;
  double weight;  // exact factor of this term

  DoubleCommutator(const Operator& a, const Operator& b, double w)
      : A(a), B(b), AB(Product(a, b)), BA(Product(b, a)), weight(w) {}

  double operator()(int a, int b, int c, int d) const {
    double value = -A[a][c] * B[d][b] - B[a][c] * A[d][b];
    if (d == b) value += AB[a][c];
    if (a == c) value += BA[d][b];
    return weight * value;
  }
};

// Coefficient sums of one mechanism term: sum_k term_k(a, b, c, d).
struct Term {
  std::vector<DoubleCommutator> parts;
  double operator()(int a, int b, int c, int d) const {
    double sum = 0;
    for (const auto& part : parts) sum += part(a, b, c, d);
    return sum;
  }
};

struct Mechanisms {
  // randomField[X][Y]: sum over u = x, y, z of [IuX, [IuY, .]].
  Term randomField[3][3];
  // dipolar[P][P']: 6 sum over m of [Tm(P), [Tm(P')^dagger, .]], pairs AB, AC, BC.
  Term dipolar[3][3];
};

Mechanisms MakeMechanisms() {
  const SpinOperators spin[3] = {MakeSpin(0), MakeSpin(1), MakeSpin(2)};
  Mechanisms m;
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      m.randomField[x][y].parts = {
          {spin[x].Ix, spin[y].Ix, 1}, {spin[x].J, spin[y].J, -1}, {spin[x].Iz, spin[y].Iz, 1}};
    }
  }
  // The rank-2 operators of a pair (X, Y). T0 is kept as sqrt(6) T0 =
  // 3 IzX IzY - IX.IY = 2 IzX IzY - IxX IxY + JX JY, whose double commutator
  // carries 6 / 6 = 1; the others carry the factor 6.
  struct PairOperators {
    Operator T0, Tplus1, Tminus1, Tplus2, Tminus2;
  };
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  PairOperators t[3];
  for (int p = 0; p < 3; ++p) {
    const SpinOperators& X = spin[pairs[p][0]];
    const SpinOperators& Y = spin[pairs[p][1]];
    const Operator zz = Product(X.Iz, Y.Iz);
    const Operator xx = Product(X.Ix, Y.Ix);
    const Operator jj = Product(X.J, Y.J);
    t[p].T0 = Combine(1, Combine(2, zz, -1, xx), 1, jj);
    t[p].Tplus1 = Combine(-0.5, Product(X.Iplus, Y.Iz), -0.5, Product(X.Iz, Y.Iplus));
    t[p].Tminus1 = Combine(0.5, Product(X.Iminus, Y.Iz), 0.5, Product(X.Iz, Y.Iminus));
    t[p].Tplus2 = Combine(0.5, Product(X.Iplus, Y.Iplus), 0, zz);
    t[p].Tminus2 = Combine(0.5, Product(X.Iminus, Y.Iminus), 0, zz);
  }
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 3; ++q) {
      m.dipolar[p][q].parts = {{t[p].T0, Transpose(t[q].T0), 1},
                               {t[p].Tplus1, Transpose(t[q].Tplus1), 6},
                               {t[p].Tminus1, Transpose(t[q].Tminus1), 6},
                               {t[p].Tplus2, Transpose(t[q].Tplus2), 6},
                               {t[p].Tminus2, Transpose(t[q].Tminus2), 6}};
    }
  }
  return m;
}

using Tensor = double[L][L][L][L];

// Fills a tensor from value(a, b, c, d) (0-based) computed once per symmetry
// set {[a,b][c,d], [c,d][a,b], [b,a][d,c], [d,c][b,a]} and copied to every
// member, so that R[c,d][a,b] = R[a,b][c,d] = R[b,a][d,c] hold exactly.
template <class Value>
void FillSymmetric(Tensor& tensor, const Value& value) {
  for (int a = 0; a < L; ++a) {
    for (int b = 0; b < L; ++b) {
      for (int c = 0; c < L; ++c) {
        for (int d = 0; d < L; ++d) {
          const auto index = std::make_tuple(a, b, c, d);
          const auto members = {index, std::make_tuple(c, d, a, b), std::make_tuple(b, a, d, c),
                                std::make_tuple(d, c, b, a)};
          if (std::min(members) != index) continue;
          const double v = value(a, b, c, d);
          for (const auto& [i, j, k, l] : members) tensor[i][j][k][l] = v;
        }
      }
    }
  }
}

}  // namespace

void BuildRelaxationTensor(const RunValues& run, RelaxationTensor& tensor) {
  static const Mechanisms mechanisms = MakeMechanisms();
  std::memset(&tensor, 0, sizeof tensor);
  const RunParameters& p = run.p;

  // Random fields: kappa(X, X) = FX^2, kappa(X, Y) = CXY FX FY for X != Y,
  // each ordered pair counted once.
  const double F[3] = {p.FA, p.FB, p.FC};
  const double kappa[3][3] = {{F[0] * F[0], p.CAB * p.FA * p.FB, p.CAC * p.FA * p.FC},
                              {p.CAB * p.FA * p.FB, F[1] * F[1], p.CBC * p.FB * p.FC},
                              {p.CAC * p.FA * p.FC, p.CBC * p.FB * p.FC, F[2] * F[2]}};
  FillSymmetric(tensor.R, [&](int a, int b, int c, int d) {
    double sum = 0;
    for (int x = 0; x < 3; ++x) {
      for (int y = 0; y < 3; ++y) sum += kappa[x][y] * mechanisms.randomField[x][y](a, b, c, d);
    }
    return sum;
  });

  // Dipolar modulation: lambda(P, P) = DP^2; two pairs sharing nucleus X are
  // correlated with DX times their two fields.
  const double lambda[3][3] = {{p.DAB * p.DAB, p.DA * p.DAB * p.DAC, p.DB * p.DAB * p.DBC},
                               {p.DA * p.DAB * p.DAC, p.DAC * p.DAC, p.DC * p.DAC * p.DBC},
                               {p.DB * p.DAB * p.DBC, p.DC * p.DAC * p.DBC, p.DBC * p.DBC}};
  FillSymmetric(tensor.Dipolar, [&](int a, int b, int c, int d) {
    double sum = 0;
    for (int x = 0; x < 3; ++x) {
      for (int y = 0; y < 3; ++y) sum += lambda[x][y] * mechanisms.dipolar[x][y](a, b, c, d);
    }
    return sum;
  });
  for (int a = 0; a < L; ++a) {
    for (int b = 0; b < L; ++b) {
      for (int c = 0; c < L; ++c) {
        for (int d = 0; d < L; ++d) tensor.R[a][b][c][d] += tensor.Dipolar[a][b][c][d];
      }
    }
  }

  // Scalar relaxation of the second kind and the spectrometer window widen
  // every coherence of order q >= 1: (QA dmA + QB dmB + QC dmC)^2 + 2 Pi DV.
  const double Q[3] = {p.QA, run.QB, run.QC};
  for (int a = 1; a <= L; ++a) {
    for (int b = a + 1; b <= L; ++b) {
      if (CoherenceOrder(a, b) < 1) continue;
      double field = 0;
      for (int spin = 0; spin < 3; ++spin) {
        const int dm = (TwiceM(a, spin) - TwiceM(b, spin)) / 2;
        field = spin == 0 ? Q[0] * dm : field + Q[spin] * dm;
      }
      const double width = field * field + 2 * engine::Pi * p.DV;
      tensor.ScalarWidth[a - 1][b - 1] = width;
      tensor(a, b, a, b) += width;
      tensor(b, a, b, a) += width;
    }
  }

  // Trace conservation: each population's decay rate is the sum of its
  // transition rates.
  for (int b = 1; b <= L; ++b) {
    double sum = 0;
    for (int c = 1; c <= L; ++c) {
      if (c != b) sum += tensor(b, b, c, c);
    }
    tensor(b, b, b, b) = -sum;
  }
}

void MapRelaxation(const RelaxationTensor& R, engine::BorderedMatrix<65>& cells) {
  const double C = engine::TraceWeight;
  for (int k = 1; k <= kUnknownCount; ++k) {
    const Unknown row = DescribeUnknown(k);
    for (int j = 1; j <= kUnknownCount; ++j) {
      const Unknown column = DescribeUnknown(j);
      const int a = row.a, b = row.b, c = column.a, d = column.b;
      if (row.kind == Unknown::Population) {
        if (column.kind == Unknown::Population) cells(k, j) = -R(a, a, c, c) - C;
        else if (column.kind == Unknown::Real && column.q == 0) cells(k, j) = -2 * R(a, a, c, d);
      } else if (column.kind == Unknown::Population) {
        if (row.kind == Unknown::Imaginary && row.q == 0) cells(k, j) = -R(a, b, c, c);
      } else if (row.q == column.q) {
        if (row.kind == Unknown::Real && column.kind == Unknown::Imaginary) {
          cells(k, j) = R(a, b, c, d) - R(a, b, d, c);
        } else if (row.kind == Unknown::Imaginary && column.kind == Unknown::Real) {
          cells(k, j) = -(R(a, b, c, d) + R(a, b, d, c));
        }
      }
    }
  }

  // Right-hand side: relaxation towards sigma0 = PopulationScale diag(FlipCount),
  // less the trace weight. Coherence rows have none.
  for (int a = 1; a <= kLevelCount; ++a) {
    double sum = 0;
    for (int r = 1; r <= kLevelCount; ++r) sum += FlipCount(r) * R(a, a, r, r);
    cells(PopulationUnknown(a), 65) = -C - engine::PopulationScale * sum;
  }
}

}  // namespace trilex
