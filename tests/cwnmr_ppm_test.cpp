// The ppm axis of cwnmr: frequencies typed in ppm, ranges with units, and
// pictures and files whose X reads in ppm of the spectrometer frequency SF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cwnmr_support.h"

namespace {

using cwnmr_testing::ReadFile;
using cwnmr_testing::Result;
using cwnmr_testing::RunCwnmr;

struct Directory {
  std::filesystem::path path = testing::TempDir() + "cwnmr-ppm-" + std::to_string(::getpid()) + "-" +
                               testing::UnitTest::GetInstance()->current_test_info()->name();
  Directory() { std::filesystem::create_directories(path); }
  ~Directory() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// The value of "KEY = VALUE" in a parameter file.
std::string SavedValue(const std::string& file, const std::string& key) {
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(key + " = ")) return line.substr(key.size() + 3);
  }
  return "missing";
}

std::pair<double, double> XY(const std::string& line) {
  const auto comma = line.find(',');
  return {std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1))};
}

TEST(CwnmrPpm, PlacesOnTheAxisTakePpmAndDifferencesStayInHz) {
  const Directory dir;
  const std::string sf = dir / "sf.par";
  ASSERT_EQ(RunCwnmr("duolex SF=400 --save-params " + sf).status, 0);
  // The Hz a saved file holds: delta * SF, with SF from the same command
  // line or a parameter file.
  const struct {
    std::string arguments;
    const char* key;
    const char* saved;
  } cases[] = {
      {"trilex SF=300 VA=2.0333ppm", "VA", "609.99"},
      {"trilex SF=300 FMIN=2ppm FMAX=2.2ppm", "FMAX", "660"},
      {"duolex WO=1.25ppm --params " + sf, "WO", "500"},
      {"polylex SF=100 V1=6.0ppm N=2", "V1", "600"},
      {"trilex JAB=7.5Hz VB=620.5hz", "JAB", "7.5"},
      {"trilex 'VB=620.5 hz'", "VB", "620.5"},
  };
  for (const auto& c : cases) {
    const std::string saved = dir / "saved.par";
    const Result result = RunCwnmr(c.arguments + " --csv /dev/null --save-params " + saved);
    ASSERT_EQ(result.status, 0) << c.arguments << ": " << result.errors;
    EXPECT_EQ(SavedValue(ReadFile(saved), c.key), c.saved) << c.arguments;
  }
}

TEST(CwnmrPpm, RefusesPpmWithoutSfAndForDifferences) {
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"trilex VA=7.23ppm", 1,
       "cwnmr: VA: \"7.23ppm\" is in ppm, which needs the spectrometer frequency: SF is unknown (0); give SF in MHz\n"},
      {"trilex SF=300 JAB=0.02ppm", 1,
       "cwnmr: JAB: \"0.02ppm\" is in ppm, but JAB is a difference of frequencies (a coupling, a width, a step): give it "
       "in Hz; ppm reads places on the axis (VA VB VC FMIN FMAX)\n"},
      {"duolex SF=300 DV=0.1ppm", 1, "cwnmr: DV: \"0.1ppm\" is in ppm, but DV is a difference"},
      {"trilex SF=300 VA=7.2xppm", 1, "cwnmr: VA: \"7.2xppm\" is an invalid float\n"},
      {"trilex RT=5ppm", 2, "unknown key \"RT\""},
      {"trilex SF=300 FA=1ppm", 1, "cwnmr: FA: \"1ppm\" is an invalid float\n"},
      {"trilex SF=abc VA=7ppm", 1, "cwnmr: SF: \"abc\" is an invalid float\n"},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << ": " << result.errors;
    EXPECT_TRUE(result.lines.empty()) << c.arguments;
  }
}

