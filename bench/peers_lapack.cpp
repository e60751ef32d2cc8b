// LAPACK dgesv per point. Our rows are LAPACK's columns, so the stored block
// is M^T: solving M^T y = w gives w . M^-1 b = y . b without a transposition.
#include <vector>

#include "bench/sweep_common.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
                       const int* ldb, int* info);

namespace bench {

double LapackSolve(const double* c, int order, int stride) {
  const int n = order - 1;
  thread_local std::vector<double> a, y;
  thread_local std::vector<int> pivots;
  a.resize(n * n);
  y.resize(n);
  pivots.resize(n);
  for (int r = 0; r < n; ++r) {
    for (int k = 0; k < n; ++k) a[r * n + k] = c[r * stride + k];  // column r of M^T
  }
  for (int k = 0; k < n; ++k) y[k] = -c[n * stride + k];
  const int one = 1;
  int info = 0;
  dgesv_(&n, &one, a.data(), &n, pivots.data(), y.data(), &n, &info);
  double result = 0;
  for (int k = 0; k < n; ++k) result += y[k] * c[k * stride + n];
  return info == 0 ? result : 0.0;
}

}  // namespace bench
