// The JCAMP-DX reader on small hand-checked files: one spectrum in each ASDF
// form, (XY..XY) pairs, ppm, an NTUPLES table, linked blocks, and each kind of
// broken file with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/format_error.h"
#include "formats/measured_spectrum.h"

namespace {

using formats::FormatError;
using formats::ReadSpectrum;

// Ten points at X = 100, 110, ..., 190 Hz (XFACTOR 0.1: check values 1000,
// 1100, ...) with the ordinates 10 10 10 12 17 40 18 12 -3 -3 (YFACTOR 0.5).
std::string WithData(const std::string& data, const std::string& header = "") {
  return "##TITLE=fixture\n"
         "##JCAMP-DX=4.24\n"
         "##DATA TYPE=NMR SPECTRUM\n"
         "##XUNITS=HZ\n"
         "##YUNITS=ARBITRARY UNITS\n"
         "##XFACTOR=0.1\n"
         "##YFACTOR=0.5\n"
         "##FIRSTX=100\n"
         "##LASTX=190\n"
         "##DELTAX=10\n"
         "##NPOINTS=10\n"
         "##FIRSTY=5\n" +
         header + "##XYDATA=(X++(Y..Y))\n" + data + "##END=\n";
}
const std::vector<double> kX{100, 110, 120, 130, 140, 150, 160, 170, 180, 190};
const std::vector<double> kY{5, 5, 5, 6, 8.5, 20, 9, 6, -1.5, -1.5};

// Each form encodes the same ten ordinates. Every data line starts with an X check value; in the
// AFFN case 1500 times 0.1 is 150, the sixth point, because the first line held five ordinates.
TEST(ReadJcamp, ReadsEveryAsdfForm) {
  const struct {
    const char* form;
    const char* data;
  } cases[] = {
      {"AFFN", "1000 10 10 10 12 17\n1500 40 18 12 -3 -3\n"},
      {"AFFN with commas, exponents and points", "1000 1.0e1,10, 1E1 12.0 17\n1500 4.0E+01 18 12 -3 -3.\n"},
      {"PAC", "1000+10+10+10+12+17\n1500+40+18+12-3-3\n"},
      {"SQZ", "1000A0A0A0A2A7\n1500D0A8A2cc\n"},
      {"SQZ with DUP", "1000A0UA2A7\n1500D0A8A2cT\n"},
      // Each line after a difference starts with the Y check: the last
      // ordinate again, at its own X; the last line holds only that check.
      {"DIF", "1000A0%%KN\n1400A7K3k2o\n1700A2j5%\n1900c\n"},
      {"DIFDUP, a DUP of a difference ending a line", "1000A0%T\n1200A0KNK3k2o\n1700A2j5%\n1900c\n"},
      {"DIF without the final check line", "1000A0%%KN\n1400A7K3k2o\n1700A2j5%\n"},
      {"comments and blank lines", "$$ data follow\n1000A0%%KN $$ first line\n\n1400A7K3k2o\n1700A2j5%\n1900c\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    // Every form must yield exactly the same doubles, not just close ones, and no note.
    const auto read = ReadSpectrum(WithData(c.data), "f.jdx");
    EXPECT_EQ(read.x, kX);
    EXPECT_EQ(read.y, kY);
    EXPECT_EQ(read.note, "");
  }
}

// The labels are written with blanks, dashes, underscores, mixed case, blanks after '=' and CR LF
// ends. The file also lacks ##DELTAX=, ##FIRSTY=, ##YUNITS= and ##DATA TYPE=, so these are not
// required to read a spectrum.
TEST(ReadJcamp, ComparesLabelsWithoutBlanksDashesSlashesUnderscoresOrCase) {
  const std::string file =
      "##TITLE= spelled freely\r\n##JCAMP-DX= 5.01\r\n##x_units= hz\r\n##X FACTOR= 0.1\r\n##y-factor= 0.5\r\n"
      "##First X= 100\r\n##LAST_X= 190\r\n##N POINTS= 10\r\n##XY DATA= (X++(Y..Y))\r\n"
      "1000A0A0A0A2A7\r\n1500D0A8A2cc\r\n##END=\r\n";
  const auto read = ReadSpectrum(file, "f.jdx");
  EXPECT_EQ(read.x, kX);
  EXPECT_EQ(read.y, kY);
}

// Pairs may be split by commas, semicolons or blanks, one or more to a line, and are kept in file
// order (falling X here). YFACTOR 2 scales Y 1..4 to 2..8; X is unscaled because no XFACTOR is
// given.
TEST(ReadJcamp, ReadsXyPointsInAnyLayoutAndOrder) {
  const std::string file =
      "##TITLE=pairs\n##JCAMP-DX=4.24\n##XUNITS=HZ\n##YFACTOR=2\n##NPOINTS=4\n##XYPOINTS=(XY..XY)\n"
      "5.0, 1.0; 4.0, 2.0\n3.5 3.0\n1.0,4.0\n##END=\n";
  const auto read = ReadSpectrum(file, "p.jdx");
  EXPECT_EQ(read.x, (std::vector<double>{5, 4, 3.5, 1}));
  EXPECT_EQ(read.y, (std::vector<double>{2, 4, 6, 8}));
}

TEST(ReadJcamp, ConvertsPpmToHertzWithTheObserveFrequency) {
  // 10 ppm down to 0 ppm in five points at 400 MHz: 4000 Hz down to 0 Hz.
  const std::string file =
      "##TITLE=ppm\n##JCAMP-DX=5.01\n##DATA TYPE=NMR SPECTRUM\n##.OBSERVE FREQUENCY= 400\n"
      "##XUNITS=PPM\n##XFACTOR=0.001\n##YFACTOR=1\n##FIRSTX=10\n##LASTX=0\n##NPOINTS=5\n"
      "##XYDATA=(X++(Y..Y))\n10000 1 2 3\n2500 4 5\n##END=\n";
  // 10000 times XFACTOR 0.001 is 10 ppm, and times 400 MHz that is 4000 Hz. The second line's
  // check value 2500 is 2.5 ppm, the fourth point, which fits a step of 1000 Hz.
  const auto read = ReadSpectrum(file, "ppm.jdx");
  EXPECT_EQ(read.x, (std::vector<double>{4000, 3000, 2000, 1000, 0}));
  EXPECT_EQ(read.y, (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(read.note, "X converted from ppm at 400 MHz");
}

// Each ##FIRST=, ##LAST= and ##FACTOR= list gives one value per variable, in ##VAR_NAME= order.
// The real page is picked by its (R..R) table whatever the page order. X is 3000 times 0.01, which
// is 30; R is 1 1 2 4 times 2.
TEST(ReadJcamp, TakesTheRealPageOfAnNtuplesTable) {
  // X 30, 20, 10, 0 Hz (factor 0.01); the real page holds 1 1 2 4 (factor 2),
  // the imaginary page, first here, -1 four times.
  const std::string file =
      "##TITLE=ntuples\n##JCAMP-DX=5.01\n##DATA TYPE=NMR SPECTRUM\n##DATA CLASS=NTUPLES\n"
      "##.OBSERVE FREQUENCY=100\n##NTUPLES=NMR SPECTRUM\n"
      "##VAR_NAME=FREQUENCY, SPECTRUM/REAL, SPECTRUM/IMAG, PAGE NUMBER\n"
      "##SYMBOL=X, R, I, N\n##VAR_TYPE=INDEPENDENT, DEPENDENT, DEPENDENT, PAGE\n"
      "##VAR_FORM=AFFN, ASDF, ASDF, AFFN\n##VAR_DIM=4, 4, 4, 2\n"
      "##UNITS=HZ, ARBITRARY UNITS, ARBITRARY UNITS,\n##FIRST=30, 2, -1,\n##LAST=0, 8, -1,\n"
      "##FACTOR=0.01, 2, 1,\n"
      "##PAGE=N=2\n##NPOINTS=4\n##DATA TABLE=(X++(I..I)), XYDATA\n3000a%U\n0a\n"
      "##PAGE=N=1\n##NPOINTS=4\n##DATA TABLE=(X++(R..R)), XYDATA\n3000A%JK\n0D\n"
      "##END NTUPLES=NMR SPECTRUM\n##END=\n";
  const auto read = ReadSpectrum(file, "n.jdx");
  EXPECT_EQ(read.x, (std::vector<double>{30, 20, 10, 0}));
  EXPECT_EQ(read.y, (std::vector<double>{2, 2, 4, 8}));

  // A page may give its own ##FIRST=, ##LAST= and ##FACTOR=, which stand for
  // the table's: X 60 to 0 (factor 0.02), R with factor 1.
  std::string own = file;
  // 11 is the length of "##PAGE=N=1\n", so the page's own labels land right after its page line.
  // With X factor 0.02, 3000 becomes 60 and the step becomes 20; R factor 1 leaves 1 1 2 4.
  own.replace(own.find("##PAGE=N=1\n"), 11, "##PAGE=N=1\n##FIRST=60, 1, -1,\n##LAST=0, 4, -1,\n##FACTOR=0.02, 1, 1,\n");
  const auto paged = ReadSpectrum(own, "n.jdx");
  EXPECT_EQ(paged.x, (std::vector<double>{60, 40, 20, 0}));
  EXPECT_EQ(paged.y, (std::vector<double>{1, 1, 2, 4}));
}

// Five points 40, 30, 20, 10, 0 Hz on the file's own scale, at 100 MHz.
std::string Referenced(const std::string& labels, const std::string& units = "HZ", const std::string& first = "40",
                       const std::string& last = "0") {
  return "##TITLE=referenced\n##JCAMP-DX=5.01\n##DATA TYPE=NMR SPECTRUM\n" + labels + "##XUNITS=" + units +
         "\n##FIRSTX=" + first + "\n##LASTX=" + last + "\n##NPOINTS=5\n##XYDATA=(X++(Y..Y))\n" + first +
         " 1 2 3 4 5\n##END=\n";
}

// A reference (point p counted from 1, shift s in ppm) moves the whole axis so that point p lands
// at s times the frequency. For example, point 1 at 7.26 ppm and 100 MHz is 726 Hz, a move of
// +686, so 40 becomes 726. Point 2.5 lies at 25 Hz and is moved to 10 Hz, a move of -15. Of two
// $OFFSET labels the first, 1 ppm (100 Hz), is used.
TEST(ReadJcamp, PutsTheShiftReferenceAtItsShiftTimesTheObserveFrequency) {
  const struct {
    const char* form;
    std::string file;
    std::vector<double> x;
    double frequency;
    const char* note;
  } cases[] = {
      {"no reference: the file's Hz as they stand",
       Referenced("##.OBSERVE FREQUENCY=100\n"),
       {40, 30, 20, 10, 0},
       100,
       ""},
      {".SHIFT REFERENCE at the first point",
       Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=INTERNAL, CDCl3, 1, 7.26\n"),
       {726, 716, 706, 696, 686},
       100,
       ""},
      {"in parentheses, at a later point",
       Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=(INTERNAL, TMS, 4, 0)\n"),
       {30, 20, 10, 0, -10},
       100,
       ""},
      {"between two points",
       Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=EXTERNAL, TMS, 2.5, 0.1\n"),
       {25, 15, 5, -5, -15},
       100,
       ""},
      {"$OFFSET: the shift of the first point; a vendor's repeated label counts once",
       Referenced("##.OBSERVE FREQUENCY=100\n##$OFFSET=1\n##$OFFSET=5\n"),
       {100, 90, 80, 70, 60},
       100,
       ""},
      {"both, agreeing",
       Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=INTERNAL, X, 2, 0.9\n##$OFFSET=1\n"),
       {100, 90, 80, 70, 60},
       100,
       ""},
      {"both, disagreeing: the standard label wins",
       Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=INTERNAL, X, 1, 1\n##$OFFSET=2\n"),
       {100, 90, 80, 70, 60},
       100,
       "##$OFFSET= 2 differs from ##.SHIFT REFERENCE= (1 ppm at the first point); the shift reference is used"},
      {"a ppm axis moved by its reference",
       Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=INTERNAL, X, 5, 0\n", "PPM", "0.5", "0.1"),
       {40, 30, 20, 10, 0},
       100,
       "X converted from ppm at 100 MHz"},
      {"the transmitter frequency when the observe frequency is not given",
       Referenced("##$SFO1=100\n##$OFFSET=1\n"),
       {100, 90, 80, 70, 60},
       100,
       ""},
      {"no frequency: the reference cannot be used",
       Referenced("##.SHIFT REFERENCE=INTERNAL, X, 1, 1\n"),
       {40, 30, 20, 10, 0},
       0,
       "##.SHIFT REFERENCE= not used: without ##.OBSERVE FREQUENCY= its ppm cannot be put on the Hz scale"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const auto read = ReadSpectrum(c.file, "r.jdx");
    ASSERT_EQ(read.x.size(), c.x.size());
    // Compared within 1e-12 because the reference arithmetic is floating point.
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(read.x[i], c.x[i], 1e-12) << i;
    EXPECT_EQ(read.spectrometerFrequency, c.frequency);
    EXPECT_EQ(read.note, c.note);
  }
  // XYPOINTS too; the nucleus without its '^'.
  const auto pairs = ReadSpectrum(
      "##TITLE=p\n##.OBSERVE FREQUENCY=400\n##.OBSERVE NUCLEUS= ^19F\n##.SHIFT REFERENCE=INTERNAL, CFCl3, 2, 0\n"
      "##XUNITS=HZ\n##XYPOINTS=(XY..XY)\n100,1\n80,2\n50,3\n##END=\n",
      "p.jdx");
  // Point 2 (80 Hz) is put at 0 ppm, a move of -80, so 100, 80 and 50 become 20, 0 and -30.
  EXPECT_EQ(pairs.x, (std::vector<double>{20, 0, -30}));
  EXPECT_EQ(pairs.nucleus, "19F");

  // Each fault is reported on the line of the label at fault: a reference needs four fields, the
  // shift must be a number, and the point must lie within the spectrum. A zero frequency is
  // refused even on a Hz axis, and a control byte in the nucleus is refused.
  const struct {
    const char* fault;
    std::string file;
    const char* message;
  } faults[] = {
      {"too few fields", Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=TMS, 0\n"),
       "r.jdx, line 5: ##.SHIFT REFERENCE= \"TMS, 0\" is not (type, compound, point, shift in ppm)"},
      {"a shift that is no number", Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=INTERNAL, TMS, 1, x\n"),
       "r.jdx, line 5: ##.SHIFT REFERENCE= shift \"x\" is not a number"},
      {"a point outside", Referenced("##.OBSERVE FREQUENCY=100\n##.SHIFT REFERENCE=INTERNAL, TMS, 6, 0\n"),
       "r.jdx, line 5: ##.SHIFT REFERENCE= refers to point 6, outside the 5 points of the spectrum"},
      {"a frequency of zero on a Hz axis", Referenced("##.OBSERVE FREQUENCY=0\n"),
       "r.jdx, line 4: ##.OBSERVE FREQUENCY= must be positive, not 0"},
      {"a nucleus that no file can hold", Referenced("##.OBSERVE NUCLEUS=^1\x1aH\n"),
       "r.jdx, line 4: ##.OBSERVE NUCLEUS= \"1\\x1AH\" holds the control byte 0x1A, which a text file cannot hold"},
  };
  for (const auto& c : faults) {
    SCOPED_TRACE(c.fault);
    try {
      ReadSpectrum(c.file, "r.jdx");
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(ReadJcamp, RefusesFidsAndSpectraOfMoreDimensionsUnlessA1dSpectrumFollows) {
  const std::string fid =
      "##TITLE=fid\n##DATA TYPE=NMR FID\n##XUNITS=SECONDS\n##FIRSTX=0\n##LASTX=1\n##NPOINTS=2\n"
      "##XYDATA=(X++(Y..Y))\n0 1 2\n##END=\n";
  const std::string flat2d =
      "##TITLE=map\n##NUMDIM=2\n##XUNITS=HZ\n##FIRSTX=0\n##LASTX=1\n##NPOINTS=2\n"
      "##XYDATA=(X++(Y..Y))\n0 1 2\n##END=\n";
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {fid,
       "f.jdx, line 2: the file holds an FID (##DATA TYPE= NMR FID), a signal in time, not a spectrum; only 1D "
       "spectra can be read"},
      {flat2d, "f.jdx, line 2: the file holds a 2D spectrum (##NUMDIM= 2, 2 dimensions); only 1D spectra can be read"},
      {"##TITLE=map\n##VAR_TYPE=INDEPENDENT, INDEPENDENT, DEPENDENT\n" + flat2d.substr(flat2d.find("##XUNITS")),
       "f.jdx, line 2: the file holds a 2D spectrum (2 independent variables in ##VAR_TYPE=, 2 dimensions); only 1D "
       "spectra can be read"},
  };
  for (const auto& c : cases) {
    try {
      ReadSpectrum(c.file, "f.jdx");
      ADD_FAILURE() << c.message;
    } catch (const FormatError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // A file that holds the FID and the spectrum made from it gives the spectrum.
  const std::string both =
      "##TITLE=both\n##DATA TYPE=LINK\n##BLOCKS=2\n" + fid + WithData("1000A0UA2A7\n1500D0A8A2cT\n") + "##END=\n";
  // In a LINK file the FID block is passed over without a note and the spectrum block after it is
  // read.
  const auto read = ReadSpectrum(both, "b.jdx");
  EXPECT_EQ(read.y, kY);
  EXPECT_EQ(read.note, "");
}

TEST(ReadJcamp, TakesTheFirstOfSeveralSpectraWithANote) {
  const std::string block = WithData("1000A0UA2A7\n1500D0A8A2cT\n");
  const std::string file = "##TITLE=two\n##JCAMP-DX=5.01\n##DATA TYPE=LINK\n##BLOCKS=2\n" + block +
                           "##TITLE=peaks\n##JCAMP-DX=5.01\n##PEAK TABLE=(XY..XY)\n1,2\n##END=\n" +
                           WithData("1000 1 1 1 1 1\n1500 1 1 1 1 1\n") + "##END=\n";
  // The peak table in the middle is not counted; the note counts only the two spectra, and the
  // first is used.
  const auto read = ReadSpectrum(file, "b.jdx");
  EXPECT_EQ(read.y, kY);
  EXPECT_EQ(read.note, "file holds 2 spectra; the first is used");
}

TEST(ReadJcamp, RefusesBrokenFilesNamingFileLineAndFault) {
  const std::string dif = "1000A0%T\n1200A0KNK3k2o\n1700A2j5%\n1900c\n";  // data on lines 14 to 17
  const struct {
    const char* fault;
    std::string file;
    const char* message;
  } cases[] = {
      {"truncated", WithData(dif).substr(0, WithData(dif).size() - 13),
       "f.jdx, line 16: the file ends inside the block \"fixture\" of line 1 without its ##END=: the file is "
       "truncated"},
      {"lines missing", WithData("1000A0%T\n1200A0KNK3k2o\n"),
       "f.jdx, line 15: ##NPOINTS= is 10 but the data hold 8 ordinates: the data are truncated"},
      {"a failed Y check", WithData("1000A0%T\n1200A1KNK3k2o\n1700A2j5%\n1900c\n"),
       "f.jdx, line 15: Y check value 11 does not match 10 (end of line 14)"},
      {"a failed final Y check", WithData("1000A0%T\n1200A0KNK3k2o\n1700A2j5%\n1900b\n"),
       "f.jdx, line 17: Y check value -2 does not match -3 (end of line 16)"},
      {"a failed X check", WithData("1000A0%T\n1300A0KNK3k2o\n1700A2j5%\n1900c\n"),
       "f.jdx, line 15: X check value 1300 (X 130) does not match point 3 at X 120"},
      {"too many ordinates", WithData("1000A0%T\n1200A0KNK3k2o\n1700A2j5%%\n"),
       "f.jdx, line 16: more ordinates than ##NPOINTS=10"},
      {"a DUP running past NPOINTS", WithData("1000A0%s9\n"), "f.jdx, line 14: DUP \"s9\" runs past ##NPOINTS=10"},
      {"no data", WithData(""),
       "f.jdx, line 13: ##NPOINTS= is 10 but the data hold 0 ordinates: the data are truncated"},
      {"no table at all", "##TITLE=header only\n##JCAMP-DX=5.01\n##END=\n",
       "f.jdx: no spectrum: no ##XYDATA=, ##XYPOINTS= or ##NTUPLES= table"},
      {"an unreadable number", WithData("1000 10 1.2.3\n"), "f.jdx, line 14: unreadable number \"1.2.\"..."},
      {"an unexpected character", WithData("1000 10 1x0\n"), "f.jdx, line 14: unexpected character \"x\" in the data"},
      {"a missing ordinate", WithData("1000 10 ? 10\n"),
       "f.jdx, line 14: a missing ordinate \"?\": the spectrum has a gap and cannot be used"},
      {"a difference first on a line", WithData("1000%A0\n"),
       "f.jdx, line 14: the first ordinate of a line must be absolute, not the difference \"%\""},
      {"DUP after DUP", WithData("1000A0TT\n"), "f.jdx, line 14: DUP \"T\" right after another DUP"},
      {"an X value alone", WithData("1000\n"), "f.jdx, line 14: an X value without ordinates"},
      {"a DELTAX that does not fit", WithData(dif).replace(WithData(dif).find("DELTAX=10"), 9, "DELTAX=9"),
       "f.jdx, line 10: ##DELTAX= 9 does not fit FIRSTX 100, LASTX 190 and NPOINTS 10"},
      {"a FIRSTY that does not fit", WithData(dif).replace(WithData(dif).find("FIRSTY=5"), 8, "FIRSTY=50"),
       "f.jdx, line 13: the first ordinate is 5 after the Y factor 0.5 but the header's first Y is 50"},
      {"an unreadable header number", WithData(dif).replace(WithData(dif).find("LASTX=190"), 9, "LASTX=19O"),
       "f.jdx, line 9: ##LASTX= \"19O\" is not a number"},
      {"a zero factor", WithData(dif).replace(WithData(dif).find("YFACTOR=0.5"), 11, "YFACTOR=0"),
       "f.jdx, line 7: ##YFACTOR= is 0; a factor must not be zero"},
      {"a missing label", WithData(dif).replace(WithData(dif).find("##NPOINTS=10\n"), 13, ""),
       "f.jdx, line 12: ##NPOINTS= is missing"},
      {"a label given twice", WithData(dif, "##FIRSTX=100\n"), "f.jdx, line 13: ##FIRSTX= again (first at line 8)"},
      {"units that are not Hz or ppm", WithData(dif).replace(WithData(dif).find("XUNITS=HZ"), 9, "XUNITS=1/CM"),
       "f.jdx, line 4: ##XUNITS= \"1/CM\": only HZ and PPM abscissas can be read"},
      {"ppm without the observe frequency", WithData(dif).replace(WithData(dif).find("XUNITS=HZ"), 9, "XUNITS=PPM"),
       "f.jdx, line 4: X in PPM needs ##.OBSERVE FREQUENCY= (MHz) to convert it to Hz"},
      {"a table form not read", WithData(dif).replace(WithData(dif).find("(X++(Y..Y))"), 11, "(X++(R..R))"),
       "f.jdx, line 13: ##XYDATA=(X++(R..R)): only (X++(Y..Y)) tables can be read"},
      {"a label without '='", WithData(dif, "##SAMPLE\n"), "f.jdx, line 13: a label without \"=\": \"##SAMPLE\""},
      {"no block", "##JCAMP-DX=5.01\n", "f.jdx, line 1: ##JCAMP-DX= before the first ##TITLE="},
      {"an END too many", WithData(dif) + "##END=\n", "f.jdx, line 19: ##END= without a block to end"},
      {"X neither rising nor falling", "##TITLE=p\n##XUNITS=HZ\n##XYPOINTS=(XY..XY)\n1,0\n2,0\n1.5,0\n##END=\n",
       "f.jdx, line 6: X value 1.5 after 2 falls where X rose before; X must rise or fall throughout"},
      {"a pair cut short", "##TITLE=p\n##XUNITS=HZ\n##XYPOINTS=(XY..XY)\n1,0\n2\n##END=\n",
       "f.jdx, line 5: an X value without its Y value"},
      {"first and last X equal", WithData(dif).replace(WithData(dif).find("LASTX=190"), 9, "LASTX=100"),
       "f.jdx, line 11: the first and the last X are both 100; X must rise or fall"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    try {
      ReadSpectrum(c.file, "f.jdx");
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // A column choice applies only to CSV and text columns; giving one for a JCAMP-DX file is
  // refused.
  formats::ReadOptions column;
  column.column = 2;
  EXPECT_THROW(ReadSpectrum(WithData(dif), "f.jdx", column), FormatError);
  // A file without a spectrum says so before anything about a column.
  try {
    // A file with only a peak table gets the no-spectrum message, with a hint about the peak
    // table, rather than the column refusal.
    ReadSpectrum("##TITLE=p\n##PEAK TABLE=(XY..XY)\n1,2\n##END=\n", "f.jdx", column);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    EXPECT_STREQ(error.what(),
                 "f.jdx: no spectrum: no ##XYDATA=, ##XYPOINTS= or ##NTUPLES= table (a peak table is not a "
                 "spectrum)");
  }
}

}  // namespace
