/*
 * Builds the numbering of the N-spin basis once, in the constructor, and answers lookups from the
 * tables it fills: twiceM_ for each level's spin states, elementIndex_ from a level pair to its
 * coherence, and unknowns_ for what each unknown number stands for. UnknownName writes the form
 * P<a><b> with an optional Re or Im, and FindUnknown parses it back.
 */
#include "models/polylex/basis.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include "models/polylex/parameters.h"

namespace polylex {

Basis::Basis(int N) : N_(N) {
  CheckSpinCount(N);
  // The spin count is checked before the shift, so at most 8 spins give 256 levels.
  L_ = 1 << N;

  // Level patterns: bit N - s is set when spin s is in state -.
  std::vector<unsigned> patterns;
  for (int k = 0; k <= N; ++k) {
    const auto first = patterns.size();
    for (unsigned pattern = 0; pattern < static_cast<unsigned>(L_); ++pattern) {
      if (std::popcount(pattern) == k) patterns.push_back(pattern);
    }
    // For three spins and k = 2, the patterns 3, 5, 6 are reversed to 6, 5, 3, giving --+, -+-,
    // +-- as levels 5, 6, 7.
    if (2 * k > N) std::reverse(patterns.begin() + first, patterns.end());
  }
  twiceM_.resize(L_ * N);
  for (int level = 1; level <= L_; ++level) {
    // Spin 1 reads the most significant bit: level 4 of three spins has pattern 100, so spin 1
    // gets -1.
    for (int s = 1; s <= N; ++s) twiceM_[(level - 1) * N + (s - 1)] = (patterns[level - 1] >> (N - s)) & 1 ? -1 : +1;
  }

  // Coherences by order, each order in increasing (a, b); real parts of a
  // class, then its imaginary parts.
  elementIndex_.assign(L_ * L_, -1);
  // L populations plus a real and an imaginary part for each of the L(L-1)/2 pairs make L*L
  // unknowns.
  unknowns_.resize(L_ * L_);
  for (int level = 1; level <= L_; ++level) unknowns_[level - 1] = {Unknown::Population, level, level, 0, -1};
  int next = L_ + 1;
  for (int q = 0; q <= N; ++q) {
    const auto first = elements_.size();
    for (int a = 1; a <= L_; ++a) {
      for (int b = a + 1; b <= L_; ++b) {
        // Levels are numbered by rising flip count, so each pair a < b has exactly one order
        // between 0 and N and is placed once.
        if (CoherenceOrder(a, b) != q) continue;
        elementIndex_[(a - 1) * L_ + (b - 1)] = static_cast<int>(elements_.size());
        elements_.push_back({a, b, q, 0, 0});
      }
    }
    const int count = static_cast<int>(elements_.size() - first);
    for (int k = 0; k < count; ++k) {
      Element& e = elements_[first + k];
      e.re = next + k;
      // For two spins: populations 1-4, zero-quantum (2,3) as 5 and 6, the four single-quantum
      // parts as 7-10 and 11-14, and (1,4) as 15 and 16.
      e.im = next + count + k;
      unknowns_[e.re - 1] = {Unknown::Real, e.a, e.b, q, static_cast<int>(first + k)};
      unknowns_[e.im - 1] = {Unknown::Imaginary, e.a, e.b, q, static_cast<int>(first + k)};
    }
    next += 2 * count;
    // For two spins this gives 6.
    if (q == 0) fixed_ = next - 1;
  }
}

int Basis::FlipCount(int level) const {
  int count = 0;
  for (int s = 1; s <= N_; ++s) count += TwiceM(level, s) < 0;
  return count;
}

int Basis::CoherenceOrder(int a, int b) const {
  int twiceDifference = 0;
  for (int s = 1; s <= N_; ++s) twiceDifference += TwiceM(a, s) - TwiceM(b, s);
  return twiceDifference / 2;
}

int Basis::FlippedSpin(int a, int b) const {
  int flipped = 0;
  for (int s = 1; s <= N_; ++s) {
    if (TwiceM(a, s) == TwiceM(b, s)) continue;
    // A second differing spin makes the pair no single flip.
    if (flipped != 0) return 0;
    flipped = s;
  }
  return flipped;
}

std::string Basis::UnknownName(int k) const {
  const Unknown& u = Describe(k);
  std::string name = "P";
  name += std::to_string(u.a);
  name += std::to_string(u.b);
  if (u.kind == Unknown::Real) name += "Re";
  if (u.kind == Unknown::Imaginary) name += "Im";
  return name;
}

int Basis::FindUnknown(std::string_view name) const {
  if (!name.starts_with("P")) return 0;
  std::string_view digits = name.substr(1);
  Unknown::Kind kind = Unknown::Population;
  if (digits.ends_with("Re") || digits.ends_with("Im")) {
    kind = digits.ends_with("Re") ? Unknown::Real : Unknown::Imaginary;
    digits.remove_suffix(2);
  }
  auto level = [this](std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    // Leading zeros, trailing text and numbers outside 1 ... L all give 0.
    return whole && !text.starts_with("0") && value >= 1 && value <= L_ ? value : 0;
  };
  // Each split point is tried. With 16 levels, "1016" fails at "1|016" because of the leading zero
  // and succeeds at "10|16". "P12" without a suffix finds no population, since 1 != 2.
  for (std::size_t split = 1; split < digits.size(); ++split) {
    const int a = level(digits.substr(0, split)), b = level(digits.substr(split));
    if (a == 0 || b == 0) continue;
    if (kind == Unknown::Population && a == b) return PopulationUnknown(a);
    if (kind == Unknown::Real && a < b) return ReUnknown(a, b);
    if (kind == Unknown::Imaginary && a < b) return ImUnknown(a, b);
  }
  return 0;
}

}  // namespace polylex
