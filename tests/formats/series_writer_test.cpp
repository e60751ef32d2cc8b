// A temperature series written: what the reader reads back, and a refusal,
// before anything is written, of what it would refuse or read otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formats/format_error.h"
#include "formats/series_file.h"

namespace {

using formats::SeriesEntry;

// FormatSeriesFile writes the entries, and ParseSeriesFile reads the text back as if it came from
// "runs/series.txt"; each file name and temperature must survive the round trip.
TEST(SeriesWriter, WritesWhatTheReaderReadsBack) {
  const std::vector<SeriesEntry> entries{
      {"m270.csv", "", 270, 0}, {"spectra/m 290 K.csv", "", 290.1, 0}, {"/data/m310.jdx", "", 1.0 / 3e-3, 0}};
  const std::string text = formats::FormatSeriesFile(entries);
  const auto read = formats::ParseSeriesFile(text, "runs/series.txt");
  ASSERT_EQ(read.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(read[i].file, entries[i].file);
    EXPECT_EQ(read[i].kelvin, entries[i].kelvin);  // bit for bit
  }
  // A relative name is read against the folder of the series file: "spectra/m 290 K.csv" in
  // "runs/series.txt" becomes "runs/spectra/m 290 K.csv".
  EXPECT_EQ(read[1].path, "runs/spectra/m 290 K.csv");
}

// Each case holds one fault and the exact message FormatSeriesFile must throw for it; in the
// messages a control byte is shown escaped, as \x0A.
TEST(SeriesWriter, RefusesWhatTheReaderWouldNotReadBack) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::vector<SeriesEntry> entries;
    const char* message;
  } cases[] = {
      {{{"a.csv", "", 300, 0}}, "cannot write the series: it lists 1 spectra, and a series needs at least two"},
      {{{"a.csv", "", 300, 0}, {"", "", 310, 0}}, "cannot write the series: a spectrum without a file name"},
      {{{"a.csv", "", 300, 0}, {"#b.csv", "", 310, 0}},
       "cannot write the series: the file name \"#b.csv\" begins with '#', which marks a comment"},
      {{{"a.csv", "", 300, 0}, {"b.csv ", "", 310, 0}},
       "cannot write the series: the file name \"b.csv \" begins or ends with a blank, which a line cannot keep"},
      {{{"a.csv", "", 300, 0}, {"b\n.csv", "", 310, 0}},
       "cannot write the series: the file name \"b\\x0A.csv\" holds the control byte 0x0A, which a text file cannot "
       "hold"},
      {{{"a.csv", "", 300, 0}, {"b.csv", "", -4, 0}},
       "cannot write the series: the temperature of \"b.csv\" must be a positive number of kelvin; it is -4"},
      {{{"a.csv", "", 300, 0}, {"b.csv", "", inf, 0}},
       "cannot write the series: the temperature of \"b.csv\" must be a positive number of kelvin; it is inf"},
      {{{"a.csv", "", 300, 0}, {"a.csv", "", 310, 0}}, "cannot write the series: \"a.csv\" is listed twice"},
  };
  for (const auto& c : cases) {
    try {
      formats::FormatSeriesFile(c.entries);
      // Reaching this line means the faulty entries were formatted; the expected message names the
      // case.
      ADD_FAILURE() << "written: " << c.message;
    } catch (const formats::FormatError& error) {
      // Only a formats::FormatError is caught, so any other exception fails the test.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
