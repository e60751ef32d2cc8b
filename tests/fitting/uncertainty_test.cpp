// The errors and correlations at a solution, on linear problems whose
// covariance has a closed form: residuals r = sum_k theta_k column_k - y.
#include "fitting/uncertainty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

class LinearResiduals : public ceres::CostFunction {
 public:
  explicit LinearResiduals(std::vector<std::vector<double>> columns) : columns_(std::move(columns)) {
    for (std::size_t k = 0; k < columns_.size(); ++k) mutable_parameter_block_sizes()->push_back(1);
    set_num_residuals(static_cast<int>(columns_[0].size()));
  }
  bool Evaluate(double const* const* theta, double* residuals, double** jacobians) const override {
    for (std::size_t i = 0; i < columns_[0].size(); ++i) {
      residuals[i] = -0.5;
      for (std::size_t k = 0; k < columns_.size(); ++k) residuals[i] += theta[k][0] * columns_[k][i];
    }
    for (std::size_t k = 0; jacobians != nullptr && k < columns_.size(); ++k) {
      if (jacobians[k] != nullptr) std::copy(columns_[k].begin(), columns_[k].end(), jacobians[k]);
    }
    return true;
  }

 private:
  std::vector<std::vector<double>> columns_;
};

struct Linear {
  explicit Linear(std::vector<std::vector<double>> columns) : theta(columns.size(), 0.3) {
    ceres::Problem::Options options;
    problem = std::make_unique<ceres::Problem>(options);
    for (double& t : theta) blocks.push_back(&t);
    problem->AddResidualBlock(new LinearResiduals(std::move(columns)), nullptr, blocks);
  }
  std::vector<double> theta;
  std::vector<double*> blocks;
  std::unique_ptr<ceres::Problem> problem;
};

constexpr int kPoints = 50;
constexpr double kRss = 0.37;
const double kNoLimit = std::numeric_limits<double>::infinity();

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

// A constant and a slope, f = 1 and g = x: C = (J^T J)^-1 in closed form,
// errors sqrt(s^2 C_kk) with s^2 = RSS / (n - 2).
TEST(FitUncertainty, LinearProblemAgainstItsClosedForm) {
  std::vector<double> f(kPoints, 1.0), g;
  for (int i = 0; i < kPoints; ++i) g.push_back(0.1 * i);
  Linear linear({f, g});
  const auto undetermined = fitting::detail::Undetermined(*linear.problem, linear.blocks);
  EXPECT_EQ(undetermined, (std::vector<bool>{false, false}));
  const std::vector<double> limits{kNoLimit, kNoLimit};
  const auto u = fitting::detail::Errors(*linear.problem, linear.blocks, undetermined, limits, kPoints, kRss);

  const double ff = Dot(f, f), gg = Dot(g, g), fg = Dot(f, g), det = ff * gg - fg * fg;
  const double s2 = kRss / (kPoints - 2);
  ASSERT_TRUE(u.error[0] && u.error[1]);
  EXPECT_NEAR(*u.error[0] / std::sqrt(s2 * gg / det), 1, 1e-10);
  EXPECT_NEAR(*u.error[1] / std::sqrt(s2 * ff / det), 1, 1e-10);
  EXPECT_NEAR(u.correlation[0][1], -fg / std::sqrt(ff * gg), 1e-10);
  EXPECT_EQ(u.correlation[0][1], u.correlation[1][0]);
  EXPECT_EQ(u.correlation[0][0], 1);

  // An error above the largest that means anything: not determined, and
  // nothing correlates with it; the other keeps its error.
  Linear again({f, g});
  const std::vector<double> tight{0.5 * *u.error[0], kNoLimit};
  const auto v = fitting::detail::Errors(*again.problem, again.blocks, undetermined, tight, kPoints, kRss);
  EXPECT_FALSE(v.error[0]);
  EXPECT_EQ(v.error[1], u.error[1]);
  EXPECT_TRUE(std::isnan(v.correlation[0][1]) && std::isnan(v.correlation[1][0]) && std::isnan(v.correlation[0][0]));
  EXPECT_EQ(v.correlation[1][1], 1);
}

// A column that is twice another leaves their sum undetermined, a zero
// column its value: those are held where they are, and the remaining value
// has the error of a one-parameter fit, with one degree of freedom taken.
TEST(FitUncertainty, ValuesTheDataDoNotDetermine) {
  std::vector<double> f, twice, g, zero(kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    f.push_back(std::exp(-0.01 * i * i));
    twice.push_back(2 * f.back());
    g.push_back(std::sin(0.3 * i));
  }
  Linear linear({f, twice, g, zero});
  const auto undetermined = fitting::detail::Undetermined(*linear.problem, linear.blocks);
  EXPECT_EQ(undetermined, (std::vector<bool>{true, true, false, true}));
  const std::vector<double> limits(4, kNoLimit);
  const auto u = fitting::detail::Errors(*linear.problem, linear.blocks, undetermined, limits, kPoints, kRss);
  EXPECT_FALSE(u.error[0] || u.error[1] || u.error[3]);
  ASSERT_TRUE(u.error[2]);
  EXPECT_NEAR(*u.error[2] / std::sqrt(kRss / (kPoints - 1) / Dot(g, g)), 1, 1e-10);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      if (i == 2 && j == 2) {
        EXPECT_EQ(u.correlation[i][j], 1);
      } else {
        EXPECT_TRUE(std::isnan(u.correlation[i][j])) << i << " " << j;
      }
    }
  }
}

}  // namespace