TEST(CwnmrPpm, AxisPpmWritesTheXColumnInPpmAndKeepsTheSpectrometerFrequency) {
  const Directory dir;
  const Result hertz = RunCwnmr("trilex SF=200");
  const Result ppm = RunCwnmr("trilex SF=200 --axis ppm");
  ASSERT_EQ(ppm.status, 0) << ppm.errors;
  ASSERT_EQ(ppm.lines.size(), hertz.lines.size());
  for (std::size_t k = 0; k < ppm.lines.size(); k += 100) {
    EXPECT_EQ(XY(ppm.lines[k]).first, XY(hertz.lines[k]).first / 200) << ppm.lines[k];
    EXPECT_EQ(XY(ppm.lines[k]).second, XY(hertz.lines[k]).second) << ppm.lines[k];
  }
  // JCAMP-DX in ppm says so and names the frequency; its reader gives the
  // Hz back, and convert writes either.
  ASSERT_EQ(RunCwnmr("trilex SF=200 --axis ppm --jcamp " + dir / "p.jdx").status, 0);
  const std::string jdx = ReadFile(dir / "p.jdx");
  EXPECT_NE(jdx.find("\n##.OBSERVE FREQUENCY=200\n"), std::string::npos) << jdx.substr(0, 600);
  EXPECT_NE(jdx.find("\n##XUNITS=PPM\n"), std::string::npos) << jdx.substr(0, 600);
  EXPECT_NE(jdx.find("##FIRSTX=3\n##LASTX=3.20025"), std::string::npos);
  ASSERT_EQ(RunCwnmr("convert " + dir / "p.jdx" + " " + dir / "hz.csv").status, 0);
  ASSERT_EQ(RunCwnmr("convert " + dir / "p.jdx" + " " + dir / "ppm.csv --axis ppm").status, 0);
  std::istringstream inHertz(ReadFile(dir / "hz.csv")), inPpm(ReadFile(dir / "ppm.csv"));
  std::string h, p;
  for (const std::string& expected : hertz.lines) {
    ASSERT_TRUE(std::getline(inHertz, h) && std::getline(inPpm, p));
    EXPECT_NEAR(XY(h).first, XY(expected).first, 1e-9);
    EXPECT_NEAR(XY(p).first, XY(expected).first / 200, 1e-11);
  }
  // A file in Hz keeps the frequency too, so that a ppm reading survives it.
  ASSERT_EQ(RunCwnmr("convert " + dir / "p.jdx" + " " + dir / "hz.jdx").status, 0);
  const std::string inHz = ReadFile(dir / "hz.jdx");
  EXPECT_NE(inHz.find("\n##.OBSERVE FREQUENCY=200\n"), std::string::npos);
  EXPECT_NE(inHz.find("\n##XUNITS=HZ\n"), std::string::npos);

  // A scan's table names its X column.
  const Result scan = RunCwnmr("scan trilex JAB=1:3:2 SF=200 --axis ppm");
  ASSERT_EQ(scan.status, 0) << scan.errors;
  EXPECT_EQ(scan.lines.front(), "ppm,JAB=1,JAB=3");
  EXPECT_EQ(XY(scan.lines[1]).first, 3);
}

TEST(CwnmrPpm, AxisPpmWithoutAFrequencyIsAUsageError) {
  const Directory dir;
  ASSERT_EQ(RunCwnmr("trilex --csv " + dir / "t.csv").status, 0);
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"trilex --axis ppm", "cwnmr: --axis ppm needs the spectrometer frequency: SF is unknown (0); give SF=MHz"},
      {"scan trilex JAB=1:3:2 --axis ppm-ltr --plot " + dir / "s.png", "--axis ppm needs the spectrometer frequency"},
      {"convert " + dir / "t.csv" + " " + dir / "u.csv --axis ppm",
       "--axis ppm needs the spectrometer frequency: " + (dir / "t.csv") + " gives none (no ##.OBSERVE FREQUENCY)"},
      // A fit takes the measured file's frequency when SF is unset.
      {"fit trilex " + dir / "t.csv" + " --vary VA --axis ppm",
       "--axis ppm needs the spectrometer frequency: SF is unknown (0) and " + (dir / "t.csv") + " gives none"},
      {"trilex --axis sideways", "cwnmr: --axis needs hz, ppm (running right to left) or ppm-ltr (left to right)"},
      {"trilex --axis ppm --axis hz", "cwnmr: --axis is given twice"},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << ": " << result.errors;
    EXPECT_TRUE(result.lines.empty()) << c.arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "s.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "u.csv"));
}

