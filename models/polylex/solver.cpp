#include "models/polylex/solver.h"

#include <cblas.h>
#include <lapack.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <complex>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/errors.h"
#include "engine/solver_kernel.h"

namespace polylex {
namespace {

using engine::Pi;

constexpr double kEpsilon = DBL_EPSILON;
// An eigenvalue condition number is 1 for a normal matrix and stays below 5
// on the systems tried (random shifts, couplings and relaxation, N = 3 to 5).
// Above this limit two lines are close to coalescing into a defective pair:
// the terms of the pole expansion then nearly cancel each other and the
// first-order error estimate no longer vouches for their sum.
constexpr double kConditionLimit = 100;

// LAPACK may raise the floating-point flags in harmless ways (its scaling
// against overflow); its calls run inside this guard, which gives the caller
// back its flags, and their results are checked instead.
class KeptFlags {
 public:
  KeptFlags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~KeptFlags() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  KeptFlags(const KeptFlags&) = delete;
  KeptFlags& operator=(const KeptFlags&) = delete;

 private:
  std::fexcept_t saved_;
};

void RequireFinite(std::span<const double> values) {
  for (double value : values) {
    if (!std::isfinite(value)) throw engine::ArithmeticError(engine::kOverflow);
  }
}

void RequireValidArguments(lapack_int info, const char* routine) {
  if (info < 0) throw std::logic_error(std::string(routine) + ": argument " + std::to_string(-info) + " is invalid");
}

// Two significant digits; std::to_chars writes the decimal point whatever the locale.
std::string Number(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 2).ptr;
  return std::string(text, end);
}

}  // namespace

void UseSingleThreadedBlas() { openblas_set_num_threads(1); }

// The whole system of every point: M x = b, signal w.x.
struct SweepSolver::Dense {
  using Cell = PointCell;
  int n = 0;
  std::vector<double> matrix;  // n x n row by row, per-point cells 0
  std::vector<double> rhs, weight;
  std::vector<Cell> cells;

  Dense(const LiouvilleSystem& system, std::vector<Cell> pointCells) : n(system.Order() - 1), cells(std::move(pointCells)) {
    matrix.resize(static_cast<std::size_t>(n) * n);
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) matrix[static_cast<std::size_t>(r - 1) * n + (c - 1)] = system(r, c);
      rhs.push_back(system(r, n + 1));
      weight.push_back(-system(n + 1, r));
    }
  }

  void Solve(std::span<const double> f, std::span<double> signal) const {
    for (std::size_t k = 0; k < f.size(); ++k) signal[k] = Solve(f[k]);
  }

  // The rows, read by LAPACK as columns, are M^T: solving M^T z = w gives
  // the signal as b.z = w.M^-1 b.
  double Solve(double f) const {
    std::vector<double> work(matrix);
    for (const Cell& cell : cells) {
      work[static_cast<std::size_t>(cell.re - 1) * n + (cell.re - 1)] =
          work[static_cast<std::size_t>(cell.im - 1) * n + (cell.im - 1)] = 2 * Pi * (cell.nu - cell.q * f);
    }
    std::vector<double> z(weight);
    std::vector<lapack_int> pivots(n);
    double signal = 0;
    lapack_int info;
    {
      KeptFlags kept;
      const lapack_int order = n, columns = 1;
      LAPACK_dgesv(&order, &columns, work.data(), &order, pivots.data(), z.data(), &order, &info);
      if (info == 0) signal = cblas_ddot(n, rhs.data(), 1, z.data(), 1);
    }
    RequireValidArguments(info, "dgesv");
    if (info > 0) throw engine::ArithmeticError(engine::kDivisionByZero);  // an exactly singular system
    RequireFinite({&signal, 1});
    return signal;
  }
};

namespace {

// The system with the fixed unknowns eliminated, on the m per-point unknowns,
// about a reference frequency f0 inside the sweep:
// (M + (f - f0)) x = y with M = D^-1 K, y = D^-1 r, signal s0 + v.x.
// Taken about f0, M holds the line frequencies as offsets from the sweep
// (tens of Hz) instead of whole frequencies, and its rounding errors, which
// the narrow lines magnify, shrink in proportion.
struct Reduced {
  int m = 0;
  double f0 = 0;
  std::vector<double> M;  // m x m, column-major
  std::vector<double> y, v;
  double s0 = 0;
};

// K = A_SS - A_SF A_FF^-1 A_FS and r = b_S - A_SF A_FF^-1 b_F, with the
// per-point cells of A_SS at f0; the observation folds in as s0 = w_F.x0
// and v = w_S - (A_FF^-1 A_FS)^T w_F. No result when the fixed block is
// singular.
std::optional<Reduced> Reduce(const SweepSolver::Dense& dense, int fixed, double f0) {
  const int n = dense.n, nF = fixed, m = n - fixed;
  auto A = [&](int r, int c) { return dense.matrix[static_cast<std::size_t>(r) * n + c]; };  // 0-based
  std::vector<double> AFF(static_cast<std::size_t>(nF) * nF), X(static_cast<std::size_t>(nF) * (m + 1)),
      ASF(static_cast<std::size_t>(m) * nF);
  Reduced reduced;
  reduced.m = m;
  reduced.f0 = f0;
  reduced.M.resize(static_cast<std::size_t>(m) * m);
  for (int j = 0; j < nF; ++j) {
    for (int i = 0; i < nF; ++i) AFF[i + static_cast<std::size_t>(j) * nF] = A(i, j);
    for (int i = 0; i < m; ++i) ASF[i + static_cast<std::size_t>(j) * m] = A(nF + i, j);
  }
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < nF; ++i) X[i + static_cast<std::size_t>(j) * nF] = A(i, nF + j);
    for (int i = 0; i < m; ++i) reduced.M[i + static_cast<std::size_t>(j) * m] = A(nF + i, nF + j);
  }
  for (int i = 0; i < nF; ++i) X[i + static_cast<std::size_t>(m) * nF] = dense.rhs[i];
  // The per-point cells at f0, and D.
  std::vector<double> D(m);
  engine::ClearArithmeticFlags(&reduced);
  for (const auto& cell : dense.cells) {
    for (int k : {cell.re - 1 - nF, cell.im - 1 - nF}) {
      reduced.M[k + static_cast<std::size_t>(k) * m] = 2 * Pi * (cell.nu - cell.q * f0);
      D[k] = -2 * Pi * cell.q;
    }
  }
  engine::CheckArithmetic(&reduced);
  reduced.y.assign(dense.rhs.begin() + nF, dense.rhs.end());
  reduced.v.assign(dense.weight.begin() + nF, dense.weight.end());

  {
    KeptFlags kept;
    std::vector<lapack_int> pivots(nF);
    const lapack_int order = nF, columns = m + 1;
    lapack_int info = 0;
    LAPACK_dgetrf(&order, &order, AFF.data(), &order, pivots.data(), &info);
    RequireValidArguments(info, "dgetrf");
    if (info > 0) return std::nullopt;
    LAPACK_dgetrs("N", &order, &columns, AFF.data(), &order, pivots.data(), X.data(), &order, &info);
    RequireValidArguments(info, "dgetrs");
    const double* x0 = X.data() + static_cast<std::size_t>(m) * nF;
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, m, nF, -1.0, ASF.data(), m, X.data(), nF, 1.0,
                reduced.M.data(), m);
    cblas_dgemv(CblasColMajor, CblasNoTrans, m, nF, -1.0, ASF.data(), m, x0, 1, 1.0, reduced.y.data(), 1);
    cblas_dgemv(CblasColMajor, CblasTrans, nF, m, -1.0, X.data(), nF, dense.weight.data(), 1, 1.0, reduced.v.data(), 1);
    reduced.s0 = cblas_ddot(nF, dense.weight.data(), 1, x0, 1);
  }
  RequireFinite(reduced.M);
  RequireFinite(reduced.y);
  RequireFinite(reduced.v);
  RequireFinite({&reduced.s0, 1});

  engine::ClearArithmeticFlags(&reduced);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) reduced.M[i + static_cast<std::size_t>(j) * m] /= D[i];
    reduced.y[i] /= D[i];
  }
  engine::CheckArithmetic(&reduced);
  return reduced;
}

}  // namespace

