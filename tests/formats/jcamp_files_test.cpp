// The JCAMP-DX reader on cuts of public measured spectra from several writers
// (jcamp_data/README.md): each must come out on the ppm scale that the
// field's reference JavaScript reader (jcampconverter 12.5.3) gives for the
// same file, as x = δ·SF in Hz with SF the observe frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formats/format_error.h"
#include "formats/jcamp.h"
#include "formats/measured_spectrum.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(JCAMP_DATA_DIR) + "/" + name; }

TEST(JcampFiles, PutsEveryWritersAxisOnTheReferenceReadersPpmScale) {
  // The expected values are jcampconverter's x[0], x[n-1] (ppm) and observe
  // frequency for each cut; Hz is ppm times that frequency.
  const struct {
    const char* file;
    const char* writer;
    std::size_t points;
    double frequency;  // MHz
    const char* nucleus;
    double firstPpm, lastPpm;
    double firstHz, lastHz;
  } cases[] = {
      {"aspirin-1h.dx", "Bruker NTUPLES, HZ, .SHIFT REFERENCE and $OFFSET", 103, 300.132250975, "1H", 15.47866,
       15.42898852266288, 4645.645067876693, 4630.73705557425},
      {"naphtoic-acid-1h.dx", "Bruker NTUPLES at 500 MHz", 57, 500.13750195, "1H", 32.47797, 32.463035432457474,
       16243.450784207042, 16235.98144690362},
      {"ethylbenzene-1h.jdx", "Bruker NTUPLES at 400 MHz", 74, 400.022470287248, "1H", 14.16734, 14.131731655005868,
       5667.254344199339, 5653.010206071946},
      {"rutin-1h.jdx", "MestReNova XYDATA, XUNITS=HZ, in a LINK block", 257, 399.78219837825, "1H", 19.021482378811665,
       18.923616713283867, 7604.450041814472, 7565.325090904017},
      {"carbon-13c.jdx", "XYDATA with XUNITS=PPM", 51, 100, "13C", 240, 239.26753341909347, 24000, 23926.753341909345},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " (" + c.writer + ")");
    const auto read = formats::ReadSpectrumFile(Fixture(c.file));
    ASSERT_EQ(read.x.size(), c.points);
    EXPECT_EQ(read.spectrometerFrequency, c.frequency);
    EXPECT_EQ(read.nucleus, c.nucleus);
    EXPECT_NEAR(read.x.front(), c.firstHz, 1e-6);
    EXPECT_NEAR(read.x.back(), c.lastHz, 1e-6);
    EXPECT_NEAR(read.x.front() / read.spectrometerFrequency, c.firstPpm, 1e-9);
    EXPECT_NEAR(read.x.back() / read.spectrometerFrequency, c.lastPpm, 1e-9);
    EXPECT_GT(read.x.front(), read.x.back()) << "every one of these writers puts high shifts first";
  }
}

TEST(JcampFiles, RefusesFidsAnd2dSpectraSayingWhatTheyAre) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"aspirin-1h.fid.dx",
       ", line 3: the file holds an FID (##DATA TYPE= NMR FID), a signal in time, not a spectrum; only 1D spectra "
       "can be read"},
      {"ibuprofen-1h.fid.jdx",
       ", line 3: the file holds an FID (##DATA TYPE= NMR FID), a signal in time, not a spectrum; only 1D "
       "spectra can be read"},
      {"rutin-cosy.jdx",
       ", line 11: the file holds a 2D spectrum (##DATA TYPE= nD NMR SPECTRUM, 2 dimensions); only 1D spectra can "
       "be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      formats::ReadSpectrumFile(Fixture(c.file));
      ADD_FAILURE() << "no error";
    } catch (const formats::FormatError& error) {
      EXPECT_EQ(std::string(error.what()), Fixture(c.file) + c.message);
    }
  }
}

TEST(JcampFiles, KeepsThePpmScaleThroughOurWriter) {
  // What `cwnmr convert` does: read, write as JCAMP-DX, read again.
  const auto read = formats::ReadSpectrumFile(Fixture("aspirin-1h.dx"));
  formats::JcampSpectrum out;
  out.title = "aspirin";
  out.x = read.x;
  out.y = read.y;
  out.spectrometerFrequency = read.spectrometerFrequency;
  out.nucleus = read.nucleus;
  const auto again = formats::ReadSpectrum(formats::WriteJcamp(out), "again.jdx");
  EXPECT_EQ(again.spectrometerFrequency, read.spectrometerFrequency);
  EXPECT_EQ(again.nucleus, "1H");
  const double step = std::abs(read.x[1] - read.x[0]);
  for (std::size_t i = 0; i < read.x.size(); ++i) ASSERT_NEAR(again.x[i], read.x[i], 1e-3 * step);
}

}  // namespace