// A measured spectrum at 600 to 640 Hz that names its spectrometer frequency
// (100 MHz: 6 to 6.4 ppm), fitted over part of it.
TEST(CwnmrPpm, FitRangesTakeUnitsAndSayWhenBareNumbersWereMeantAsPpm) {
  const Directory dir;
  const std::string truth = "VA=610 VB=617 VC=625 JAB=6.5 JAC=-2.5 JBC=8";
  ASSERT_EQ(RunCwnmr("trilex SF=100 " + truth + " --jcamp " + dir / "m.jdx").status, 0);
  const std::string fit = "fit trilex " + dir / "m.jdx" + " " + truth + " --vary VA --range ";
  const struct {
    const char* range;
    int status;
    const char* message;  // on standard error
    const char* points;   // "points = N" of the report, when it fits
  } cases[] = {
      {"6.05:6.35", 1,
       "cwnmr: --range 6.05:6.35 holds no point of m.jdx (600 to 640.05 Hz); in ppm at SF 100 it would: write "
       "6.05ppm:6.35ppm\n",
       nullptr},
      {"6.05ppm:6.35ppm", 0, "", "points = 601"},
      {"6.35ppm:6.05ppm", 0, "", "points = 601"},
      {"605Hz:6.35ppm", 0, "", "points = 601"},
      {"605:635", 0, "", "points = 601"},
      // Both readings hold points: the Hz one is taken, with a word.
      {"6:620", 0, "cwnmr: --range 6:620 is read in Hz (401 points of m.jdx); for ppm at SF 100 write 6ppm:620ppm\n",
       "points = 401"},
      {"6.05ppm:6.05ppm", 2, "cwnmr: --range needs two different ends", nullptr},
      {"6.05ppm", 2, "cwnmr: --range: \"6.05ppm\" is not a range LO:HI", nullptr},
      {"6.05ppm:x", 2, "cwnmr: --range: \"x\" is not a frequency", nullptr},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(fit + c.range);
    EXPECT_EQ(result.status, c.status) << c.range << ": " << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.range << ": " << result.errors;
    if (c.points == nullptr) continue;
    bool found = false;
    for (const std::string& line : result.lines) found = found || line.find(c.points) != std::string::npos;
    EXPECT_TRUE(found) << c.range;
  }
  // Without SF in the file or on the command line a range in ppm names what is missing.
  ASSERT_EQ(RunCwnmr("trilex " + truth + " --csv " + dir / "m.csv").status, 0);
  const Result unknown = RunCwnmr("fit trilex " + dir / "m.csv" + " " + truth + " --vary VA --range 6ppm:6.4ppm");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.errors.find("\"6ppm:6.4ppm\" is in ppm, which needs the spectrometer frequency: SF is unknown (0)"),
            std::string::npos)
      << unknown.errors;
  // The fitted points in ppm, at the file's frequency.
  const Result csv = RunCwnmr(fit + "6.05ppm:6.35ppm --axis ppm --csv " + dir / "f.csv");
  ASSERT_EQ(csv.status, 0) << csv.errors;
  std::istringstream fitted(ReadFile(dir / "f.csv"));
  std::string line;
  ASSERT_TRUE(std::getline(fitted, line));
  EXPECT_EQ(line, "ppm,measured,fitted");
  ASSERT_TRUE(std::getline(fitted, line));
  EXPECT_NEAR(XY(line).first, 6.05, 1e-12);
}

// A measured spectrum that names its spectrometer frequency serves where SF
// is unset: a fit's for its keys in ppm, an --overlay's for the keys and the
// axis of the run, each kept in the parameters saved. A given SF stands,
// with a warning where the file says otherwise; no frequency anywhere keeps
// the message that names what is missing.
TEST(CwnmrPpm, AMeasuredSpectrumGivesItsFrequencyWhereSfIsUnset) {
  const Directory dir;
  const std::string truth = "VB=617 VC=625 JAB=6.5 JAC=-2.5 JBC=8";
  ASSERT_EQ(RunCwnmr("trilex SF=100 VA=610 " + truth + " --jcamp " + dir / "m.jdx").status, 0);
  ASSERT_EQ(RunCwnmr("trilex VA=610 " + truth + " --csv " + dir / "m.csv").status, 0);
  const std::string saved = dir / "saved.par";
  const std::string warning = "cwnmr: warning: SF = 300 MHz differs from the 100 MHz that ";
  const struct {
    std::string arguments;
    int status;
    std::string message;  // on standard error, "" for none
    const char* va;       // VA and SF saved, when the command saves them
    const char* sf;
  } cases[] = {
      {"fit trilex " + dir / "m.jdx" + " VA=6.105ppm " + truth + " --vary VA", 0, "", "610", "100"},
      {"fit trilex " + dir / "m.jdx" + " VA=609 " + truth + " --vary VA", 0, "", "610", "100"},
      {"fit trilex " + dir / "m.jdx" + " SF=100 VA=6.105ppm " + truth + " --vary VA", 0, "", "610", "100"},
      {"fit trilex " + dir / "m.jdx" + " SF=300 VA=609 " + truth + " --vary VA", 0,
       warning + "the measured spectrum " + dir / "m.jdx" + " was measured at; ppm is read at SF = 300", "610", "300"},
      {"fit trilex " + dir / "m.csv" + " VA=6.105ppm " + truth + " --vary VA", 1,
       "cwnmr: VA: \"6.105ppm\" is in ppm, which needs the spectrometer frequency: SF is unknown (0); give SF in "
       "MHz; the measured spectrum " + dir / "m.csv" + " gives none (no ##.OBSERVE FREQUENCY)\n",
       nullptr, nullptr},
      {"fit trilex " + dir / "none.jdx" + " VA=6.105ppm " + truth + " --vary VA", 1, "cwnmr: Cannot read", nullptr,
       nullptr},
      // Keys that cannot vary are still told before the file is read.
      {"fit trilex " + dir / "none.jdx" + " VA=610 --vary SF", 2, "SF", nullptr, nullptr},
      {"trilex VA=6.1ppm --overlay " + dir / "m.jdx" + " --plot " + dir / "o.png --axis ppm", 0, "", "610", "100"},
      {"trilex SF=300 VA=610 --overlay " + dir / "m.jdx" + " --plot " + dir / "o.png --axis ppm", 0,
       warning + "--overlay m.jdx was measured at; ppm is read at SF = 300", "610", "300"},
      {"trilex --overlay " + dir / "m.csv" + " --plot " + dir / "o.png --axis ppm", 2,
       "cwnmr: --axis ppm needs the spectrometer frequency: SF is unknown (0) and --overlay m.csv gives none", nullptr,
       nullptr},
      {"trilex VA=6.1ppm --overlay " + dir / "m.csv" + " --plot " + dir / "o.png", 1,
       "SF is unknown (0); give SF in MHz; --overlay m.csv gives none (no ##.OBSERVE FREQUENCY)", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(saved);
    const Result result = RunCwnmr(c.arguments + " --save-params " + saved);
    EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.errors;
    if (c.message.empty()) {
      EXPECT_EQ(result.errors.find("cwnmr:"), std::string::npos) << c.arguments << ": " << result.errors;
    } else {
      EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << ": " << result.errors;
    }
    if (c.va == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(saved)) << c.arguments;
      continue;
    }
    const std::string file = ReadFile(saved);
    EXPECT_NEAR(std::stod(SavedValue(file, "VA")), std::stod(c.va), 0.01) << c.arguments;
    EXPECT_EQ(SavedValue(file, "SF"), c.sf) << c.arguments;
  }
}