// M = Z T Z^T; per point (T^T + f - f0) z = g with g = Z^T v, signal
// s0 + c.z with c = Z^T y. A block of points is one Sylvester equation
// T^T Z + Z B = [g ... g] with B = diag(f - f0) (LAPACK dtrsyl3, blocked),
// which reads T once for the block rather than once per point.
struct SweepSolver::Schur {
  int m = 0;
  std::vector<double> T, wr, wi, c, g;
  double s0 = 0;
  double f0 = 0;
  double norm1 = 0;  // |M|_1

  void Solve(std::span<const double> f, std::span<double> signal) const {
    // Blocks of m / 4 points, 16 to 128: measured fastest for m = 44 (three
    // spins) to 772 (five); beyond them the work on B outgrows the saving.
    const std::size_t block = std::clamp(m / 4, 16, 128);
    for (std::size_t first = 0; first < f.size(); first += block) {
      const std::size_t count = std::min(block, f.size() - first);
      if (SolveBlock(f.subspan(first, count), signal.subspan(first, count)) != nullptr) {
        // A point of the block is singular or overflows: solve the block point
        // by point, so that the points before it keep their results.
        for (std::size_t k = first; k < first + count; ++k) {
          if (const char* fault = SolveBlock(f.subspan(k, 1), signal.subspan(k, 1))) {
            throw engine::ArithmeticError(fault);
          }
        }
      }
    }
  }

 private:
  // The fault of the block, or nullptr: dtrsyl3 perturbs a singular system
  // (f - f0 is minus an eigenvalue of M) and scales a solution that would
  // overflow.
  const char* SolveBlock(std::span<const double> f, std::span<double> signal) const {
    const lapack_int order = m, count = static_cast<lapack_int>(f.size()), plus = 1;
    std::vector<double> B(f.size() * f.size(), 0.0), Z(static_cast<std::size_t>(m) * f.size());
    for (std::size_t j = 0; j < f.size(); ++j) {
      B[j * f.size() + j] = f[j] - f0;
      if (!std::isfinite(B[j * f.size() + j])) return engine::kOverflow;
      std::copy(g.begin(), g.end(), Z.begin() + j * m);
    }
    double scale = 1;
    lapack_int info = 0;
    {
      KeptFlags kept;
      lapack_int iworkSize = -1, sworkRows = -1, iworkQuery = 0;
      double sworkQuery[2] = {};
      LAPACK_dtrsyl3("T", "N", &plus, &order, &count, T.data(), &order, B.data(), &count, Z.data(), &order, &scale,
                     &iworkQuery, &iworkSize, sworkQuery, &sworkRows, &info);
      RequireValidArguments(info, "dtrsyl3");
      iworkSize = iworkQuery;
      sworkRows = static_cast<lapack_int>(sworkQuery[0]);
      std::vector<lapack_int> iwork(iworkSize);
      std::vector<double> swork(static_cast<std::size_t>(sworkRows) * static_cast<std::size_t>(sworkQuery[1]));
      LAPACK_dtrsyl3("T", "N", &plus, &order, &count, T.data(), &order, B.data(), &count, Z.data(), &order, &scale,
                     iwork.data(), &iworkSize, swork.data(), &sworkRows, &info);
      RequireValidArguments(info, "dtrsyl3");
      if (info == 1) return engine::kDivisionByZero;
      if (scale != 1) return engine::kOverflow;
      cblas_dgemv(CblasColMajor, CblasTrans, order, count, 1.0, Z.data(), order, c.data(), 1, 0.0, signal.data(), 1);
    }
    RequireFinite(signal);
    engine::ClearArithmeticFlags(signal.data());
    for (double& value : signal) value = s0 + value;
    engine::CheckArithmetic(signal.data());
    return nullptr;
  }
};

