// The bordered elimination written exactly as its rule reads, column-outer
// loops and all: the reference that the fast solver must match bit for bit.
#pragma once

#include <cmath>
#include <utility>

#include "engine/arithmetic.h"
#include "engine/errors.h"
#include "engine/liouville.h"

namespace reference {

template <int N>
double LiteralSolvePoint(engine::LiouvilleSystem<N>& system) {
  const int n = system.Order;
  auto& C = system.Coefficients;
  auto& W = system.Work;
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) W(r, c) = C(r, c);
  }
  for (int i = 1; i <= n - 1; ++i) {
    if (i < n - 1) {
      int best = i;
      for (int k = i + 1; k <= n - 2; ++k) {
        if (std::fabs(W(k, i)) >= std::fabs(W(best, i))) best = k;
      }
      if (best != i) {
        for (int j = i; j <= n; ++j) std::swap(W(i, j), W(best, j));
      }
    }
    if (W(i, i) == 0.0) throw engine::ArithmeticError(engine::kDivisionByZero);
    const double p = 1.0 / W(i, i);
    for (int c = i + 1; c <= n; ++c) {
      const double t = W(i, c) * p;
      for (int r = i + 1; r <= n; ++r) W(r, c) = W(r, c) - W(r, i) * t;
    }
  }
  return W(n, n);
}

}  // namespace reference
