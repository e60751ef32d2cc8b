// The table's storage: copies are whole, a move hands the storage over, and
// assigning an array to itself keeps its values.
#include "engine/zeroed_array.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

using Table = engine::ZeroedArray<25002>;

TEST(ZeroedArray, CopiesMovesAndAssignsToItself) {
  static_assert(std::is_nothrow_move_constructible_v<Table> && std::is_nothrow_move_assignable_v<Table>);
  Table a;
  EXPECT_EQ(a[25001], 0.0);
  a[0] = 1.5;
  a[25001] = -2;

  Table& same = a;
  a = same;
  EXPECT_EQ(a[0], 1.5);
  EXPECT_EQ(a[25001], -2);

  const Table copy(a);
  EXPECT_NE(copy.data(), a.data());
  EXPECT_EQ(copy[25001], -2);

  const double* storage = a.data();
  Table moved(std::move(a));
  EXPECT_EQ(moved.data(), storage);
  EXPECT_EQ(moved[0], 1.5);

  Table other;
  other = std::move(moved);
  EXPECT_EQ(other.data(), storage);
  // An array moved from takes new values by assignment.
  a = copy;
  EXPECT_EQ(a[25001], -2);
}

}  // namespace