namespace {

std::unique_ptr<SweepSolver::Schur> MakeSchur(Reduced&& reduced) {
  auto schur = std::make_unique<SweepSolver::Schur>();
  const int m = reduced.m;
  schur->m = m;
  schur->s0 = reduced.s0;
  schur->f0 = reduced.f0;
  schur->T = std::move(reduced.M);
  schur->wr.resize(m);
  schur->wi.resize(m);
  schur->c.resize(m);
  schur->g.resize(m);
  std::vector<double> Z(static_cast<std::size_t>(m) * m);
  {
    KeptFlags kept;
    const lapack_int order = m;
    schur->norm1 = LAPACK_dlange("1", &order, &order, schur->T.data(), &order, nullptr);
    // The size of the workspace first, then the Schur form (no sorting: no
    // selection function and no BWORK).
    lapack_int sorted = 0, info = 0, size = -1;
    double optimal = 0;
    LAPACK_dgees("V", "N", nullptr, &order, schur->T.data(), &order, &sorted, schur->wr.data(), schur->wi.data(),
                 Z.data(), &order, &optimal, &size, nullptr, &info);
    RequireValidArguments(info, "dgees");
    size = std::max<lapack_int>(static_cast<lapack_int>(optimal), 3 * order);
    std::vector<double> work(static_cast<std::size_t>(size));
    LAPACK_dgees("V", "N", nullptr, &order, schur->T.data(), &order, &sorted, schur->wr.data(), schur->wi.data(),
                 Z.data(), &order, work.data(), &size, nullptr, &info);
    RequireValidArguments(info, "dgees");
    if (info > 0) return nullptr;  // the QR algorithm did not converge
    cblas_dgemv(CblasColMajor, CblasTrans, m, m, 1.0, Z.data(), m, reduced.y.data(), 1, 0.0, schur->c.data(), 1);
    cblas_dgemv(CblasColMajor, CblasTrans, m, m, 1.0, Z.data(), m, reduced.v.data(), 1, 0.0, schur->g.data(), 1);
  }
  RequireFinite(schur->T);
  RequireFinite(schur->wr);
  RequireFinite(schur->wi);
  RequireFinite(schur->c);
  RequireFinite(schur->g);
  return schur;
}

}  // namespace

namespace {

// Four lanes of doubles; the compiler maps them onto AVX where the processor
// has it and onto pairs of SSE2 registers elsewhere. Every lane does the same
// multiplications and subtractions in the same order (no contraction into
// fused multiply-adds), so a point's signal does not depend on the lanes or
// the processor that computed it.
typedef double Lanes __attribute__((vector_size(32)));
constexpr int kLanes = 4;
constexpr int kHessenbergBlock = 2 * kLanes;
// Rotations per pass over the column in work (2 to 4 measured alike, 4 a
// little the fastest).
constexpr int kFused = 4;


// g^T (H + sigma_p)^-1 e1 for eight shifts at once. H (upper Hessenberg,
// column-major, leading dimension m) is reduced to triangular form R by
// rotations of neighbouring columns from the last one to the first,
// (H + sigma) G = R. Then (H + sigma)^-1 e1 = G R^-1 e1 = G e1 / r11, and
// g^T G e1 follows the rotations as one running number. Only the column in
// work is kept (m x 8 numbers in `active`): R itself is never stored, and H
// is read once per block of eight points. Four rotations share one pass over
// the column (each needs only the new diagonal cell of the one before, which
// is formed ahead); each cell gets the same operations in the same order as
// with one rotation per pass.
class Rotations {
 public:
  [[gnu::always_inline]] Rotations(int m, const double* H, const double* g, const double* sigma, Lanes* active)
      : m_(m), H_(H), g_(g), active_(active) {
    for (int half = 0; half < 2; ++half) {
      for (int lane = 0; lane < kLanes; ++lane) {
        shift_[half][lane] = sigma[half * kLanes + lane];
        running_[half][lane] = g[m - 1];
      }
    }
  }

  // The rotation of columns k - 1 and k that zeroes the subdiagonal cell
  // (k, k - 1), from the diagonal cell of column k in work.
  [[gnu::always_inline]] void Make(int k, const Lanes diagonal[2], Lanes c[2], Lanes s[2]) {
    const double below = Column(k - 1)[k];
    for (int half = 0; half < 2; ++half) {
      for (int lane = 0; lane < kLanes; ++lane) {
        const double d = diagonal[half][lane];
        const double r = std::hypot(d, below);
        c[half][lane] = r == 0 ? 1.0 : d / r;
        s[half][lane] = r == 0 ? 0.0 : below / r;
      }
      running_[half] = c[half] * g_[k - 1] - s[half] * running_[half];
    }
  }

  [[gnu::always_inline]] const double* Column(int j) const { return H_ + static_cast<std::size_t>(j) * m_; }
  [[gnu::always_inline]] Lanes* Cell(int i) const { return active_ + 2 * static_cast<std::ptrdiff_t>(i); }
  [[gnu::always_inline]] const Lanes* Shift() const { return shift_; }
  [[gnu::always_inline]] double Result(int half, int lane) const { return running_[half][lane] / active_[half][lane]; }

