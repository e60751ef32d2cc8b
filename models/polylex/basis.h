// Basis of the N-spin system: 2^N levels, 4^N real unknowns.
//
// Levels are product states (+ is m = +1/2), numbered from 1 in order of the
// number of spins in state - (FlipCount). Within one FlipCount k, write a
// level as a binary number with spin 1 as the most significant digit and 1 for
// state -: for 2k <= N the levels follow in increasing value, for 2k > N in
// decreasing value, so that the levels with N - k flips are the complements of
// those with k flips, in the same order. For three spins this is
//   1 +++   2 ++-   3 +-+   4 -++   5 --+   6 -+-   7 +--   8 ---
// and for two spins 1 ++, 2 +-, 3 -+, 4 --.
//
// Element Pab joins levels a <= b; its coherence order q = M(a) - M(b) is
// never negative. Unknowns are numbered by class, real parts before imaginary
// parts: the populations P11 ... PLL, then the zero-quantum elements (all
// real parts, then all imaginary parts), then single quantum, double quantum,
// ... up to the N-quantum element P1L; within a class the elements follow in
// increasing (a, b). The populations and the zero-quantum elements come first
// (the "fixed" unknowns, whose equations carry no frequency of the sweep).
//
// Element names are "P" with the two level numbers and "Re" or "Im"
// ("P12Re", "P1016Im"; populations "P11", "P1313"). With a <= b and numbers
// without leading zeros every name splits one way only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace polylex {

class Basis {
 public:
  explicit Basis(int N);  // throws InputError for N outside 2 ... 8

  struct Element {
    int a, b;    // levels, a < b
    int q;       // coherence order
    int re, im;  // unknowns of the real and imaginary part
  };
  struct Unknown {
    enum Kind { Population, Real, Imaginary } kind;
    int a, b;     // levels (a == b for a population)
    int q;        // coherence order, 0 for a population
    int element;  // index into Elements(), -1 for a population
  };

  int Spins() const { return N_; }
  int Levels() const { return L_; }
  int Unknowns() const { return L_ * L_; }
  // Populations and zero-quantum parts: unknowns 1 ... FixedUnknowns().
  int FixedUnknowns() const { return fixed_; }

  // +1 or -1: twice the m of spin 1 ... N in level 1 ... L.
  int TwiceM(int level, int spin) const { return twiceM_[(level - 1) * N_ + (spin - 1)]; }
  int FlipCount(int level) const;
  int CoherenceOrder(int a, int b) const;
  // The one spin in which levels a and b differ, or 0.
  int FlippedSpin(int a, int b) const;

  // Every coherence in numbering order.
  const std::vector<Element>& Elements() const { return elements_; }
  int ElementIndex(int a, int b) const { return elementIndex_[(a - 1) * L_ + (b - 1)]; }  // a < b, else -1
  int PopulationUnknown(int level) const { return level; }
  int ReUnknown(int a, int b) const { return elements_[ElementIndex(a, b)].re; }
  int ImUnknown(int a, int b) const { return elements_[ElementIndex(a, b)].im; }
  const Unknown& Describe(int k) const { return unknowns_[k - 1]; }  // k = 1 ... Unknowns()

  std::string UnknownName(int k) const;
  int FindUnknown(std::string_view name) const;  // 0 for no unknown of this basis

 private:
  int N_, L_, fixed_ = 0;
  std::vector<int> twiceM_;
  std::vector<Element> elements_;
  std::vector<int> elementIndex_;
  std::vector<Unknown> unknowns_;
};

}  // namespace polylex
