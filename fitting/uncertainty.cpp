// Standard errors at the solution: the rank of the Jacobian, then the
// covariance of what it determines.
#include "fitting/uncertainty.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

namespace fitting::detail {

// Evaluates the Jacobian of every residual with respect to `blocks`, at the values they hold now,
// and tests its columns in the order of `blocks`.
std::vector<bool> Undetermined(ceres::Problem& problem, const std::vector<double*>& blocks) {
  const std::size_t count = blocks.size();
  ceres::Problem::EvaluateOptions evaluate;
  evaluate.parameter_blocks.assign(blocks.begin(), blocks.end());
  ceres::CRSMatrix crs;
  if (!problem.Evaluate(evaluate, nullptr, nullptr, nullptr, &crs)) {
    throw FitError("The run refuses the values next to those the fit ended at, so their errors cannot be computed");
  }
  // Row r of the CRS form holds its entries from rows[r] up to rows[r+1], with their columns in
  // cols; a column not listed stays zero.
  Eigen::MatrixXd jacobian = Eigen::MatrixXd::Zero(crs.num_rows, crs.num_cols);
  for (int r = 0; r < crs.num_rows; ++r) {
    for (int i = crs.rows[r]; i < crs.rows[r + 1]; ++i) jacobian(r, crs.cols[i]) = crs.values[i];
  }
  std::vector<bool> free(count, false);
  Eigen::VectorXd norms = jacobian.colwise().norm();
  for (std::size_t j = 0; j < count; ++j) {
    // The negated test also catches a NaN norm. A norm of 1 leaves the zero column zero, instead
    // of dividing by zero in the scaling.
    if (!(norms[j] > 0)) {
      free[j] = true;
      norms[j] = 1;
    }
  }
  // Each column is divided by its norm. For example, columns of norms 1e4 and 1e-2 both become
  // length 1, so only their directions decide the rank.
  const Eigen::MatrixXd scaled = jacobian * norms.cwiseInverse().asDiagonal();
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeThinV);
  const Eigen::VectorXd& singular = svd.singularValues();
  // Directions the data do not fix: singular values below what the
  // differences resolve. A parameter with a share in one of them is free.
  constexpr double kNullSpace = 1e-6;
  for (Eigen::Index i = 0; i < singular.size(); ++i) {
    // JacobiSVD sorts singular values in decreasing order, so singular[0] is the largest.
    if (singular[i] > kNullSpace * singular[0]) continue;
    for (std::size_t j = 0; j < count; ++j) {
      // Column i of V is a unit direction in parameter space; a component above 1e-2 means block j
      // takes part in it.
      if (std::abs(svd.matrixV()(static_cast<Eigen::Index>(j), i)) > 1e-2) free[j] = true;
    }
  }
  return free;
}

Uncertainty Errors(ceres::Problem& problem, const std::vector<double*>& blocks, const std::vector<bool>& undetermined,
                   std::span<const double> limits, std::size_t points, double rss) {
  const std::size_t count = blocks.size();
  // The covariance of the others, with the free ones held where they are.
  std::vector<const double*> determined;
  for (std::size_t j = 0; j < count; ++j) {
    if (undetermined[j]) {
      // Constant blocks drop out of the covariance, so `determined` keeps the order of `blocks`
      // without the free ones.
      problem.SetParameterBlockConstant(blocks[j]);
    } else {
      determined.push_back(blocks[j]);
    }
  }
  ceres::Covariance::Options covarianceOptions;
  covarianceOptions.algorithm_type = ceres::DENSE_SVD;
  // With a rank of -1, DENSE_SVD drops singular values below 1e-30 of the largest instead of
  // failing on them.
  covarianceOptions.null_space_rank = -1;
  covarianceOptions.min_reciprocal_condition_number = 1e-30;
  ceres::Covariance covariance(covarianceOptions);
  const std::size_t d = determined.size();
  std::vector<double> c(d * d);
  if (!covariance.Compute(determined, &problem) || !covariance.GetCovarianceMatrix(determined, c.data())) {
    throw FitError("The fit is singular: the covariance of the fitted values cannot be computed");
  }

  // Residual variance: the free parameters take no degree of freedom.
  const double variance = rss / static_cast<double>(points - d);

  Uncertainty result;
  result.error.assign(count, std::nullopt);
  result.correlation.assign(count, std::vector<double>(count, std::numeric_limits<double>::quiet_NaN()));
  // Maps each block to its row in c, and each free block to -1. For example, undetermined {false,
  // true, false} gives slots {0, -1, 1}.
  std::vector<int> slot(count, -1);
  for (std::size_t j = 0, s = 0; j < count; ++j) {
    if (!undetermined[j]) slot[j] = static_cast<int>(s++);
  }
  // c is the d by d covariance, row by row.
  auto cov = [&](std::size_t i, std::size_t j) { return c[slot[i] * d + slot[j]]; };
  std::vector<bool> reported(count, false);
  for (std::size_t j = 0; j < count; ++j) {
    if (slot[j] < 0 || !(cov(j, j) > 0) || !std::isfinite(cov(j, j))) continue;
    const double error = std::sqrt(variance * cov(j, j));
    // An error too large to mean anything: the data do not fix the value.
    if (!(error <= limits[j])) continue;
    result.error[j] = error;
    reported[j] = true;
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (!reported[i] || !reported[j]) continue;
      // Rounding can push the ratio just past ±1.
      result.correlation[i][j] = i == j ? 1.0 : std::clamp(cov(i, j) / std::sqrt(cov(i, i) * cov(j, j)), -1.0, 1.0);
    }
  }
  return result;
}

double LargestMeaningfulError(const ParameterRule& rule, double value, double span) {
  switch (rule.quantity) {
    case Quantity::Frequency: return span;
    case Quantity::Lifetime:
    // Such values are fitted as natural logarithms, so ln 10 (about 2.303) is a factor of 10
    // either way.
    case Quantity::Rate: return std::log(10.0);
    case Quantity::Fraction: return rule.upper - rule.lower;
    // For example, a value of 0.03 with a typical size of 0.1 gives a limit of 1.
    case Quantity::Amount: return 10 * std::max(std::abs(value), rule.typical);
  }
  return 0;
}

}  // namespace fitting::detail