 private:
  int m_;
  const double* H_;
  const double* g_;
  Lanes* active_;
  Lanes shift_[2], running_[2];
};

// Rotations of columns (k - 1 - r, k - r), r = 0 ... R - 1, in that order,
// in one pass over the rows below them: the last R - 1 rows in work, each of
// which gives the next rotation its diagonal cell, first.
template <int R>
[[gnu::always_inline]] inline void RotateColumns(Rotations& rotations, int k, Lanes* __restrict active) {
  const Lanes* shift = rotations.Shift();
  const double* column[R];
  Lanes c[R][2], s[R][2];
  const int tail = k - R + 1;
  for (int r = 0; r < R; ++r) {
    column[r] = rotations.Column(k - 1 - r);
    rotations.Make(k - r, rotations.Cell(k - r), c[r], s[r]);
    for (int i = tail; i <= k - 1 - r; ++i) {
      for (int half = 0; half < 2; ++half) {
        active[2 * i + half] = c[r][half] * column[r][i] - s[r][half] * active[2 * i + half];
      }
    }
    if (k - 1 - r >= tail) {
      for (int half = 0; half < 2; ++half) active[2 * (k - 1 - r) + half] += c[r][half] * shift[half];
    }
  }
  for (int i = 0; i < tail; ++i) {
    Lanes low = active[2 * i], high = active[2 * i + 1];
    for (int r = 0; r < R; ++r) {
      const double x = column[r][i];
      low = c[r][0] * x - s[r][0] * low;
      high = c[r][1] * x - s[r][1] * high;
    }
    active[2 * i] = low;
    active[2 * i + 1] = high;
  }
  for (int half = 0; half < 2; ++half) active[2 * (k - R) + half] += c[R - 1][half] * shift[half];
}

[[gnu::always_inline]] inline void RotateBlock(int m, const double* __restrict H, const double* __restrict g,
                                                const double* __restrict sigma, Lanes* __restrict active,
                                                double* __restrict out) {
  Rotations rotations(m, H, g, sigma, active);
  const Lanes* shift = rotations.Shift();
  const double* last = rotations.Column(m - 1);
  for (int i = 0; i < m; ++i) {
    const Lanes value = {last[i], last[i], last[i], last[i]};
    active[2 * i] = active[2 * i + 1] = value;
  }
  active[2 * (m - 1)] += shift[0];
  active[2 * (m - 1) + 1] += shift[1];
  int k = m - 1;
  for (; k >= kFused; k -= kFused) RotateColumns<kFused>(rotations, k, active);
  for (; k >= 1; --k) RotateColumns<1>(rotations, k, active);
  for (int half = 0; half < 2; ++half) {
    for (int lane = 0; lane < kLanes; ++lane) out[half * kLanes + lane] = rotations.Result(half, lane);
  }
}

// The same source for the baseline instruction set and for AVX2, chosen by
// the engine's detection of the processor: the width of the operations
// changes, never an operation or its order.
void RotateBlockBaseline(int m, const double* H, const double* g, const double* sigma, Lanes* active, double* out) {
  RotateBlock(m, H, g, sigma, active, out);
}
__attribute__((target("avx2"))) void RotateBlockAvx2(int m, const double* H, const double* g, const double* sigma,
                                                     Lanes* active, double* out) {
  RotateBlock(m, H, g, sigma, active, out);
}

void HessenbergBlock(int m, const double* H, const double* g, const double* sigma, Lanes* active, double* out) {
  static const bool avx2 = engine::kernel::SupportedInstructionSet() >= engine::kernel::InstructionSet::Avx2;
  (avx2 ? RotateBlockAvx2 : RotateBlockBaseline)(m, H, g, sigma, active, out);
}

}  // namespace

// M = P Q H Q^T P with P a reflection that takes y to beta e1 and Q the
// orthogonal factor of the Hessenberg reduction, which keeps e1. Then
// signal(f) = s0 + beta g^T (H + f - f0)^-1 e1 with g = Q^T P v: one
// reduction to Hessenberg form per run (LAPACK dgehrd, about a third of the
// Schur form's cost and no eigenvectors), then rotations at O(m^2) per point,
// backward stable like the Schur form and blind to coalescing lines.
struct SweepSolver::Hessenberg {
  int m = 0;
  std::vector<double> H, g;
  double beta = 0, s0 = 0, f0 = 0;

  void Solve(std::span<const double> f, std::span<double> signal) const {
    if (m == 0) {  // no per-point unknowns: the signal does not follow the sweep
      std::fill(signal.begin(), signal.end(), s0);
      return;
    }
    KeptFlags kept;
    // new[] of an over-aligned type takes its alignment (std::vector's
    // allocator may not keep the vector type's).
    const std::unique_ptr<Lanes[]> active(new Lanes[2 * static_cast<std::size_t>(m)]);
    double sigma[kHessenbergBlock], out[kHessenbergBlock];
    for (std::size_t first = 0; first < f.size(); first += kHessenbergBlock) {
      const std::size_t count = std::min<std::size_t>(kHessenbergBlock, f.size() - first);
      bool singly = false;
      try {
        engine::ClearArithmeticFlags(out);
        for (std::size_t k = 0; k < kHessenbergBlock; ++k) sigma[k] = f[first + std::min(k, count - 1)] - f0;
        HessenbergBlock(m, H.data(), g.data(), sigma, active.get(), out);
        for (std::size_t k = 0; k < count; ++k) out[k] = s0 + beta * out[k];
        engine::CheckArithmetic(out);
      } catch (const engine::ArithmeticError&) {
        singly = true;
      }
      if (singly) {
        // A point of the block is singular or overflows: solve it point by
        // point, so that the points before it keep their results.
        for (std::size_t k = 0; k < count; ++k) {
          engine::ClearArithmeticFlags(out);
          std::fill(sigma, sigma + kHessenbergBlock, f[first + k] - f0);
          HessenbergBlock(m, H.data(), g.data(), sigma, active.get(), out);
          out[0] = s0 + beta * out[0];
          engine::CheckArithmetic(out);
          signal[first + k] = out[0];
        }
      } else {
        std::copy(out, out + count, signal.begin() + static_cast<std::ptrdiff_t>(first));
      }
    }
  }
};

