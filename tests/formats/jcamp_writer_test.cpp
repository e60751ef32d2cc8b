// JCAMP-DX output: the exact text of a small spectrum (checked by hand
// against the ASDF rules), round trips within the stated precision, the
// (XY..XY) form for uneven abscissas, and linked blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/format_error.h"
#include "formats/jcamp.h"
#include "formats/limits.h"
#include "formats/measured_spectrum.h"

namespace {

using formats::JcampSpectrum;
using formats::ReadSpectrum;
using formats::WriteJcamp;
using namespace std::string_literals;

TEST(WriteJcamp, WritesDifDupWithChecksAsTheRulesSay) {
  JcampSpectrum spectrum;
  spectrum.title = "six points";
  spectrum.x = {0, 0.5, 1, 1.5, 2, 2.5};
  spectrum.y = {0, 1, 2, 3, 3, -2};
  spectrum.userLabels = {{"PROGRAM", "duolex"}, {"VA", "610.0"}};
  spectrum.origin = "duolex";
  // Largest |y| 3: YFACTOR 1e-8 keeps it below 2^31 units (3e8). A step of 0.5
  // gives XFACTOR 1e-4, so X checks 0 and 25000. The differences 1e8 three
  // times are one DIF with DUP 3 (U), then 0 (%) and -5e8 (n + 8 digits); the
  // last line repeats the final ordinate -2e8 (b + 8 digits) at its X.
  EXPECT_EQ(WriteJcamp(spectrum),
            "##TITLE=six points\n"
            "##JCAMP-DX=5.01\n"
            "##DATA TYPE=NMR SPECTRUM\n"
            "##ORIGIN=duolex\n"
            "##OWNER=unknown\n"
            "##DATA CLASS=XYDATA\n"
            "##XUNITS=HZ\n"
            "##YUNITS=ARBITRARY UNITS\n"
            "##FIRSTX=0\n"
            "##LASTX=2.5\n"
            "##DELTAX=0.5\n"
            "##NPOINTS=6\n"
            "##XFACTOR=1e-04\n"
            "##YFACTOR=1e-08\n"
            "##FIRSTY=0\n"
            "##MAXY=3\n"
            "##MINY=-2\n"
            "##$PROGRAM=duolex\n"
            "##$VA=610.0\n"
            "##XYDATA=(X++(Y..Y))\n"
            "0@J00000000U%n00000000\n"
            "25000b00000000\n"
            "##END=\n");
}

// A spectrum as a sweep gives it: absorption and dispersion lines on a
// baseline, a flat stretch, the running sum of the two-spin sweep for x.
JcampSpectrum Sweep(double first, double step, int points, double scale) {
  JcampSpectrum spectrum;
  spectrum.title = "sweep";
  double f = first - step;
  for (int i = 0; i < points; ++i) {
    f = f + step;
    spectrum.x.push_back(f);
    double y = 0;
    for (const double centre : {0.3, 0.45, 0.55, 0.7}) {
      const double d = (f - (first + centre * step * (points - 1))) / (2 * std::abs(step));
      y += (1 + 0.3 * d) / (1 + d * d);
    }
    spectrum.y.push_back(scale * (i > points / 10 && i < points / 8 ? 0.25 : y - 0.02));
  }
  return spectrum;
}

TEST(WriteJcamp, ReadsBackWithinItsPrecision) {
  const JcampSpectrum cases[] = {
      Sweep(-10, 0.01, 2001, 1),         // the two-spin default sweep
      Sweep(600, 0.05, 801, 1e-7),       // the three-spin default sweep
      Sweep(640, -0.05, 801, -3),        // falling
      Sweep(1e6, 1e-3, 25001, 1e200),    // far from zero, fine steps
      Sweep(-5e-9, 1e-12, 300, 1e-250),  // tiny everything
  };
  for (const auto& spectrum : cases) {
    SCOPED_TRACE(spectrum.x.front());
    const std::string text = WriteJcamp(spectrum);
    EXPECT_NE(text.find("##XYDATA=(X++(Y..Y))\n"), std::string::npos);
    std::istringstream lines(text.substr(text.find("##XYDATA")));
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

    const auto read = ReadSpectrum(text, "sweep.jdx");
    ASSERT_EQ(read.x.size(), spectrum.x.size());
    double largest = 0;
    for (const double y : spectrum.y) largest = std::max(largest, std::abs(y));
    const double step = (spectrum.x.back() - spectrum.x.front()) / static_cast<double>(spectrum.x.size() - 1);
    for (std::size_t i = 0; i < read.x.size(); ++i) {
      ASSERT_LE(std::abs(read.y[i] - spectrum.y[i]), 1e-7 * largest) << i;
      ASSERT_LE(std::abs(read.x[i] - spectrum.x[i]), 1e-3 * std::abs(step)) << i;
    }
  }
}

TEST(WriteJcamp, WritesUnevenAbscissasAsExactPairs) {
  JcampSpectrum spectrum;
  spectrum.title = "uneven";
  for (int i = 0; i < 40; ++i) {
    spectrum.x.push_back(1 + 0.1 * i * i);
    spectrum.y.push_back(std::sin(i) * 1e-3);
  }
  JcampSpectrum single;
  single.x = {5};
  single.y = {-0.0};
  for (const auto* s : {&spectrum, &single}) {
    const std::string text = WriteJcamp(*s);
    EXPECT_NE(text.find("##XYPOINTS=(XY..XY)\n"), std::string::npos);
    if (s->x.size() < 2) continue;  // the reader takes spectra of two points or more
    const auto read = ReadSpectrum(text, "uneven.jdx");
    EXPECT_EQ(read.x, s->x);
    EXPECT_EQ(read.y, s->y);
  }
}

TEST(WriteJcamp, KeepsHeaderLinesWholeAndRefusesWhatItCannotWrite) {
  JcampSpectrum spectrum;
  spectrum.title = "two\nlines";
  spectrum.x = {1, 2};
  spectrum.y = {0, 1};
  spectrum.userLabels = {{"TITLE2", "a\r\nb"}};
  const std::string text = WriteJcamp(spectrum);
  EXPECT_NE(text.find("##TITLE=two lines\n"), std::string::npos);
  EXPECT_NE(text.find("##$TITLE2=a  b\n"), std::string::npos);

  JcampSpectrum bad = spectrum;
  bad.userLabels = {{"A=B", "1"}};
  EXPECT_THROW(WriteJcamp(bad), std::invalid_argument);
  bad = spectrum;
  bad.y[1] = INFINITY;
  EXPECT_THROW(WriteJcamp(bad), formats::FormatError);
  bad = spectrum;
  bad.x.clear();
  bad.y.clear();
  EXPECT_THROW(WriteJcamp(bad), formats::FormatError);
  bad = spectrum;
  bad.y.push_back(2);
  EXPECT_THROW(WriteJcamp(bad), std::invalid_argument);
}

TEST(WriteJcamp, WritesAPpmAxisThatReadsBackToHertz) {
  JcampSpectrum spectrum = Sweep(2900, 0.25, 801, 1);  // 7.25 ppm to 7.75 ppm at 400 MHz
  spectrum.spectrometerFrequency = 400;
  spectrum.nucleus = "1H";
  spectrum.xUnits = formats::JcampXUnits::Ppm;
  const std::string text = WriteJcamp(spectrum);
  for (const char* label : {"##.OBSERVE FREQUENCY=400\n", "##.OBSERVE NUCLEUS=^1H\n", "##XUNITS=PPM\n",
                            "##FIRSTX=7.25\n", "##LASTX=7.75\n"}) {
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  const auto read = ReadSpectrum(text, "ppm.jdx");
  ASSERT_EQ(read.x.size(), spectrum.x.size());
  for (std::size_t i = 0; i < read.x.size(); ++i) ASSERT_NEAR(read.x[i], spectrum.x[i], 1e-3 * 0.25) << i;
  EXPECT_EQ(read.spectrometerFrequency, 400);

  spectrum.x = {1000, 3000, 3500};  // uneven: pairs, in ppm
  spectrum.y = {0, 1, 2};
  const std::string pairs = WriteJcamp(spectrum);
  EXPECT_NE(pairs.find("##XUNITS=PPM\n##YUNITS=ARBITRARY UNITS\n##FIRSTX=2.5\n"), std::string::npos);
  const auto points = ReadSpectrum(pairs, "p.jdx").x;
  ASSERT_EQ(points.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(points[i], spectrum.x[i], 1e-12) << i;

  spectrum.spectrometerFrequency = 0;
  try {
    WriteJcamp(spectrum);
    ADD_FAILURE() << "no error";
  } catch (const formats::FormatError& error) {
    EXPECT_STREQ(error.what(), "cannot write X in ppm without the spectrometer frequency (##.OBSERVE FREQUENCY=)");
  }
}

// A writer refuses, before it writes anything, what the reader would refuse:
// at the reader's limit a spectrum goes out and reads back, one point more
// is refused, and so is a text holding a byte that no text file holds.
TEST(WriteJcamp, WritesOnlyWhatItsReaderTakes) {
  const int limit = static_cast<int>(formats::kMaxSpectrumPoints);
  JcampSpectrum spectrum = Sweep(0, 0.01, limit, 1);
  EXPECT_EQ(ReadSpectrum(WriteJcamp(spectrum), "largest.jdx").x.size(), formats::kMaxSpectrumPoints);

  spectrum.x.push_back(spectrum.x.back() + 0.01);
  spectrum.y.push_back(0);
  const std::string tooMany =
      "cannot write 4194305 points: a spectrum file holds at most 4194304, the most its reader takes";
  for (const auto& write : std::vector<std::function<std::string()>>{
           [&] { return WriteJcamp(spectrum); },
           [&] { return formats::WriteJcampBlocks("scan", std::vector<JcampSpectrum>{spectrum}); },
           [&] { return formats::SpectrumCsv(spectrum.x, spectrum.y); },
           [&] {
             const std::vector<std::span<const double>> columns{spectrum.x, spectrum.y};
             return formats::CsvTable(std::vector<std::string>{"frequency", "RT=1"}, columns);
           }}) {
    try {
      write();
      ADD_FAILURE() << "no error";
    } catch (const formats::FormatError& error) {
      EXPECT_EQ(std::string(error.what()), tooMany);
    }
  }

  // Two points with one fault each.
  const auto Small = [](const std::function<void(JcampSpectrum&)>& fault) {
    JcampSpectrum spectrum;
    spectrum.x = {1, 2};
    spectrum.y = {0, 1};
    fault(spectrum);
    return spectrum;
  };
  const struct {
    JcampSpectrum spectrum;
    std::string message;
  } texts[] = {
      {Small([](JcampSpectrum& s) { s.title = "a\0b"s; }),
       "cannot write ##TITLE: \"a\\x00b\" holds the control byte 0x00, which a text file cannot hold"},
      {Small([](JcampSpectrum& s) {
         s.userLabels = {{"VA", "610\x1b[0m"}};
       }),
       "cannot write ##$VA: \"610\\x1B[0m\" holds the control byte 0x1B, which a text file cannot hold"},
      {Small([](JcampSpectrum& s) { s.origin = "cwnmr\x7f"; }),
       "cannot write ##ORIGIN: \"cwnmr\\x7F\" holds the control byte 0x7F, which a text file cannot hold"},
      // The reader takes a positive frequency and cuts a value at "$$".
      {Small([](JcampSpectrum& s) { s.spectrometerFrequency = -400; }),
       "cannot write ##.OBSERVE FREQUENCY: -400; a spectrometer frequency is a positive number of MHz, or 0 when "
       "unknown"},
      {Small([](JcampSpectrum& s) { s.spectrometerFrequency = NAN; }),
       "cannot write ##.OBSERVE FREQUENCY: nan; a spectrometer frequency is a positive number of MHz, or 0 when "
       "unknown"},
      {Small([](JcampSpectrum& s) {
         s.spectrometerFrequency = 400;
         s.nucleus = "1H$$x";
       }),
       "cannot write ##.OBSERVE NUCLEUS: \"1H$$x\" holds \"$$\", which starts a comment in JCAMP-DX"},
      {Small([](JcampSpectrum& s) {
         s.spectrometerFrequency = 400;
         s.nucleus = "1\x01H";
       }),
       "cannot write ##.OBSERVE NUCLEUS: \"^1\\x01H\" holds the control byte 0x01, which a text file cannot hold"},
  };
  for (const auto& c : texts) {
    try {
      WriteJcamp(c.spectrum);
      ADD_FAILURE() << c.message;
    } catch (const formats::FormatError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // A tab is text; line breaks become blanks.
  EXPECT_NE(WriteJcamp(Small([](JcampSpectrum& s) { s.title = "a\tb\nc"; })).find("##TITLE=a\tb c\n"),
            std::string::npos);
}

TEST(WriteJcampBlocks, LinksTheSpectraAndTheReaderTakesTheFirst) {
  JcampSpectrum first = Sweep(-10, 0.01, 201, 1);
  JcampSpectrum second = Sweep(600, 0.05, 101, 2);
  const std::vector<JcampSpectrum> blocks{first, second};
  const std::string text = formats::WriteJcampBlocks("scan", blocks);
  EXPECT_TRUE(text.starts_with("##TITLE=scan\n##JCAMP-DX=5.01\n##DATA TYPE=LINK\n##BLOCKS=2\n##TITLE=sweep\n"));
  EXPECT_NE(text.find("##BLOCK_ID=2\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("##END=\n##END=\n"));
  const auto read = ReadSpectrum(text, "scan.jdx");
  EXPECT_EQ(read.x.size(), 201u);
  EXPECT_EQ(read.note, "file holds 2 spectra; the first is used");
}

}  // namespace
