// The list of a temperature series: files against the list's folder, names
// with blanks, comments; every bad line named with its number.
#include "formats/series_file.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/format_error.h"

namespace {

TEST(SeriesFile, NamesRelativeToItsFolderWithBlanksAndComments) {
  // Only three lines here are entries: the comment line, the blank line and the indented
  // commented-out entry are skipped, while a CRLF ending, blanks inside a name and a tab before a
  // fractional temperature still parse.
  const std::string text =
      "# amide rotation, 400 MHz\n"
      "\n"
      "m270.csv 270\r\n"
      "  spectra/m 290 K.csv\t290.5  \n"
      "   # a spectrum left out: m300.csv 300\n"
      "/data/m310.jdx 3.1e2\n";
  // The second argument is the list's own path: relative file names are joined to its folder,
  // "runs/", and absolute ones are kept as they stand.
  const auto entries = formats::ParseSeriesFile(text, "runs/series.txt");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].file, "m270.csv");
  EXPECT_EQ(entries[0].path, "runs/m270.csv");
  EXPECT_EQ(entries[0].kelvin, 270);
  EXPECT_EQ(entries[0].line, 3);
  // The name keeps its inner blanks, while the tab and trailing spaces around the temperature are
  // dropped.
  EXPECT_EQ(entries[1].file, "spectra/m 290 K.csv");
  EXPECT_EQ(entries[1].path, "runs/spectra/m 290 K.csv");
  EXPECT_EQ(entries[1].kelvin, 290.5);
  EXPECT_EQ(entries[2].path, "/data/m310.jdx");
  // The exponent form "3.1e2" reads as 310 kelvin.
  EXPECT_EQ(entries[2].kelvin, 310);
  // A list in the working folder names its files as they stand.
  EXPECT_EQ(formats::ParseSeriesFile(text, "series.txt")[0].path, "m270.csv");
}

TEST(SeriesFile, EveryBadLineIsNamed) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a.csv 270\nb.csv\n", "s.txt, line 2: expected a file and its temperature in kelvin (\"m270.csv 270\"), found only \"b.csv\""},
      {"a.csv 270\nb.csv 300K\n", "s.txt, line 2: the temperature \"300K\" of \"b.csv\" is not a number (kelvin, no unit)"},
      {"a.csv 270\nb.csv -5\n", "s.txt, line 2: the temperature of \"b.csv\" must be above 0 K; it is -5"},
      {"a.csv 270\nb.csv 0\n", "s.txt, line 2: the temperature of \"b.csv\" must be above 0 K; it is 0"},
      {"a.csv 270\n\na.csv 300\n", "s.txt, line 3: \"a.csv\" is listed twice (line 1 and this one)"},
      {"# nothing but\na.csv 270\n", "s.txt: a series needs at least two spectra, each on a line \"FILE TEMPERATURE_K\"; it lists 1"},
      {"", "s.txt: a series needs at least two spectra"},
      {"a.csv 1e999\nb.csv 2\n", "s.txt, line 1: the temperature \"1e999\" of \"a.csv\" is not a number"},
  };
  // Each case must throw a FormatError; reaching ADD_FAILURE means the parser accepted bad text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      formats::ParseSeriesFile(c.text, "s.txt");
      ADD_FAILURE() << "accepted";
    } catch (const formats::FormatError& error) {
      // Only the start of the message is compared, so anything the parser writes after the
      // expected words still passes.
      EXPECT_EQ(std::string(error.what()).substr(0, std::string(c.message).size()), c.message) << error.what();
    }
  }
}

}  // namespace