namespace {

std::unique_ptr<SweepSolver::Hessenberg> MakeHessenberg(Reduced&& reduced) {
  auto hessenberg = std::make_unique<SweepSolver::Hessenberg>();
  const int m = reduced.m;
  hessenberg->m = m;
  hessenberg->s0 = reduced.s0;
  hessenberg->f0 = reduced.f0;
  hessenberg->H = std::move(reduced.M);
  hessenberg->g = std::move(reduced.v);
  std::vector<double>& H = hessenberg->H;
  {
    KeptFlags kept;
    const lapack_int order = m, one = 1, low = 1;
    // The reflection P = I - tau u u^T with P y = beta e1 (u[0] = 1), applied
    // to both sides of M and to v.
    std::vector<double> u = std::move(reduced.y);
    double tau = 0;
    hessenberg->beta = u[0];
    LAPACK_dlarfg(&order, &hessenberg->beta, u.data() + 1, &one, &tau);
    u[0] = 1;
    std::vector<double> work(static_cast<std::size_t>(m));
    LAPACK_dlarf("L", &order, &order, u.data(), &one, &tau, H.data(), &order, work.data());
    LAPACK_dlarf("R", &order, &order, u.data(), &one, &tau, H.data(), &order, work.data());
    LAPACK_dlarf("L", &order, &one, u.data(), &one, &tau, hessenberg->g.data(), &order, work.data());
    // The Hessenberg form (the workspace's size first), then Q^T applied to g.
    std::vector<double> reflectors(static_cast<std::size_t>(std::max(m - 1, 1)));
    lapack_int info = 0, size = -1;
    double optimal = 0;
    LAPACK_dgehrd(&order, &low, &order, H.data(), &order, reflectors.data(), &optimal, &size, &info);
    RequireValidArguments(info, "dgehrd");
    size = std::max<lapack_int>(static_cast<lapack_int>(optimal), order);
    work.resize(static_cast<std::size_t>(size));
    LAPACK_dgehrd(&order, &low, &order, H.data(), &order, reflectors.data(), work.data(), &size, &info);
    RequireValidArguments(info, "dgehrd");
    size = -1;
    LAPACK_dormhr("L", "T", &order, &one, &low, &order, H.data(), &order, reflectors.data(), hessenberg->g.data(),
                  &order, &optimal, &size, &info);
    RequireValidArguments(info, "dormhr");
    size = std::max<lapack_int>(static_cast<lapack_int>(optimal), 1);
    work.resize(std::max(work.size(), static_cast<std::size_t>(size)));
    LAPACK_dormhr("L", "T", &order, &one, &low, &order, H.data(), &order, reflectors.data(), hessenberg->g.data(),
                  &order, work.data(), &size, &info);
    RequireValidArguments(info, "dormhr");
  }
  // Below the subdiagonal dgehrd leaves its reflectors, which the rotations
  // never read.
  RequireFinite(H);
  RequireFinite(hessenberg->g);
  RequireFinite({&hessenberg->beta, 1});
  return hessenberg;
}

}  // namespace

// signal(f) = s0 + sum_k Re(alpha_k / (lambda_k + f - f0)) over the real
// eigenvalues and the upper member of each conjugate pair, whose alpha holds
// the lower member's (conjugate) share as well.
struct SweepSolver::Poles {
  struct Pole {
    double re, im;            // lambda
    double alphaRe, alphaIm;  // alpha
  };
  // Beyond this |lambda + f - f0| the squares in a term could overflow.
  static constexpr double kLarge = 1e150;
  double s0 = 0;
  double f0 = 0;
  double largest = 0;  // the largest |Re lambda| and |Im lambda|
  std::vector<Pole> poles;
  std::vector<double> condition;  // kappa of each pole, while the choice is made
  bool defective = false;         // some y^H x vanishes

  double Sum(double f) const {
    const double shift = f - f0;
    double signal = s0;
    if (std::fabs(shift) + largest < kLarge) {
      for (const Pole& p : poles) {
        const double x = p.re + shift;
        signal += (p.alphaRe * x + p.alphaIm * p.im) / (x * x + p.im * p.im);
      }
    } else {
      // Re(alpha / (x + i im)) with numerator and denominator divided by the
      // larger of |x| and |im| (Smith's complex division).
      for (const Pole& p : poles) {
        const double x = p.re + shift;
        if (std::fabs(x) >= std::fabs(p.im)) {
          const double r = p.im / x;
          signal += (p.alphaRe + p.alphaIm * r) / (x + p.im * r);
        } else {
          const double r = x / p.im;
          signal += (p.alphaRe * r + p.alphaIm) / (x * r + p.im);
        }
      }
    }
    return signal;
  }

  void Solve(std::span<const double> f, std::span<double> signal) const {
    KeptFlags kept;
    for (std::size_t k = 0; k < f.size(); ++k) {
      engine::ClearArithmeticFlags(&signal[k]);
      signal[k] = Sum(f[k]);
      engine::CheckArithmetic(&signal[k]);
    }
  }

  // eps sum_k kappa_k |alpha_k| / |lambda_k + f| (1 + |M|_1 / |lambda_k + f|):
  // the errors of alpha_k and of lambda_k, each as large as eps times the
  // eigenvalue's condition number (and |M| for lambda), carried into the terms.
  double ErrorBound(double f, double norm1) const {
    const double shift = f - f0;
    double bound = 0;
    for (std::size_t k = 0; k < poles.size(); ++k) {
      const Pole& p = poles[k];
      const double distance = std::hypot(p.re + shift, p.im);
      bound += condition[k] * std::hypot(p.alphaRe, p.alphaIm) / distance * (1 + norm1 / distance);
    }
    return kEpsilon * bound;
  }
};

