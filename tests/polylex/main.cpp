// The N-spin tests start as the programs do: BLAS on the calling thread, the
// sweeps spreading their points over the cores themselves.
#include <gtest/gtest.h>

#include "models/polylex/solver.h"

int main(int argc, char** argv) {
  polylex::UseSingleThreadedBlas();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
