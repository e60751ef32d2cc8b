#include "models/polylex/exchange.h"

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

}  // namespace polylex