namespace {

// Eigenvalues and right and left eigenvectors of T (LAPACK dtrevc, each
// vector scaled to a largest component of 1): T = sum_k lambda_k x_k y_k^H /
// (y_k^H x_k), so g.(T + f)^-1 c = sum_k (g.x_k)(y_k^H c) / ((y_k^H x_k)(lambda_k + f)).
std::unique_ptr<SweepSolver::Poles> MakePoles(const SweepSolver::Schur& schur) {
  const int m = schur.m;
  std::vector<double> VL(static_cast<std::size_t>(m) * m), VR(static_cast<std::size_t>(m) * m);
  {
    KeptFlags kept;
    const lapack_int order = m;
    lapack_int found = 0, info = 0;
    std::vector<double> work(3 * static_cast<std::size_t>(m));
    LAPACK_dtrevc("B", "A", nullptr, &order, schur.T.data(), &order, VL.data(), &order, VR.data(), &order, &order,
                  &found, work.data(), &info);
    RequireValidArguments(info, "dtrevc");
  }
  RequireFinite(VL);
  RequireFinite(VR);

  auto poles = std::make_unique<SweepSolver::Poles>();
  poles->s0 = schur.s0;
  poles->f0 = schur.f0;
  KeptFlags kept;  // a vanishing y^H x is a finding here, not a fault
  using Complex = std::complex<double>;
  for (int j = 0; j < m;) {
    const bool pair = schur.wi[j] != 0;  // columns j, j+1 hold the real and imaginary parts
    auto element = [&](const std::vector<double>& V, int i) {
      return Complex(V[i + static_cast<std::size_t>(j) * m], pair ? V[i + static_cast<std::size_t>(j + 1) * m] : 0.0);
    };
    Complex yx = 0, gx = 0, yc = 0;
    double xx = 0, yy = 0;
    for (int i = 0; i < m; ++i) {
      const Complex x = element(VR, i), y = element(VL, i);
      yx += std::conj(y) * x;
      gx += schur.g[i] * x;
      yc += std::conj(y) * schur.c[i];
      xx += std::norm(x);
      yy += std::norm(y);
    }
    const Complex alpha = (pair ? 2.0 : 1.0) * gx * yc / yx;
    const double kappa = std::sqrt(xx * yy) / std::abs(yx);
    if (yx == 0.0 || !std::isfinite(alpha.real()) || !std::isfinite(alpha.imag()) || !std::isfinite(kappa)) {
      poles->defective = true;
    }
    poles->poles.push_back({schur.wr[j], schur.wi[j], alpha.real(), alpha.imag()});
    poles->largest = std::max({poles->largest, std::fabs(schur.wr[j]), std::fabs(schur.wi[j])});
    poles->condition.push_back(kappa);
    j += pair ? 2 : 1;
  }
  return poles;
}

// Where the pole expansion is largest and errs most: the largest |signal|
// and the largest error bound at the line centres inside the sweep and at
// its ends.
struct PoleEstimates {
  double largest = 0, fLargest = 0;
  double worst = 0, fWorst = 0;
};

PoleEstimates EstimatePoles(const SweepSolver::Poles& poles, double norm1, double fmin, double fmax) {
  PoleEstimates estimates{0, fmin, 0, fmin};
  KeptFlags kept;
  std::vector<double> candidates = {fmin, fmax};
  for (const auto& pole : poles.poles) candidates.push_back(std::clamp(poles.f0 - pole.re, fmin, fmax));
  for (double f : candidates) {
    const double signal = std::fabs(poles.Sum(f)), bound = poles.ErrorBound(f, norm1);
    if (signal > estimates.largest) estimates.largest = signal, estimates.fLargest = f;
    if (!(bound <= estimates.worst)) estimates.worst = bound, estimates.fWorst = f;
  }
  return estimates;
}

// The Schur form is backward stable: its error is that of the problem,
// eps |M|_1 over the closest approach of the sweep to an eigenvalue.
double SchurError(const SweepSolver::Schur& schur, double fmin, double fmax) {
  double closest = INFINITY;
  for (int k = 0; k < schur.m; ++k) {
    const double f = std::clamp(schur.f0 - schur.wr[k], fmin, fmax);
    closest = std::min(closest, std::hypot(schur.wr[k] + f - schur.f0, schur.wi[k]));
  }
  return kEpsilon * schur.norm1 / closest;
}

}  // namespace

bool HessenbergPays(int m, std::size_t points) {
  constexpr int kFrom = 1000;
  constexpr double kSchur = 0.7e-9, kReduction = 0.2e-9, kRotations = 0.1e-9;  // seconds
  if (m < kFrom) return false;
  const double order = m;
  return kReduction * order * order * order + kRotations * order * order * static_cast<double>(points) <
         kSchur * order * order * order;
}

namespace {

// The reduced system solved dense at f (LU with partial pivoting), and the
// estimated error of a backward-stable solution there, eps |M|_1
// |(M + f - f0)^-1|_1 (LAPACK dgecon's estimate of the inverse's norm).
struct ReducedSolution {
  double signal = 0;
  double error = 0;
};

ReducedSolution SolveReduced(const Reduced& reduced, double norm1, double f) {
  const int m = reduced.m;
  std::vector<double> A(reduced.M);
  const double shift = f - reduced.f0;
  engine::ClearArithmeticFlags(&A);
  for (int i = 0; i < m; ++i) A[i + static_cast<std::size_t>(i) * m] += shift;
  engine::CheckArithmetic(&A);
  std::vector<double> x(reduced.y);
  ReducedSolution solution;
  lapack_int info = 0;
  double rcond = 0;
  {
    KeptFlags kept;
    const lapack_int order = m, one = 1;
    const double norm = LAPACK_dlange("1", &order, &order, A.data(), &order, nullptr);
    std::vector<lapack_int> pivots(static_cast<std::size_t>(m));
    LAPACK_dgetrf(&order, &order, A.data(), &order, pivots.data(), &info);
    RequireValidArguments(info, "dgetrf");
    if (info == 0) {
      LAPACK_dgetrs("N", &order, &one, A.data(), &order, pivots.data(), x.data(), &order, &info);
      RequireValidArguments(info, "dgetrs");
      std::vector<double> work(4 * static_cast<std::size_t>(m));
      std::vector<lapack_int> iwork(static_cast<std::size_t>(m));
      LAPACK_dgecon("1", &order, A.data(), &order, &norm, &rcond, work.data(), iwork.data(), &info);
      RequireValidArguments(info, "dgecon");
      solution.signal = reduced.s0 + cblas_ddot(m, reduced.v.data(), 1, x.data(), 1);
      solution.error = kEpsilon * norm1 / (rcond * norm);
    }
  }
  if (info > 0) throw engine::ArithmeticError(engine::kDivisionByZero);  // an exactly singular system
  RequireFinite({&solution.signal, 1});
  return solution;
}

}  // namespace

