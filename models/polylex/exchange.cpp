#include "models/polylex/exchange.h"

#include <algorithm>
#include <iterator>

#include "engine/arithmetic.h"

namespace polylex {

bool MutualExchange(const RunParameters& p) {
  bool identity = true;
  for (std::size_t i = 0; i < p.XPERM.size(); ++i) identity = identity && p.XPERM[i] == static_cast<int>(i) + 1;
  return !identity && p.XRATE > 0;
}

std::vector<int> LevelPermutation(const Basis& basis, const engine::SpinPermutation& spins) {
  const int N = basis.Spins(), L = basis.Levels();
  // A level as the bits of its spins in state -, spin i at bit i - 1.
  std::vector<int> levelOfBits(static_cast<std::size_t>(L), 0);
  const auto bits = [&](int level) {
    int value = 0;
    for (int i = 1; i <= N; ++i) value |= (basis.TwiceM(level, i) < 0 ? 1 : 0) << (i - 1);
    return value;
  };
  for (int a = 1; a <= L; ++a) levelOfBits[static_cast<std::size_t>(bits(a))] = a;
  std::vector<int> levels(static_cast<std::size_t>(L));
  for (int a = 1; a <= L; ++a) {
    // Spin i's state goes to spin pi(i).
    int moved = 0;
    for (int i = 1; i <= N; ++i) {
      const int to = spins.empty() ? i : spins[static_cast<std::size_t>(i - 1)];
      moved |= (basis.TwiceM(a, i) < 0 ? 1 : 0) << (to - 1);
    }
    levels[static_cast<std::size_t>(a - 1)] = levelOfBits[static_cast<std::size_t>(moved)];
  }
  return levels;
}

// The rows are the real parts of Z = i dsigma/dt (populations: Im Z(a, a);
// PabRe: Re Z(a, b); PabIm: Im Z(a, b)), so a term k X of dsigma/dt adds
// k Re X(a, a) to a population's row, -k Im X(a, b) to PabRe's and
// k Re X(a, b) to PabIm's. An element (c, d) with c > d is the conjugate of
// the stored (d, c): its imaginary part changes sign.
void AddExchangeGain(LiouvilleSystem& system, const Basis& basis, const std::vector<int>& levels, double rate,
                     int rowOffset, int columnOffset) {
  const int L = basis.Levels();
  std::vector<int> inverse(static_cast<std::size_t>(L) + 1);
  for (int a = 1; a <= L; ++a) inverse[static_cast<std::size_t>(levels[static_cast<std::size_t>(a - 1)])] = a;
  for (int a = 1; a <= L; ++a) {
    const int c = inverse[static_cast<std::size_t>(a)];
    system(rowOffset + basis.PopulationUnknown(a), columnOffset + basis.PopulationUnknown(c)) += rate;
  }
  for (const Basis::Element& e : basis.Elements()) {
    const int c = inverse[static_cast<std::size_t>(e.a)], d = inverse[static_cast<std::size_t>(e.b)];
    const double sign = c < d ? 1.0 : -1.0;
    const Basis::Element& from = basis.Elements()[static_cast<std::size_t>(c < d ? basis.ElementIndex(c, d)
                                                                                  : basis.ElementIndex(d, c))];
    system(rowOffset + e.re, columnOffset + from.im) += -rate * sign;
    system(rowOffset + e.im, columnOffset + from.re) += rate;
  }
}

void AddExchangeLoss(LiouvilleSystem& system, const Basis& basis, double rate, int offset) {
  for (int a = 1; a <= basis.Levels(); ++a) {
    system(offset + basis.PopulationUnknown(a), offset + basis.PopulationUnknown(a)) -= rate;
  }
  for (const Basis::Element& e : basis.Elements()) {
    system(offset + e.re, offset + e.im) += rate;
    system(offset + e.im, offset + e.re) -= rate;
  }
}

RunParameters SiteB(const RunParameters& p) {
  RunParameters b = p;
  std::copy(std::begin(p.VB), std::end(p.VB), std::begin(b.V));
  std::copy(std::begin(p.JB), std::end(p.JB), std::begin(b.J));
  return b;
}

TwoSiteModel::TwoSiteModel(const RunParameters& p)
    : p_(p), a_(p), b_(SiteB(p)), n_(a_.GetBasis().Unknowns()), fixed_(a_.GetBasis().FixedUnknowns()) {}

int TwoSiteModel::Index(int site, int k) const {
  return k <= fixed_ ? site * fixed_ + k : 2 * fixed_ + site * (n_ - fixed_) + (k - fixed_);
}

LiouvilleSystem TwoSiteModel::Build() const {
  const Basis& B = GetBasis();
  const int n = n_;
  // Both sites side by side first (site A's unknowns 1 ... n, site B's
  // n + 1 ... 2n), each relaxing towards the equilibrium weighted with its
  // population; each site's own trace border holds its trace there.
  LiouvilleSystem sites(2 * n + 1);
  engine::ClearArithmeticFlags(&sites);
  const double weight[2] = {1 - p_.PB, p_.PB};
  for (int site = 0; site < 2; ++site) {
    const LiouvilleSystem own = (site == 0 ? a_ : b_).Build();
    const int offset = site * n;
    for (int row = 1; row <= n; ++row) {
      for (int column = 1; column <= n; ++column) sites(offset + row, offset + column) = own(row, column);
      sites(offset + row, 2 * n + 1) = weight[site] * own(row, n + 1);
    }
  }
  // Site A goes over to site B at KAB, spin i becoming spin MAP(i); site B
  // comes back at KBA, so that KAB (1 - PB) = KBA PB.
  const double KAB = p_.KAB, KBA = p_.KAB * (1 - p_.PB) / p_.PB;
  const std::vector<int> toB = LevelPermutation(B, p_.MAP);
  std::vector<int> toA(toB.size());
  for (std::size_t a = 0; a < toB.size(); ++a) toA[static_cast<std::size_t>(toB[a] - 1)] = static_cast<int>(a) + 1;
  AddExchangeGain(sites, B, toB, KAB, n, 0);
  AddExchangeLoss(sites, B, KAB, 0);
  AddExchangeGain(sites, B, toA, KBA, 0, n);
  AddExchangeLoss(sites, B, KBA, n);
  engine::CheckArithmetic(&sites);

  // The solvers' order: the fixed unknowns of both sites first.
  LiouvilleSystem system(Order());
  std::vector<int> index(static_cast<std::size_t>(2 * n) + 2);
  for (int site = 0; site < 2; ++site) {
    for (int k = 1; k <= n; ++k) index[static_cast<std::size_t>(site * n + k)] = Index(site, k);
  }
  index[static_cast<std::size_t>(2 * n + 1)] = 2 * n + 1;
  for (int row = 1; row <= 2 * n + 1; ++row) {
    for (int column = 1; column <= 2 * n + 1; ++column) {
      if (const double cell = sites(row, column); cell != 0) {
        system(index[static_cast<std::size_t>(row)], index[static_cast<std::size_t>(column)]) = cell;
      }
    }
  }
  return system;
}

std::vector<PointCell> TwoSiteModel::Cells() const {
  std::vector<PointCell> cells;
  for (int site = 0; site < 2; ++site) {
    const Model& model = site == 0 ? a_ : b_;
    const auto& elements = model.GetBasis().Elements();
    for (std::size_t k = 0; k < elements.size(); ++k) {
      const Basis::Element& e = elements[k];
      if (e.q > 0) cells.push_back({Index(site, e.re), Index(site, e.im), model.LineFrequency(static_cast<int>(k)), e.q});
    }
  }
  return cells;
}

Observation TwoSiteModel::MakeObservation(const ObservationChoice& choice) const {
  Observation both{std::vector<double>(static_cast<std::size_t>(Unknowns()) + 1, 0.0)};
  for (int site = 0; site < 2; ++site) {
    ObservationChoice own = choice;
    if (choice.kind == ObservationChoice::Kind::Selected) own.names = SiteNames(choice.names, site);
    const Observation observation = polylex::MakeObservation(GetBasis(), p_.FNORM, own);
    for (int k = 1; k <= n_; ++k) both.weight[static_cast<std::size_t>(Index(site, k))] = observation.weight[static_cast<std::size_t>(k)];
  }
  return both;
}

}  // namespace polylex
