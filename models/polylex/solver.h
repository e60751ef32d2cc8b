// Sweep solvers of the N-spin system.
//
// The observation frequency f enters the system only through the diagonal
// cells of the coherences of order q >= 1, so the system is A + f D with D
// diagonal: D = -2 Pi q on those unknowns and 0 on the populations and
// zero-quantum parts (the fixed unknowns). Three ways to the signal w.x of
// (A + f D) x = b:
//
//  - dense: the whole bordered system of order 4^N + 1 at every point, by
//    LU with partial pivoting (LAPACK dgesv); O(n^3) per point. The reference,
//    and what --exact asks for.
//  - Schur: once per run the fixed unknowns are eliminated (their block is
//    factored once), which leaves K + f D on the m = 4^N - fixed per-point
//    unknowns. Taken about the sweep's centre f0, M = D^-1 (K + f0 D) holds
//    the lines as offsets from the sweep rather than as whole frequencies,
//    which keeps its rounding errors small. With M = Z T Z^T in real Schur
//    form (LAPACK dgees, backward stable) every point is one quasi-triangular
//    solve (T^T + f - f0) z = Z^T v (LAPACK dtrsyl3, a block of points per
//    call): O(m^2) per point.
//  - Hessenberg form: the reduced system reflected so that its right-hand
//    side becomes a multiple of e1, then M = Q H Q^T in upper Hessenberg
//    form (LAPACK dgehrd, about a third of the Schur form's cost, without
//    eigenvalues or eigenvectors). Every point is one reduction of H + f - f0
//    to triangular form by rotations of neighbouring columns, which leaves
//    the signal without storing the triangle: O(m^2) per point, eight points
//    per pass over H, backward stable like the Schur form.
//  - pole expansion: the eigenvalues lambda_k and the right and left
//    eigenvectors x_k, y_k of T (LAPACK dtrevc) give
//        signal(f) = s0 + sum_k alpha_k / (lambda_k + f - f0),
//    O(m) per point. Its error grows with the eigenvalue condition numbers
//    kappa_k = |x_k| |y_k| / |y_k^H x_k|: 1 for a normal matrix, unbounded
//    where two lines coalesce into a defective pair.
//
// The automatic choice takes the pole expansion where its error estimate,
//   max over f of eps sum_k kappa_k |alpha_k| / d_k (1 + |M|_1 / d_k),
//   d_k = |lambda_k + f - f0|,
// relative to the largest |signal| (both taken at the line centres inside the
// sweep and at its ends), is below the tolerance (1e-9) and the system is not
// close to defective (no kappa_k above 100, no y_k^H x_k = 0; a normal system
// has kappa 1, the systems tried 1 to 5); otherwise the Schur form. A few
// dense solves at points of the sweep (the highest line, the point of the
// largest estimated error, the middle) confirm the choice: a method that
// deviates from them by more than the tolerance gives way, the pole
// expansion to the Schur form, the Schur form to the dense solve. Where the
// fixed block is singular or the Schur form does not converge, every point is
// solved dense.
//
// For a large reduced system (HessenbergPays: m of a thousand and more, a
// sweep of fewer points than a few times m) the Schur form's set-up would
// dominate the run, and the Hessenberg form is made in its place. Its checks
// solve the reduced system dense at the same points (LU with partial
// pivoting, whose condition estimate gives the estimated error
// eps |M|_1 |(M + f - f0)^-1|_1): that confirms everything the Hessenberg
// form adds to the elimination of the fixed unknowns, which all methods but
// the dense one share, at a third of the cost of a solve of the whole
// system. A Hessenberg form that deviates gives way to the dense solve.
//
// After construction every method is const and allocates only per call, so
// Evaluate may run on several threads at once. BLAS runs on one thread (the
// caller parallelises over points). Arithmetic faults raise
// engine::ArithmeticError. LAPACK may raise the floating-point flags in
// harmless ways (its scaling against overflow), so its results are checked
// for finiteness and for its error codes instead, and the caller's flags are
// left as they were.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/polylex/model.h"

