// Eigen's partial-pivoting LU per point, compiled as a user who wants speed
// would (-O3 -march=native).
#include <Eigen/Dense>

#include "bench/sweep_common.h"

namespace bench {
namespace {

// Reads the bordered system in place, without copying: the leading n by n block as M (rows S
// apart), the first n cells of column n as b, and of row n as the negated weights, so the result
// is w . M^-1 b; for N = 17, n = 16.
template <int N>
double EigenSolve(const engine::LiouvilleSystem<N>& system) {
  constexpr int n = N - 1;
  constexpr int S = engine::BorderedMatrix<N>::Stride;
  using Matrix = Eigen::Matrix<double, n, n, Eigen::RowMajor>;
  using Vector = Eigen::Matrix<double, n, 1>;
  const double* c = system.Coefficients.cells;
  const Eigen::Map<const Matrix, 0, Eigen::OuterStride<S>> m(c, n, n, Eigen::OuterStride<S>(S));
  const Eigen::Map<const Vector, 0, Eigen::InnerStride<S>> b(c + n, n, Eigen::InnerStride<S>(S));
  const Eigen::Map<const Vector> negatedWeights(c + n * S, n);
  const Eigen::PartialPivLU<Matrix> lu(m);
  // Vector(b) copies the strided column into contiguous storage before the solve.
  const Vector x = lu.solve(Vector(b));
  return -negatedWeights.dot(x);
}

}  // namespace

double EigenSolve16(const engine::LiouvilleSystem<17>& system) { return EigenSolve(system); }
double EigenSolve64(const engine::LiouvilleSystem<65>& system) { return EigenSolve(system); }

}  // namespace bench