std::string_view MethodName(Method method) {
  switch (method) {
    case Method::Automatic:
      return "automatic";
    case Method::Dense:
      return "dense";
    case Method::Schur:
      return "Schur form";
    case Method::PoleExpansion:
      return "pole expansion";
    case Method::Hessenberg:
      return "Hessenberg form";
  }
  return "";
}

std::string SolverReport::Text() const {
  std::string text(MethodName(method));
  if (method == Method::Dense) text += " solve at every point";
  if (!reason.empty()) text += " (" + reason + ")";
  if (estimatedError) text += ", estimated error " + Number(*estimatedError) + " of the largest |signal|";
  if (condition) text += ", eigenvector condition " + Number(*condition);
  if (checkedDeviation) {
    text += ", dense check at " + std::to_string(checkedPoints) + " points: deviation " + Number(*checkedDeviation);
  }
  return text;
}

std::vector<double> CheckFrequencies(std::span<const double> sweep, std::initializer_list<double> wanted, int count) {
  std::vector<double> points;
  auto add = [&](double f) {
    if (static_cast<int>(points.size()) < count && std::find(points.begin(), points.end(), f) == points.end()) {
      points.push_back(f);
    }
  };
  for (double target : wanted) {
    add(*std::min_element(sweep.begin(), sweep.end(),
                          [target](double a, double b) { return std::fabs(a - target) < std::fabs(b - target); }));
  }
  for (double f : {sweep[sweep.size() / 2], sweep.front(), sweep.back()}) add(f);
  return points;
}

SolverReport ChooseMethod(const SolverOptions& options, const MethodEvidence& evidence) {
  SolverReport report;
  report.method = Method::Dense;
  if (options.method == Method::Dense) return report;
  if (evidence.schur == MethodEvidence::SchurForm::SingularFixedBlock) {
    report.reason = "the block of the populations and zero-quantum elements is singular";
    return report;
  }
  if (evidence.schur == MethodEvidence::SchurForm::NotConverged) {
    report.reason = "the Schur form did not converge";
    return report;
  }

  if (evidence.hessenberg) {
    report.method = Method::Hessenberg;
    report.estimatedError = evidence.hessenbergError;
    return report;
  }

  auto useSchur = [&](std::string reason) {
    report.method = Method::Schur;
    report.estimatedError = evidence.schurError;
    report.reason = std::move(reason);
  };
  if (options.method == Method::Schur || !evidence.condition) {
    useSchur("");
    return report;
  }

  report.condition = *evidence.condition;
  report.nearDefective = evidence.defective || !(*evidence.condition <= kConditionLimit);
  const std::string defect = evidence.defective ? "two lines coalesce: the system is defective"
                                                : "two lines nearly coalesce: the system is close to defective";
  if (options.method == Method::PoleExpansion ? evidence.defective : report.nearDefective) {
    useSchur(defect);
  } else if (options.method != Method::PoleExpansion && !(evidence.poleError <= options.tolerance)) {
    useSchur("the estimated error of the pole expansion, " + Number(evidence.poleError) + ", exceeds " +
             Number(options.tolerance));
  } else {
    report.method = Method::PoleExpansion;
    report.estimatedError = evidence.poleError;
  }
  return report;
}

SolverReport ConfirmMethod(SolverReport chosen, const MethodEvidence& evidence, double tolerance,
                           std::span<const double> points, const std::function<double(double)>& dense,
                           const std::function<double(Method, double)>& signal) {
  SolverReport report = std::move(chosen);
  std::vector<double> exact;
  double scale = report.nearDefective ? 0 : evidence.largestSignal;
  for (double f : points) {
    exact.push_back(dense(f));
    scale = std::max(scale, std::fabs(exact.back()));
  }
  auto deviation = [&](Method method) {
    double most = 0;
    for (std::size_t k = 0; k < points.size(); ++k) most = std::max(most, std::fabs(signal(method, points[k]) - exact[k]));
    return most == 0 ? 0 : most / scale;
  };
  report.checkedPoints = static_cast<int>(points.size());
  if (report.method == Method::PoleExpansion) {
    report.checkedDeviation = deviation(Method::PoleExpansion);
    if (!(*report.checkedDeviation <= tolerance)) {
      report.method = Method::Schur;
      report.estimatedError = evidence.schurError;
      report.reason = "the pole expansion deviates from the dense solve by " + Number(*report.checkedDeviation) +
                      " of the largest |signal|";
    }
  }
  if (report.method == Method::Hessenberg) {
    report.checkedDeviation = deviation(Method::Hessenberg);
    if (!(*report.checkedDeviation <= tolerance)) {
      report.method = Method::Dense;
      report.estimatedError.reset();
      report.reason = "the Hessenberg form deviates from the dense solve by " + Number(*report.checkedDeviation) +
                      " of the largest |signal|";
    }
  }
  if (report.method == Method::Schur) {
    report.checkedDeviation = deviation(Method::Schur);
    if (!(*report.checkedDeviation <= tolerance)) {
      report.method = Method::Dense;
      report.estimatedError.reset();
      report.reason = "the Schur form deviates from the dense solve by " + Number(*report.checkedDeviation) +
                      " of the largest |signal|";
    }
  }
  return report;
}

std::vector<PointCell> PointCells(const Model& model) {
  std::vector<PointCell> cells;
  const auto& elements = model.GetBasis().Elements();
  for (std::size_t k = 0; k < elements.size(); ++k) {
    if (elements[k].q > 0) cells.push_back({elements[k].re, elements[k].im, model.LineFrequency(k), elements[k].q});
  }
  return cells;
}

