// Numbers in the windows keep the decimal point whatever the user's locale.
#include <QtTest>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "app/plot_viewer.h"
#include "tests/comma_locale.h"

namespace {

// The plot window's read-out under a locale with a decimal comma.
TEST(WindowLocale, ReadOutKeepsThePoint) {
  const testing_support::CommaLocale comma;
  EXPECT_EQ(app::ReadOutText(614.0, 0.43214, 0.01), "f = 614.00 Hz, I = 0.4321");
  EXPECT_EQ(app::ReadOutText(612.0034, -1593.2, 0.001), "f = 612.003 Hz, I = -1593");
  EXPECT_EQ(app::ReadOutText(612.0034, 2.5e-7, 0), "f = 612.00 Hz, I = 2.500e-07");
}

// The suite's application object is the programs' own, which sets the C
// library's numbers back to the point after Qt has set the locale from the
// environment. (This tells only when the suite runs under a comma locale,
// as scripts/test.sh runs it a second time.)
TEST(WindowLocale, TheProgramsStartWithThePoint) {
  EXPECT_STREQ(std::localeconv()->decimal_point, ".") << "LC_NUMERIC is " << std::setlocale(LC_NUMERIC, nullptr);
}

}  // namespace
