#include <QStandardPaths>
#include <gtest/gtest.h>

#include "app/start.h"
#include "models/polylex/solver.h"

int main(int argc, char** argv) {
  // Offscreen unless told otherwise, also when ctest lists the tests.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  // Settings the windows keep (the last folder of the file dialogs) go to a
  // test folder, never into the user's own.
  QStandardPaths::setTestModeEnabled(true);
  // The programs' own start: the application object with the decimal point
  // kept and Ceres Solver's log quiet, and BLAS on the calling thread.
  app::ProgramApplication application(argc, argv);
  polylex::UseSingleThreadedBlas();
  return RUN_ALL_TESTS();
}