namespace {

// The points of the Hessenberg form's checks: the sweep point of the largest
// |signal| among those nearest to the single-quantum frequencies of the
// basis (each near a line for weak coupling) and the ends, then the middle
// and the ends. `largest` is that largest |signal|.
std::vector<double> HessenbergChecks(const SweepSolver::Hessenberg& hessenberg, const std::vector<PointCell>& cells,
                                     std::span<const double> sweep, int count, double& largest) {
  std::vector<double> candidates = {sweep.front(), sweep.back()};
  for (const PointCell& cell : cells) {
    if (cell.q != 1) continue;
    candidates.push_back(*std::min_element(sweep.begin(), sweep.end(), [&](double a, double b) {
      return std::fabs(a - cell.nu) < std::fabs(b - cell.nu);
    }));
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<double> signals(candidates.size());
  hessenberg.Solve(candidates, signals);
  std::size_t top = 0;
  for (std::size_t k = 0; k < signals.size(); ++k) {
    if (std::fabs(signals[k]) > std::fabs(signals[top])) top = k;
  }
  largest = std::fabs(signals[top]);
  return CheckFrequencies(sweep, {candidates[top]}, count);
}

}  // namespace

SweepSolver::SweepSolver(const Model& model, const LiouvilleSystem& system, std::span<const double> frequencies,
                         const SolverOptions& options)
    : SweepSolver(system, PointCells(model), model.GetBasis().FixedUnknowns(), frequencies, options) {}

SweepSolver::SweepSolver(const LiouvilleSystem& system, std::vector<PointCell> cells, int fixed,
                         std::span<const double> frequencies, const SolverOptions& options) {
  if (frequencies.empty()) throw std::invalid_argument("a sweep without frequencies");
  dense_ = std::make_unique<Dense>(system, std::move(cells));

  // What the choice needs, as far as the options ask: the Schur form of the
  // reduced system about the sweep's centre, then the pole expansion; or, for
  // a large system, its Hessenberg form and dense solves of it at the points
  // of the checks.
  MethodEvidence evidence;
  PoleEstimates estimates;
  std::vector<double> checks, checkedSignals;
  if (options.method != Method::Dense) {
    const auto [low, high] = std::minmax_element(frequencies.begin(), frequencies.end());
    const double fmin = *low, fmax = *high;
    std::optional<Reduced> reduced = Reduce(*dense_, fixed, fmin + (fmax - fmin) / 2);
    if (!reduced) {
      evidence.schur = MethodEvidence::SchurForm::SingularFixedBlock;
    } else if (options.method == Method::Hessenberg ||
               (options.method == Method::Automatic && HessenbergPays(reduced->m, frequencies.size()))) {
      evidence.hessenberg = true;
      const bool confirm = options.method == Method::Automatic && options.checkPoints > 0;
      std::optional<Reduced> kept = confirm ? std::optional<Reduced>(*reduced) : std::nullopt;
      double norm1 = 0;
      {
        KeptFlags flags;
        const lapack_int order = reduced->m;
        norm1 = LAPACK_dlange("1", &order, &order, reduced->M.data(), &order, nullptr);
      }
      hessenberg_ = MakeHessenberg(std::move(*reduced));
      if (confirm) {
        checks = HessenbergChecks(*hessenberg_, dense_->cells, frequencies, options.checkPoints, evidence.largestSignal);
        double error = 0;
        for (double f : checks) {
          const ReducedSolution solution = SolveReduced(*kept, norm1, f);
          checkedSignals.push_back(solution.signal);
          error = std::max(error, solution.error);
        }
        evidence.hessenbergError = error;
      }
    } else if (schur_ = MakeSchur(std::move(*reduced)); !schur_) {
      evidence.schur = MethodEvidence::SchurForm::NotConverged;
    } else {
      evidence.schurError = SchurError(*schur_, fmin, fmax);
      if (options.method != Method::Schur) {
        poles_ = MakePoles(*schur_);
        evidence.condition = *std::max_element(poles_->condition.begin(), poles_->condition.end());
        evidence.defective = poles_->defective;
        estimates = EstimatePoles(*poles_, schur_->norm1, fmin, fmax);
        evidence.poleError = estimates.worst == 0 ? 0 : estimates.worst / estimates.largest;
        evidence.largestSignal = estimates.largest;
      }
    }
  }
  report_ = ChooseMethod(options, evidence);

  if (options.method == Method::Automatic && options.checkPoints > 0 && report_.method != Method::Dense) {
    const auto single = [](const auto& method, double f) {
      double signal;
      method.Solve({&f, 1}, {&signal, 1});
      return signal;
    };
    if (report_.method == Method::Hessenberg) {
      report_ = ConfirmMethod(
          std::move(report_), evidence, options.tolerance, checks,
          [&](double f) { return checkedSignals[static_cast<std::size_t>(std::find(checks.begin(), checks.end(), f) - checks.begin())]; },
          [&](Method, double f) { return single(*hessenberg_, f); });
    } else {
      report_ = ConfirmMethod(
          std::move(report_), evidence, options.tolerance,
          CheckFrequencies(frequencies, {estimates.fLargest, estimates.fWorst}, options.checkPoints),
          [&](double f) { return dense_->Solve(f); },
          [&](Method method, double f) {
            return method == Method::PoleExpansion ? single(*poles_, f) : single(*schur_, f);
          });
    }
  }

  if (report_.method != Method::Dense) dense_.reset();
  if (report_.method != Method::Schur) schur_.reset();
  if (report_.method != Method::Hessenberg) hessenberg_.reset();
  if (report_.method != Method::PoleExpansion)
    poles_.reset();
  else
    poles_->condition = {};
}

SweepSolver::~SweepSolver() = default;
SweepSolver::SweepSolver(SweepSolver&&) noexcept = default;
SweepSolver& SweepSolver::operator=(SweepSolver&&) noexcept = default;

void SweepSolver::Evaluate(std::span<const double> frequencies, std::span<double> signals) const {
  if (signals.size() != frequencies.size()) throw std::invalid_argument("one signal per frequency");
  switch (report_.method) {
    case Method::PoleExpansion:
      return poles_->Solve(frequencies, signals);
    case Method::Schur:
      return schur_->Solve(frequencies, signals);
    case Method::Hessenberg:
      return hessenberg_->Solve(frequencies, signals);
    default:
      return dense_->Solve(frequencies, signals);
  }
}

double SweepSolver::Evaluate(double f) const {
  double signal;
  Evaluate({&f, 1}, {&signal, 1});
  return signal;
}

}  // namespace polylex