namespace polylex {

// BLAS (OpenBLAS) on the calling thread only. The sweep spreads its points
// over the cores itself, and threads of BLAS's own would compete with them
// for the same cores. The setting is the whole process's, so the solver
// leaves it alone: a program calls this once where it starts (cwnmr sets
// OPENBLAS_NUM_THREADS=1 before it loads the library, to the same effect).
void UseSingleThreadedBlas();

enum class Method { Automatic, Dense, Schur, PoleExpansion, Hessenberg };
// "dense", "Schur form", "pole expansion", "Hessenberg form"
std::string_view MethodName(Method method);

struct SolverOptions {
  Method method = Method::Automatic;  // Dense for --exact; Schur, PoleExpansion or Hessenberg to force one
  double tolerance = 1e-9;            // accepted error relative to the largest |signal| of the sweep
  int checkPoints = 3;                // dense solves that confirm an automatic choice
};

struct SolverReport {
  Method method = Method::Dense;
  std::optional<double> estimatedError;    // relative to the largest |signal| of the sweep
  std::optional<double> condition;         // largest kappa_k of the reduced system
  std::optional<double> checkedDeviation;  // largest |method - dense| / largest |signal| at the check points
  int checkedPoints = 0;
  bool nearDefective = false;  // some y_k^H x_k vanishes or a kappa_k exceeds 100
  std::string reason;          // why the method is not the first choice, or ""
  // One line for the log and cwnmr: "pole expansion, estimated error 3.1e-13
  // of the largest |signal|, eigenvector condition 2.4, dense check at 3
  // points: deviation 4.2e-15".
  std::string Text() const;
};

// The choice of method comes in two steps, each of which can be tried on its
// own: a pure choice from what the run's preparation found, then dense solves
// at a few points that confirm it or make it give way.

// What the choice is made from: how far the preparation went and what it
// estimated.
struct MethodEvidence {
  enum class SchurForm { Made, SingularFixedBlock, NotConverged };
  SchurForm schur = SchurForm::Made;  // the reduced system in Schur form, or why not
  double schurError = 0;              // estimated error of the Schur form
  // The pole expansion, where it was made (not for a forced Schur form):
  std::optional<double> condition;  // largest kappa_k; NaN or infinite where some y_k^H x_k vanishes
  bool defective = false;           // some y_k^H x_k vanishes or a term is not finite
  double poleError = 0;             // estimated error, relative to the largest |signal|
  double largestSignal = 0;         // the largest |signal| at the line centres and the ends of the sweep
  // The Hessenberg form, made in place of the Schur form (then `schur` and
  // the pole expansion's fields are not read), and its estimated error where
  // dense solves of the reduced system gave one.
  bool hessenberg = false;
  std::optional<double> hessenbergError;
};

// Whether the Hessenberg form is the cheaper set-up for a reduced system of m
// per-point unknowns and a sweep of `points` points, by the costs measured
// for one core: the Schur form with its eigenvectors about 0.7 ns m^3, the
// Hessenberg form 0.2 ns m^3 and 0.1 ns m^2 per point (so
// it pays for sweeps of fewer than 5 m points). Below 1000 unknowns
// the Schur form takes well under a second and the pole expansion, with its
// eigenvalue-based estimate and O(m) points, stays the choice.
bool HessenbergPays(int m, std::size_t points);

// The method for these options and this evidence, with its estimates and,
// where it is not the first choice, the reason. No arithmetic of LAPACK here:
// the dense solve where the Schur form is missing or asked for, the
// Hessenberg form where it was made, the Schur
// form where asked for or where the pole expansion is (close to) defective
// or its estimate exceeds the tolerance, the pole expansion otherwise.
SolverReport ChooseMethod(const SolverOptions& options, const MethodEvidence& evidence);

// The sweep points nearest to the given frequencies, then the middle, the
// first and the last point, without repeats, at most `count`.
std::vector<double> CheckFrequencies(std::span<const double> sweep, std::initializer_list<double> wanted, int count);

// Dense solves at `points` confirm a chosen method: its largest deviation
// from them, relative to the largest |signal| seen (the evidence's, unless
// the system is close to defective, and the dense values'), is reported, and
// a method that deviates by more than the tolerance gives way, the pole
// expansion to the Schur form, the Schur form and the Hessenberg form to the
// dense solve.
// dense(f) is the dense solve at f, signal(method, f) the method's signal.
SolverReport ConfirmMethod(SolverReport chosen, const MethodEvidence& evidence, double tolerance,
                           std::span<const double> points, const std::function<double(double)>& dense,
                           const std::function<double(Method, double)>& signal);

// A coherence of order q >= 1 whose two diagonal cells, (re, re) and
// (im, im), hold the sweep: 2 Pi (nu - q f).
struct PointCell {
  int re, im;  // unknowns, 1-based
  double nu;   // Hz
  int q;
};
// Those of a model's system.
std::vector<PointCell> PointCells(const Model& model);

class SweepSolver {
 public:
  // `system` is the model's built system with its observation row; its
  // per-point cells are not read. `frequencies` is the run's sweep (Hz): the
  // choice looks at its range and checks some of its points.
  SweepSolver(const Model& model, const LiouvilleSystem& system, std::span<const double> frequencies,
              const SolverOptions& options = {});
  // Any system of this bordered form: its unknowns 1 ... `fixed` carry no
  // per-point cell, `cells` are the per-point cells of the others (each
  // per-point unknown in exactly one), whose values in `system` are not read.
  SweepSolver(const LiouvilleSystem& system, std::vector<PointCell> cells, int fixed,
              std::span<const double> frequencies, const SolverOptions& options = {});
  ~SweepSolver();
  SweepSolver(SweepSolver&&) noexcept;
  SweepSolver& operator=(SweepSolver&&) noexcept;

  // The observed signal at f (Hz), and at each of a block of frequencies.
  // Safe to call from several threads at once. Blocks of a hundred points or
  // more make the Schur form much faster (it reads its triangle once per
  // block of up to 128); a fault at a point leaves the signals before it
  // written.
  double Evaluate(double f) const;
  void Evaluate(std::span<const double> frequencies, std::span<double> intensities) const;
  const SolverReport& Report() const { return report_; }

  struct Dense;
  struct Schur;
  struct Poles;
  struct Hessenberg;

 private:
  SolverReport report_;
  std::unique_ptr<Dense> dense_;
  std::unique_ptr<Schur> schur_;
  std::unique_ptr<Poles> poles_;
  std::unique_ptr<Hessenberg> hessenberg_;
};

}  // namespace polylex