// The ends of a scan through a place on the axis take ppm as its key does
// (COUNT counts runs: no step, so no difference in ppm arises); a
// difference refuses ppm with the key's words, and ppm without SF names the end.
TEST(CwnmrPpm, ScanEndsTakeTheUnitsOfTheirKey) {
  const Directory dir;
  ASSERT_EQ(RunCwnmr("duolex SF=400 --save-params " + dir / "sf.par").status, 0);
  const struct {
    std::string arguments;
    int status;
    const char* header;   // the CSV header, when it runs
    const char* message;  // on standard error otherwise
  } cases[] = {
      {"scan trilex VA=6.1ppm:6.12ppm:3 SF=100", 0, "frequency,VA=610,VA=611,VA=612", nullptr},
      {"scan trilex VA=610Hz:6.12ppm:2 SF=100", 0, "frequency,VA=610,VA=612", nullptr},
      {"scan duolex WO=1ppm:2ppm:2:log --params " + dir / "sf.par", 0, "frequency,WO=400,WO=800", nullptr},
      {"scan trilex VA=6.1ppm:6.12ppm:3", 1, nullptr,
       "cwnmr: VA FROM: \"6.1ppm\" is in ppm, which needs the spectrometer frequency: SF is unknown (0); give SF in MHz\n"},
      {"scan trilex JAB=1:0.02ppm:2 SF=100", 2, nullptr,
       "cwnmr: JAB TO: \"0.02ppm\" is in ppm, but JAB is a difference of frequencies"},
      {"scan trilex VA=6.1x:6.2:2", 2, nullptr, "cwnmr: VA FROM: \"6.1x\" is an invalid float"},
      {"scan duolex RT=1ppm:2:2", 2, nullptr, "cwnmr: RT FROM: \"1ppm\" is an invalid float"},
      {"scan trilex VA=6.1ppm:6.12ppm:3ppm SF=100", 2, nullptr, "the COUNT of a scan is a whole number"},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.errors;
    if (c.header != nullptr) {
      ASSERT_FALSE(result.lines.empty()) << c.arguments;
      EXPECT_EQ(result.lines.front(), c.header) << c.arguments;
    }
    if (c.message != nullptr) {
      EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << ": " << result.errors;
      EXPECT_TRUE(result.lines.empty()) << c.arguments;
    }
  }
  // Through the sweep: each run starts where its FMIN says.
  const Result sweep = RunCwnmr("scan trilex FMIN=5.9ppm:6ppm:2 SF=100 --jcamp " + dir / "f.jdx");
  ASSERT_EQ(sweep.status, 0) << sweep.errors;
  const std::string blocks = ReadFile(dir / "f.jdx");
  EXPECT_NE(blocks.find("##TITLE=Title for Plot (FMIN=590)\n"), std::string::npos);
  EXPECT_NE(blocks.find("##FIRSTX=590\n"), std::string::npos);
  EXPECT_NE(blocks.find("##FIRSTX=600\n"), std::string::npos);
}

}  // namespace
