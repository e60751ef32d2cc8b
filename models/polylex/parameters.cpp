/*
 * Maps text keys to the double fields of RunParameters and checks a spin count. ValueOf tries the
 * fixed scalar names first, then site B's keys, then the per-spin and per-pair keys by prefix. It
 * returns a pointer into the caller's RunParameters, through which the caller can read or write
 * the field. CheckSpinCount throws an InputError that lists the allowed counts.
 */
#include "models/polylex/parameters.h"

#include <string>

namespace polylex {

double* ValueOf(RunParameters& p, std::string_view key) {
  struct Scalar {
    std::string_view key;
    double RunParameters::*value;
  };
  for (const Scalar& scalar : {Scalar{"FNORM", &RunParameters::FNORM}, Scalar{"RFF", &RunParameters::RFF},
                               Scalar{"DV", &RunParameters::DV}, Scalar{"FMIN", &RunParameters::FMIN},
                               Scalar{"FMAX", &RunParameters::FMAX}, Scalar{"FINC", &RunParameters::FINC},
                               Scalar{"XRATE", &RunParameters::XRATE}, Scalar{"PB", &RunParameters::PB},
                               Scalar{"KAB", &RunParameters::KAB}}) {
    if (key == scalar.key) return &(p.*scalar.value);
  }
  // A spin's key is a prefix and one digit 1 ... 5, a pair's a prefix and two
  // digits x < y.
  const auto digit = [&](std::size_t at) { return at < key.size() ? key[at] - '0' : -1; };
  const auto spin = [&](std::string_view prefix, double* values) -> double* {
    if (!key.starts_with(prefix) || key.size() != prefix.size() + 1) return nullptr;
    const int s = digit(prefix.size());
    return s >= 1 && s <= kMaxSpins ? &values[s - 1] : nullptr;
  };
  const auto pair = [&](std::string_view prefix, double* values) -> double* {
    if (!key.starts_with(prefix) || key.size() != prefix.size() + 2) return nullptr;
    const int x = digit(prefix.size()), y = digit(prefix.size() + 1);
    // Example: J23 gives x = 2, y = 3 and PairIndex(2, 3) = 1 * 14 / 2 + 0 = 7; J32 and J22 fail x
    // < y and give nullptr.
    return x >= 1 && x < y && y <= kMaxSpins ? &values[PairIndex(x, y)] : nullptr;
  };
  // Site B's shifts and couplings: the key of site A with the suffix B.
  if (key.ends_with('B') && (key.starts_with('V') || key.starts_with('J'))) {
    const std::string_view own = key.substr(0, key.size() - 1);
    const auto site = [&](std::string_view prefix, std::size_t digits, double* values) -> double* {
      if (own.size() != prefix.size() + digits || !own.starts_with(prefix)) return nullptr;
      // Both prefixes are one letter, so the digits sit at positions 1 and 2 of the key: V2B gives
      // VB[1], and J13B gives JB[PairIndex(1, 3)] = JB[1].
      const int x = digit(1), y = digits == 2 ? digit(2) : 0;
      if (digits == 1) return x >= 1 && x <= kMaxSpins ? &values[x - 1] : nullptr;
      return x >= 1 && x < y && y <= kMaxSpins ? &values[PairIndex(x, y)] : nullptr;
    };
    if (double* value = site("V", 1, p.VB)) return value;
    // A V or J key ending in B that fits neither form returns nullptr here, without trying the
    // other prefixes below.
    return site("J", 2, p.JB);
  }
  // DN and DP before the one-letter prefixes that they do not share.
  if (double* value = spin("DN", p.DN)) return value;
  if (double* value = pair("DP", p.DP)) return value;
  if (double* value = spin("V", p.V)) return value;
  if (double* value = pair("J", p.J)) return value;
  if (double* value = spin("F", p.F)) return value;
  if (double* value = spin("Q", p.Q)) return value;
  if (double* value = pair("C", p.C)) return value;
  return nullptr;
}

void CheckSpinCount(int N) {
  if (N < kMinSpins || N > kMaxSpins) {
    std::string counts;
    for (int n = kMinSpins; n <= kMaxSpins; ++n) {
      // Joins the range with commas and a final "or": 2, 3, 4, 5, 6, 7 or 8.
      counts += (n == kMinSpins ? "" : n == kMaxSpins ? " or " : ", ") + std::to_string(n);
    }
    throw InputError("N must be " + counts + ": \"" + std::to_string(N) + "\"");
  }
}

}  // namespace polylex
