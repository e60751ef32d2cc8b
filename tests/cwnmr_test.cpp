// The command-line front end as a script would use it: output, exit status
// and messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/peaks.h"
#include "formats/measured_spectrum.h"
#include "tests/cwnmr_support.h"

namespace {

using cwnmr_testing::ReadFile;
using cwnmr_testing::Result;
using cwnmr_testing::RunCwnmr;

// Pictures need the Qt build of cwnmr.
bool HasPictures() {
  const Result result = RunCwnmr("duolex --plot x.bmp");
  return result.errors.find("built without Qt") == std::string::npos;
}

// Standard output of a command, for the poppler tools.
std::string Output(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

// Runs of blanks and line breaks as one blank.
std::string OneBlank(const std::string& text) {
  std::string result;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\f';
    if (blank && (result.empty() || result.back() == ' ')) continue;
    result += blank ? ' ' : c;
  }
  return result;
}

struct Directory {
  std::filesystem::path path = testing::TempDir() + "cwnmr-pictures-" + std::to_string(::getpid()) + "-" +
                               testing::UnitTest::GetInstance()->current_test_info()->name();
  Directory() { std::filesystem::create_directories(path); }
  ~Directory() { std::filesystem::remove_all(path); }
  std::string operator/(const char* name) const { return (path / name).string(); }
};

TEST(Cwnmr, PrintsTheDefaultSpectraAndTheFinishMessage) {
  const Result duolex = RunCwnmr("duolex");
  EXPECT_EQ(duolex.status, 0);
  ASSERT_EQ(duolex.lines.size(), 2002u);
  EXPECT_EQ(duolex.lines.front(), "-10,8.569140371920343e-05");
  EXPECT_TRUE(duolex.lines.back().starts_with("10.0")) << duolex.lines.back();
  EXPECT_NE(duolex.errors.find("at each of 2001 points"), std::string::npos);
  EXPECT_NE(duolex.errors.find("cpu time  1000  secs"), std::string::npos);

  const Result trilex = RunCwnmr("trilex");
  EXPECT_EQ(trilex.status, 0);
  ASSERT_EQ(trilex.lines.size(), 802u);
  EXPECT_TRUE(trilex.lines.front().starts_with("600,"));
  EXPECT_TRUE(trilex.lines.back().starts_with("640.05")) << trilex.lines.back();
  EXPECT_NE(trilex.errors.find("at each of 801 points"), std::string::npos);
  EXPECT_NE(trilex.errors.find("4.17E+00  hours"), std::string::npos);
}

// A CSV line's two numbers, read back exactly.
std::pair<double, double> Numbers(const std::string& line) {
  std::pair<double, double> values{NAN, NAN};
  const auto comma = line.find(',');
  const char* end = line.data() + line.size();
  const auto first = std::from_chars(line.data(), line.data() + comma, values.first);
  const auto second = std::from_chars(line.data() + comma + 1, end, values.second);
  EXPECT_TRUE(first.ptr == line.data() + comma && second.ptr == end) << line;
  return values;
}

TEST(Cwnmr, TakesParametersObservationAndOutputFiles) {
  const Result dispersion = RunCwnmr("duolex PHASE=100 FMIN=-3.75 FMAX=-3.6 FINC=0.06");
  ASSERT_EQ(dispersion.lines.size(), 4u);
  EXPECT_TRUE(dispersion.lines[0].starts_with("-3.75,2.4614")) << dispersion.lines[0];

  const Result populations = RunCwnmr("duolex --observe P11,P22,P33,P44 FINC=5");
  ASSERT_EQ(populations.lines.size(), 6u);
  for (const auto& line : populations.lines) EXPECT_NEAR(Numbers(line).second, -1, 1e-12) << line;

  const std::filesystem::path dir = testing::TempDir() + "cwnmr-files-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const Result files = RunCwnmr("trilex FINC=1 --csv " + (dir / "spectrum.csv").string() + " --dump " + dir.string());
  EXPECT_EQ(files.status, 0);
  EXPECT_TRUE(files.lines.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "spectrum.csv"));
  EXPECT_EQ(std::filesystem::file_size(dir / "NMR.csv"), 42u * 23u);  // 42 lines of 21 chars + CR LF
  EXPECT_TRUE(std::filesystem::exists(dir / "NMR.log"));
  std::filesystem::remove_all(dir);
}

// Every frequency of a fine sweep keeps its own value in the text: no two
// alike, each step the increment.
TEST(Cwnmr, SpectraAreWrittenWithoutLosingADigit) {
  const Result fine = RunCwnmr("trilex FMIN=600 FMAX=601 FINC=0.005");
  ASSERT_EQ(fine.status, 0);
  ASSERT_GE(fine.lines.size(), 201u);
  for (std::size_t k = 1; k < fine.lines.size(); ++k) {
    EXPECT_NEAR(Numbers(fine.lines[k]).first - Numbers(fine.lines[k - 1]).first, 0.005, 1e-9) << k;
  }
  // Read back and written again, a spectrum is the same text.
  const Directory dir;
  ASSERT_EQ(RunCwnmr("duolex DELTA=3.3 --csv " + dir / "a.csv").status, 0);
  ASSERT_EQ(RunCwnmr("convert " + dir / "a.csv" + " " + dir / "b.csv").status, 0);
  EXPECT_EQ(ReadFile(dir / "a.csv"), ReadFile(dir / "b.csv"));
}

TEST(Cwnmr, ParameterFilesCarryARunToTheNext) {
  const Directory dir;
  const Result saved = RunCwnmr("duolex DELTA=7 --observe P12Im,P13Im --save-params " + dir / "p.txt");
  ASSERT_EQ(saved.status, 0) << saved.errors;
  const std::string file = ReadFile(dir / "p.txt");
  EXPECT_TRUE(file.starts_with("# duolex parameters, version 2\n")) << file;
  EXPECT_NE(file.find("\nDELTA = 7\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nOBSERVE = P12Im,P13Im\n"), std::string::npos) << file;
  const Result again = RunCwnmr("duolex --params " + dir / "p.txt");
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.lines, saved.lines);
  // The command line has the last word over the file.
  EXPECT_EQ(RunCwnmr("duolex --params " + dir / "p.txt" + " DELTA=5 --observe P12Im,P13Im,P24Im,P34Im").lines,
            RunCwnmr("duolex").lines);

  std::ofstream(dir / "bad.txt") << "# duolex parameters\nDELTA = 7\nVA = 610\n";
  const Result bad = RunCwnmr("duolex --params " + dir / "bad.txt");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.errors.find("bad.txt, line 3"), std::string::npos) << bad.errors;
  EXPECT_NE(bad.errors.find("VA"), std::string::npos) << bad.errors;
  EXPECT_TRUE(bad.lines.empty());

  // A copy cut short inside "DELTA = 7" is refused, not read as DELTA = 7
  // with the defaults after it.
  std::ofstream(dir / "cut.txt") << file.substr(0, file.find("\nDELTA = 7\n") + 8);
  const Result cut = RunCwnmr("duolex --params " + dir / "cut.txt");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.errors.find("cut.txt, line 5: the file ends after \"DELTA =\" without its closing line \"# end\": it "
                            "is cut short"),
            std::string::npos)
      << cut.errors;
  EXPECT_TRUE(cut.lines.empty());
}

TEST(Cwnmr, WritesJcampDxAndConvertsWhatItReads) {
  const Directory dir;
  const Result written = RunCwnmr("trilex --jcamp " + dir / "t.jdx");
  ASSERT_EQ(written.status, 0) << written.errors;
  EXPECT_TRUE(written.lines.empty());
  const std::string jdx = ReadFile(dir / "t.jdx");
  for (const char* label : {"##TITLE=Title for Plot", "##JCAMP-DX=5.01", "##DATA TYPE=NMR SPECTRUM", "##XUNITS=HZ",
                            "##NPOINTS=802", "##$PROGRAM=trilex", "##$VA=610\n", "##XYDATA=(X++(Y..Y))", "##END="}) {
    EXPECT_NE(jdx.find(label), std::string::npos) << label;
  }
  // What the reader makes of it: the spectrum within the stated precision.
  ASSERT_EQ(RunCwnmr("convert " + dir / "t.jdx" + " " + dir / "t.csv").status, 0);
  std::istringstream converted(ReadFile(dir / "t.csv"));
  const Result direct = RunCwnmr("trilex");
  std::string line;
  double largest = 0, worst = 0;
  for (const auto& expected : direct.lines) {
    ASSERT_TRUE(std::getline(converted, line));
    const auto [f, y] = Numbers(line);
    const auto [ef, ey] = Numbers(expected);
    EXPECT_NEAR(f, ef, 1e-9);
    largest = std::max(largest, std::fabs(ey));
    worst = std::max(worst, std::fabs(y - ey));
  }
  EXPECT_LT(worst, 1e-7 * largest);

  const Result missing = RunCwnmr("convert " + dir / "none.jdx" + " " + dir / "x.csv");
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.csv"));
  EXPECT_EQ(RunCwnmr("convert " + dir / "t.jdx" + " " + dir / "x.txt").status, 2);

  // A measured file's spectrometer frequency and nucleus go into the
  // converted file, so that its ppm scale (here 1 ppm at the first point)
  // survives.
  {
    std::ofstream(dir / "m.jdx") << "##TITLE=m\n##.OBSERVE FREQUENCY=400\n##.OBSERVE NUCLEUS=^1H\n##$OFFSET=1\n"
                                    "##XUNITS=HZ\n##FIRSTX=40\n##LASTX=0\n##NPOINTS=5\n##XYDATA=(X++(Y..Y))\n"
                                    "40 1 2 3 4 5\n##END=\n";
  }
  ASSERT_EQ(RunCwnmr("convert " + dir / "m.jdx" + " " + dir / "n.jdx").status, 0);
  const std::string n = ReadFile(dir / "n.jdx");
  for (const char* label :
       {"##.OBSERVE FREQUENCY=400\n", "##.OBSERVE NUCLEUS=^1H\n", "##FIRSTX=400\n", "##LASTX=360\n"}) {
    EXPECT_NE(n.find(label), std::string::npos) << label;
  }
}

TEST(Cwnmr, ScansRunEachValueAsItsOwnRun) {
  const Result scan = RunCwnmr("scan duolex RT=0.001:1:4:log DELTA=20 AJB=0 FINC=0.1");
  ASSERT_EQ(scan.status, 0) << scan.errors;
  ASSERT_FALSE(scan.lines.empty());
  EXPECT_EQ(scan.lines[0], "frequency,RT=0.001,RT=0.01,RT=0.1,RT=1");
  // Each column is the spectrum of its value alone, to the last digit.
  const char* values[] = {"0.001", "0.01", "0.1", "1"};
  for (int v = 0; v < 4; ++v) {
    const Result alone = RunCwnmr(std::string("duolex RT=") + values[v] + " DELTA=20 AJB=0 FINC=0.1");
    ASSERT_EQ(alone.lines.size() + 1, scan.lines.size());
    for (std::size_t k = 0; k < alone.lines.size(); ++k) {
      std::vector<std::string> cells;
      std::istringstream row(scan.lines[k + 1]);
      for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
      ASSERT_EQ(cells.size(), 5u);
      ASSERT_EQ(cells[0] + "," + cells[v + 1], alone.lines[k]) << values[v] << ", point " << k;
    }
  }
  // Evenly spaced; a value that fails is reported and the others go on.
  const Result failing = RunCwnmr("scan duolex RT=0:1:3 FINC=1");
  EXPECT_EQ(failing.status, 1);
  ASSERT_FALSE(failing.lines.empty());
  EXPECT_EQ(failing.lines[0], "frequency,RT=0.5,RT=1");
  EXPECT_NE(failing.errors.find("cwnmr: RT=0: Floating point division by zero"), std::string::npos) << failing.errors;


  for (const char* usage : {"scan duolex", "scan duolex RT=1:2", "scan duolex RT=0:1:3:log", "scan duolex XX=1:2:3",
                            "scan duolex RT=1:2:1", "scan duolex RT=1:2:3 RT=5"}) {
    EXPECT_EQ(RunCwnmr(usage).status, 2) << usage;
  }
}

// --peaks lists the peaks of what the command computed: the spectrum of a
// run, each run of a scan (a first column with the scanned value), the
// fitted spectrum of a fit. Asked alone it takes the place of the spectrum
// on standard output.
TEST(Cwnmr, WritesThePeakListOfARunAScanAndAFit) {
  const Directory dir;
  const auto peaksOf = [](const std::string& csv, int column, double sf) {
    const formats::MeasuredSpectrum read = formats::ReadSpectrumFile(csv, {column});
    return analysis::PeakListCsv(analysis::FindPeaks(read.x, read.y), sf);
  };
  const Result run = RunCwnmr("trilex SF=400 --csv " + dir / "run.csv" + " --peaks " + dir / "run-peaks.csv");
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string peaks = ReadFile(dir / "run-peaks.csv");
  EXPECT_EQ(peaks, peaksOf(dir / "run.csv", 2, 400));
  EXPECT_GT(std::count(peaks.begin(), peaks.end(), '\n'), 4) << peaks;

  // The AB quartet of duolex, its lines 0.5 Hz wide.
  const Result alone = RunCwnmr("duolex DV=0.5 FINC=0.05 --peaks " + dir / "alone.csv");
  EXPECT_EQ(alone.status, 0);
  EXPECT_TRUE(alone.lines.empty());
  const std::string quartet = ReadFile(dir / "alone.csv");
  EXPECT_TRUE(quartet.starts_with("position_hz,position_ppm,height,fwhh_hz\n-3.69107004824")) << quartet;
  EXPECT_EQ(std::count(quartet.begin(), quartet.end(), '\n'), 5) << quartet;
  EXPECT_NE(quartet.find(",,0.54022040947"), std::string::npos) << "no ppm without SF: " << quartet;

  const Result scan = RunCwnmr("scan duolex RT=0.5:1:2 DELTA=20 AJB=0 FINC=0.1 SF=100 --peaks " + dir / "scan.csv");
  ASSERT_EQ(scan.status, 0) << scan.errors;
  EXPECT_TRUE(scan.lines.empty());
  const std::string table = ReadFile(dir / "scan.csv");
  EXPECT_TRUE(table.starts_with("RT,position_hz,position_ppm,height,fwhh_hz\n0.5,")) << table;
  EXPECT_NE(table.find("\n1,"), std::string::npos) << table;

  ASSERT_EQ(RunCwnmr("duolex DV=0.5 FINC=0.05 --csv " + dir / "m.csv").status, 0);
  const Result fit = RunCwnmr("fit duolex " + dir / "m.csv" + " DV=0.4 FINC=0.05 --vary DV --csv " +
                              dir / "fit.csv" + " --peaks " + dir / "fit-peaks.csv");
  ASSERT_EQ(fit.status, 0) << fit.errors;
  EXPECT_EQ(ReadFile(dir / "fit-peaks.csv"), peaksOf(dir / "fit.csv", 3, 0));
}

// A spectrum broadened by the instrument's Gaussian GB is fitted back to its
// GB from a start at half of it.
TEST(Cwnmr, AFitFindsTheGaussianBroadening) {
  const Directory dir;
  ASSERT_EQ(RunCwnmr("duolex DV=0.2 GB=1 FINC=0.05 --csv " + dir / "gb.csv").status, 0);
  const Result fit = RunCwnmr("fit duolex " + dir / "gb.csv" + " DV=0.2 GB=0.5 FINC=0.05 --vary GB");
  ASSERT_EQ(fit.status, 0) << fit.errors;
  ASSERT_FALSE(fit.lines.empty());
  ASSERT_TRUE(fit.lines[0].starts_with("GB = ")) << fit.lines[0];
  EXPECT_NEAR(std::stod(fit.lines[0].substr(5)), 1.0, 1e-6);
}

TEST(Cwnmr, EveryThreadCountGivesTheSameSpectrum) {
  const Result one = RunCwnmr("trilex FINC=0.01 --threads 1");
  const Result many = RunCwnmr("trilex FINC=0.01 --threads 8");
  ASSERT_EQ(one.status, 0);
  EXPECT_EQ(one.lines, many.lines);
  EXPECT_EQ(RunCwnmr("trilex --threads 0").status, 2);
}

// A scan through the sweep itself (FMIN, FMAX, FINC) gives each run
// frequencies of its own: every program writes the runs' JCAMP-DX blocks,
// and refuses the one CSV table, which has one frequency column, with exit
// status 1. The polylex scan wrote nothing at all.
TEST(Cwnmr, AScanThroughTheSweepWritesItsBlocksAndRefusesOneTable) {
  const Directory dir;
  const struct {
    const char* program;
    const char* keys;
  } cases[] = {{"duolex", "FMIN=-2 FMAX=2"}, {"trilex", "FMIN=615 FMAX=625"}, {"polylex", "N=2 FMIN=605 FMAX=625"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string jcamp = dir / "scan.jdx", csv = dir / "scan.csv";
    const std::string scan = std::string("scan ") + c.program + " FINC=0.5:1:2 " + c.keys;
    const Result both = RunCwnmr(scan + " --jcamp " + jcamp + " --csv " + csv);
    EXPECT_EQ(both.status, 1);
    EXPECT_NE(both.errors.find("cwnmr: the runs of the scan of FINC sweep different frequencies, which one CSV table "
                               "cannot hold: write --jcamp (a block per run) or --plot instead\n"),
              std::string::npos)
        << both.errors;
    EXPECT_FALSE(std::filesystem::exists(csv));
    const std::string blocks = ReadFile(jcamp);
    EXPECT_NE(blocks.find("##TITLE=Title for Plot (FINC=0.5)\n"), std::string::npos) << blocks.substr(0, 300);
    EXPECT_NE(blocks.find("##TITLE=Title for Plot (FINC=1)\n"), std::string::npos);
    EXPECT_NE(blocks.find("##$FINC=0.5\n"), std::string::npos);
    std::filesystem::remove(jcamp);

    EXPECT_EQ(RunCwnmr(scan + " --jcamp " + jcamp).status, 0);
    const Result table = RunCwnmr(scan);
    EXPECT_EQ(table.status, 1);
    EXPECT_TRUE(table.lines.empty());

    // A sweep without a step is the same fault with the same cause in every
    // program, and writes nothing.
    const Result still = RunCwnmr(std::string(c.program) + " FINC=0 " + c.keys + " --csv " + csv);
    EXPECT_EQ(still.status, 1);
    EXPECT_EQ(still.errors, "cwnmr: Floating point division by zero\nLikely cause: FINC = 0\n");
    EXPECT_FALSE(std::filesystem::exists(csv));
  }
}

// A run that writes numbers loads no Qt library, and duolex and trilex no
// BLAS either; a picture loads Qt, polylex BLAS, and only a fit Ceres.
TEST(Cwnmr, LoadsLargeLibrariesOnlyWhenTheCommandNeedsThem) {
  const Directory dir;
  for (const char* program : {"duolex FINC=1", "trilex FINC=1", "polylex N=2 FINC=1"}) {
    const Result numbers = RunCwnmr(std::string(program) + " --csv " + dir / "s.csv", "LD_DEBUG=files");
    ASSERT_EQ(numbers.status, 0) << program;
    EXPECT_NE(numbers.errors.find("libstdc++"), std::string::npos) << "LD_DEBUG gave no list of libraries";
    std::vector<std::string> absent = {"libQt6", "libceres"};
    if (!std::string_view(program).starts_with("polylex")) absent.insert(absent.end(), {"libopenblas", "liblapack"});
    for (const std::string& library : absent) {
      EXPECT_EQ(numbers.errors.find(library), std::string::npos) << program << ": " << library;
    }
  }
  if (!HasPictures()) return;
  const Result picture = RunCwnmr("duolex FINC=1 --plot " + dir / "s.png", "LD_DEBUG=files");
  ASSERT_EQ(picture.status, 0);
  EXPECT_NE(picture.errors.find("libQt6Gui"), std::string::npos);
}

// The help of each program is made from its model's description: every key
// that the command line takes stands at the start of a line with its unit,
// meaning and default, and a key of a larger system says which N it needs.
TEST(Cwnmr, EachProgramsHelpListsEveryKeyWithItsUnitAndMeaning) {
  const struct {
    const char* program;
    std::vector<std::string> lines;
  } cases[] = {
      {"duolex", {"RT s mean life of the A-B exchange [1000.0]", "FNORM scale of the observed signal [1.0]"}},
      {"trilex", {"DAB rad -1/2 sec -1/2 dipolar modulation field of the pair A-B [0.01]", "P58Im"}},
      {"polylex",
       {"N number of spins (up to 5; up to 8 in groups of equivalent spins, EQ) [4]",
        "J45 Hz scalar coupling of spins 45 [4.0]; needs N = 5, 6, 7 or 8",
        "V3 Hz chemical shift of spin 3 [630.0]; needs N = 3, 4, 5, 6, 7 or 8", "SPIN1 to SPIN8",
        "--observe-spin X: the transverse magnetisation of spin X, 1 to 8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const Result help = RunCwnmr(std::string(c.program) + " --help");
    ASSERT_EQ(help.status, 0) << help.errors;
    std::string text;
    for (const std::string& line : help.lines) (text += line) += '\n';
    for (const std::string& line : c.lines) EXPECT_NE(OneBlank(text).find(line), std::string::npos) << line;
    EXPECT_EQ(help.lines.back(),
              "Exit status: 0 done, 1 run or file error, 2 usage, 3 fit that does not explain the data or did not "
              "converge.");
    // The keys the command line takes, from its message for a key it does not.
    const std::string refusal = RunCwnmr(std::string(c.program) + " NOKEY=1").errors;
    const auto from = refusal.find("valid keys: ") + 12;
    std::istringstream keys(refusal.substr(from, refusal.find("PENSIZE") - from));
    int listed = 0;
    for (std::string key; keys >> key; ++listed) {
      EXPECT_NE(text.find("\n  " + key + " "), std::string::npos) << key;
    }
    EXPECT_GT(listed, 15);
  }
}

TEST(Cwnmr, ReportsErrorsAndUsageProblemsWithTheirStatus) {
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"duolex DELTA=abc", 1, "cwnmr: DELTA: \"abc\" is an invalid float"},
      {"trilex VB=1 FONTSCALE=1.5 JAC=x", 1, "cwnmr: JAC: \"x\" is an invalid float"},
      {"trilex FONTSCALE=1.5", 1, "cwnmr: FONTSCALE: \"1.5\" is an invalid integer"},
      {"duolex RT=0", 1, "cwnmr: Floating point division by zero\nLikely cause: RT = 0\n"},
      {"trilex FMIN=640 FMAX=600", 1, "No data points: Frequency Max. is below Frequency Min."},
      {"duolex FINC=0.0001", 1, "Too many data points 200001 \nMax 25001 - increase frequency increment or reduce range"},
      {"trilex --dump /nonexistent/dir", 1, "cwnmr: Cannot create /nonexistent/dir/NMR.csv: No such file or directory"},
      {"duolex XYZ=1", 2, "cwnmr: unknown key \"XYZ\"; valid keys: FNORM WO AJB DELTA"},
      {"trilex SF=-400", 1, "cwnmr: SF must be 0 (unknown) or a spectrometer frequency in MHz: \"-400\"\n"},
      {"scan trilex SF=100:400:2", 2, "cwnmr: unknown scan key \"SF\""},
      {"polylex GB=-0.5", 1, "cwnmr: GB must be 0 (none) or a full width at half height in Hz: \"-0.5\"\n"},
      {"trilex --observe P12Im,P99", 2, "cwnmr: unknown element \"P99\" in --observe; the names of trilex are P11"},
      {"duolex --observe", 2, "cwnmr: --observe needs a value"},
      {"quadrolex", 2, "cwnmr: unknown program \"quadrolex\""},
      {"duolex --observe-spin 2", 2, "cwnmr: --observe-spin: duolex observes density-matrix elements"},
      {"trilex JBA=1", 2, "cwnmr: unknown key \"JBA\" (did you mean JAB?); valid keys: FNORM JAB"},
      {"", 2, "usage: cwnmr"},
      // A scan runs over the parameters only, and says so.
      {"scan duolex PENSIZE=1:3:3", 2,
       "a scan runs over a parameter: FNORM WO AJB DELTA FMIN FMAX FINC RFF PHASE DV FA COREL ASYM RT QA RJQ DIPOLE "
       "GB\n"},
      // An empty file name is no default, and an option given twice drops no value.
      {"duolex --params ''", 2, "cwnmr: --params needs a file name, not an empty text\n"},
      {"duolex --csv ''", 2, "cwnmr: --csv needs a file name, not an empty text\n"},
      {"trilex --dump ''", 2, "cwnmr: --dump needs a file name, not an empty text\n"},
      {"duolex --plot '' --csv x.csv", 2, "cwnmr: --plot needs a file name, not an empty text\n"},
      {"fit duolex '' --vary RT", 2, "cwnmr: a fit needs the measured spectrum after the program, not an empty name\n"},
      {"convert '' x.csv", 2, "cwnmr: convert needs the file to read and the file to write, not an empty name"},
      {"duolex --threads ''", 2, "cwnmr: --threads needs a value, not an empty text\n"},
      {"duolex --csv a.csv --csv b.csv", 2, "cwnmr: --csv is given twice; give each option once\n"},
      {"trilex --params a.par JAB=1 --params b.par", 2, "cwnmr: --params is given twice; give each option once\n"},
      {"convert a.jdx b.csv --column 2 --column 3", 2, "cwnmr: --column is given twice; give each option once\n"},
      // Files that cannot be read whole.
      {"duolex --params /", 1, "cwnmr: Cannot read /: Is a directory\n"},
      {"duolex --params /dev/zero", 1,
       "cwnmr: Cannot read /dev/zero: more than 1 MiB (1048576 bytes), the most a parameter file holds\n"},
      {"convert /dev/zero never.csv", 1,
       "cwnmr: Cannot read /dev/zero: more than 256 MiB (268435456 bytes), the most a spectrum file holds\n"},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << ": " << result.errors;
    EXPECT_TRUE(result.lines.empty()) << c.arguments;
  }
  const Result help = RunCwnmr("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_GT(help.lines.size(), 10u);
}

// No output is written into a file the command reads, nor two outputs into
// one file, however the file is named: through another spelling, a link or
// a hard link. Nothing is written, and the files stay as they were.
TEST(Cwnmr, RefusesAnOutputIntoItsInputOrIntoAnotherOutput) {
  const Directory dir;
  ASSERT_EQ(RunCwnmr("duolex FINC=0.1 --csv " + dir / "m.csv" + " --save-params " + dir / "p.par").status, 0);
  std::filesystem::create_symlink(dir / "p.par", dir / "link.par");
  std::filesystem::create_hard_link(dir / "m.csv", dir / "hard.csv");
  std::filesystem::create_directory(dir / "runs");
  const std::string measured = ReadFile(dir / "m.csv"), parameters = ReadFile(dir / "p.par");
  const std::string m = dir / "m.csv";
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"duolex --overlay " + m + " --plot " + dir / "o.png" + " --csv " + m,
       "--csv " + m + " and --overlay " + m + " name the same file: the run would write into a file it reads"},
      {"fit duolex " + m + " --vary RT --csv " + dir / "hard.csv",
       "--csv " + dir / "hard.csv" + " and the measured spectrum " + m + " name the same file"},
      {"fit duolex " + m + " --vary RT >> " + m,
       "standard output (the fit's results) and the measured spectrum " + m + " name the same file"},
      {"duolex --params " + dir / "p.par" + " --save-params " + dir / "link.par",
       "--save-params " + dir / "link.par" + " and --params " + dir / "p.par" + " name the same file"},
      {"scan duolex RT=1:2:2 --params " + dir / "p.par" + " --csv " + dir / "runs/../p.par",
       "--csv " + dir / "runs/../p.par" + " and --params " + dir / "p.par" + " name the same file"},
      {"convert " + m + " " + dir / "./m.csv", "OUT " + dir / "./m.csv" + " and IN " + m + " name the same file"},
      {"duolex --csv " + dir / "x.jdx" + " --jcamp " + dir / "runs/../x.jdx",
       "--csv " + dir / "x.jdx" + " and --jcamp " + dir / "runs/../x.jdx" +
           " name the same file: each output needs a file of its own"},
      {"trilex --dump " + dir / "runs" + " --csv " + dir / "runs/NMR.log",
       "--csv " + dir / "runs/NMR.log" + " and --dump " + dir / "runs" + " (" + dir / "runs/NMR.log" +
           ") name the same file"},
      {"duolex --csv - --save-params -", "--csv - and --save-params - name the same file"},
      {"polylex --overlay " + m + " --plot " + dir / "o.png" + " --csv " + dir / "hard.csv",
       "--csv " + dir / "hard.csv" + " and --overlay " + m + " name the same file"},
      {"fit polylex " + m + " --vary V1 --save-params " + dir / "./m.csv",
       "--save-params " + dir / "./m.csv" + " and the measured spectrum " + m + " name the same file"},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_NE(result.errors.find("cwnmr: " + c.message), std::string::npos) << c.arguments << "\n" << result.errors;
    EXPECT_TRUE(result.lines.empty()) << c.arguments;
    EXPECT_EQ(ReadFile(dir / "m.csv"), measured) << c.arguments;
    EXPECT_EQ(ReadFile(dir / "p.par"), parameters) << c.arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "x.jdx"));
  EXPECT_FALSE(std::filesystem::exists(dir / "o.png"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "runs"));
  // Devices are no files to write over.
  EXPECT_EQ(RunCwnmr("duolex FINC=1 --csv /dev/null --save-params /dev/null").status, 0);
}

// Running out of memory (here a spectrum file of endless zeros under a small
// address space) is a message and exit status 1, not an abort.
TEST(Cwnmr, EndsWithAMessageWhenMemoryRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  const Result result = RunCwnmr("convert /dev/zero " + testing::TempDir() + "never.csv", "ulimit -v 100000;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "cwnmr: out of memory\n");
}

TEST(CwnmrPictures, PlotFilesByExtensionAtTheirSize) {
  if (!HasPictures()) GTEST_SKIP() << "cwnmr built without Qt";
  const Directory dir;
  const Result png = RunCwnmr("duolex --plot " + dir / "plot.png");
  EXPECT_EQ(png.status, 0) << png.errors;
  EXPECT_TRUE(png.lines.empty());  // the picture replaces the spectrum on standard output
  std::string bytes = ReadFile(dir / "plot.png");
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto number = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
  };
  EXPECT_EQ(number(16), 1200u);  // the header chunk: width, height
  EXPECT_EQ(number(20), 800u);

  EXPECT_EQ(RunCwnmr("trilex --plot " + dir / "small.PNG" + " --size 300x200").status, 0);
  bytes = ReadFile(dir / "small.PNG");
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(number(16), 300u);
  EXPECT_EQ(number(20), 200u);

  // The vector files carry the texts: the normalised labels end at 1.0, the
  // plain ones, with a quarter of head-room over the peak of 1.6, at 2.0.
  EXPECT_EQ(RunCwnmr("trilex --normalise --plot " + dir / "plot.svg" + " --csv " + dir / "s.csv").status, 0);
  const std::string svg = ReadFile(dir / "plot.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find(">Title for Plot</text>"), std::string::npos);
  EXPECT_NE(svg.find(">0.9</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">2.0</text>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "s.csv"));  // --csv still writes the spectrum

  EXPECT_EQ(RunCwnmr("trilex --plot " + dir / "plot.pdf").status, 0);
  EXPECT_EQ(ReadFile(dir / "plot.pdf").substr(0, 5), "%PDF-");
  EXPECT_NE(OneBlank(Output("pdftotext " + dir / "plot.pdf" + " -")).find(" 2.0 "), std::string::npos);
}

TEST(CwnmrPictures, PictureOptionsThatMakeNoSenseAreUsageErrors) {
  if (!HasPictures()) GTEST_SKIP() << "cwnmr built without Qt";
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"duolex --plot out.bmp", "cwnmr: --plot FILE must end in .png, .svg or .pdf: \"out.bmp\""},
      {"duolex --plot out", "cwnmr: --plot FILE must end in .png, .svg or .pdf"},
      {"duolex --plot out.png --size 1200", "cwnmr: --size needs WIDTHxHEIGHT in pixels, each 1 to 10000"},
      {"duolex --plot out.png --size 0x800", "cwnmr: --size needs WIDTHxHEIGHT"},
      {"duolex --plot out.png --size 20000x800", "cwnmr: --size needs WIDTHxHEIGHT"},
      {"duolex --plot out.png --size 12x-8", "cwnmr: --size needs WIDTHxHEIGHT"},
      {"duolex --plot out.png --size", "cwnmr: --size needs a value"},
      {"duolex --size 300x200", "cwnmr: --size is the size of a --plot"},
      {"duolex --normalise", "cwnmr: --normalise acts on a --plot or a --report"},
      {"trilex --report page.ps", "cwnmr: --report FILE must end in .pdf"},
      {"trilex --report page.pdf --page-size A99", "cwnmr: unknown page size \"A99\""},
      {"trilex --page-size Letter", "cwnmr: --page-size is the paper of a --report"},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << ": " << result.errors;
    EXPECT_NE(result.errors.find("usage: cwnmr"), std::string::npos) << c.arguments;
  }
  EXPECT_FALSE(std::filesystem::exists("out.png"));
  const Result unwritable = RunCwnmr("duolex --plot /nonexistent/dir/out.png");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.errors.find("cwnmr: Cannot write /nonexistent/dir/out.png"), std::string::npos);
}

// The printed page of each program: the plot and every line of the listing.
TEST(CwnmrPictures, ReportPagesCarryThePlotAndTheWholeListing) {
  if (!HasPictures()) GTEST_SKIP() << "cwnmr built without Qt";
  const Directory dir;
  const struct {
    const char* program;
    std::vector<std::string> lines;
  } cases[] = {
      {"duolex",
       {"Normalisation Factor = 1:  Centre Frequency =0",
        "Frequency Min. =-10:  Max. =10:  Increment =0.01",
        "Chemical Shift =5  Hz:  Jab scalar coupling =2  Hz",
        "Radio Frequency Field =0.1  nT   : GAMA(proton)*B1/2Pi = 4.2577E-03 Hz",
        "Phase Error =0  % dispersion mode",
        "Spectrometer Window =0.01  Hz",
        "Random Field at nucleus A =0.1  rad -1/2 sec -1/2    :     FA*FA=1.5916E-03 Hz",
        "Correlation of Random Fields at A&B =1",
        "Asymmetry of random fields at A&B =0",
        "AB Exchange mean residence time =1000  secs.",
        "Scalar II field (Quadrupolar) at nucleus A =0  rad -1/2 sec -1/2    :     QA*QA=0.0000E+00 Hz",
        "Ratio of scalar couplings to quadrupolar nucleus =1",
        "Dipolar Field =0  rad -1/2 sec -1/2    :     D*D=0.0000E+00 Hz"}},
      {"trilex",
       {"Normalisation Factor = 1",
        "Frequency Min. =600:  Max. =640:  Increment =0.05",
        "Frequency VA =610  Hz",
        "Frequency VB =620  Hz",
        "Frequency VC =630  Hz",
        "Scalar coupling JAB =5  Hz",
        "Scalar coupling JAC =5  Hz",
        "Scalar coupling JBC =5  Hz",
        "Radio Frequency Field =0.1  nT   : GAMA(proton)*B1/2Pi = 4.2577E-03 Hz",
        "Spectrometer Window =0.01  Hz",
        "Random Field at nucleus A =0.5  rad -1/2 sec -1/2    :     FA*FA=3.9789E-02 Hz",
        "Random Field at nucleus B =0.5  rad -1/2 sec -1/2    :     FB*FB=3.9789E-02 Hz",
        "Random Field at nucleus C =0.5  rad -1/2 sec -1/2    :     FC*FC=3.9789E-02 Hz",
        "Correlation of Random Fields at A&B =0",
        "Correlation of Random Fields at A&C =0",
        "Correlation of Random Fields at B&C =0",
        "Scalar II field (Quadrupolar) at nucleus A =0.1  rad -1/2 sec -1/2    :     QA*QA=1.5916E-03 Hz",
        "Scalar II field (Quadrupolar) at nucleus B =0.1  rad -1/2 sec -1/2    :     QB*QB=1.5916E-03 Hz",
        "Scalar II field (Quadrupolar) at nucleus C =0.1  rad -1/2 sec -1/2    :     QC*QC=1.5916E-03 Hz",
        "Ratio of scalar couplings to quadrupolar nucleus JQAB =1",
        "Ratio of scalar couplings to quadrupolar nucleus JQAC =1",
        "Dipolar modulation Field DAB=0.01  rad -1/2 sec -1/2    :     DAB*DAB=1.5916E-05 Hz",
        "Dipolar modulation Field DAC=0.01  rad -1/2 sec -1/2    :     DAC*DAC=1.5916E-05 Hz",
        "Dipolar modulation Field DBC=0.01  rad -1/2 sec -1/2    :     DBC*DBC=1.5916E-05 Hz",
        "Dipolar correlation DA=5E-6",
        "Dipolar correlation DB=5E-6",
        "Dipolar correlation DC=5E-6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string page = dir / (std::string(c.program) + ".pdf").c_str();
    const Result result = RunCwnmr(std::string(c.program) + " --report " + page);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(result.lines.empty());
    const std::string text = OneBlank(Output("pdftotext -raw " + page + " -"));
    for (const std::string& line : c.lines) EXPECT_NE(text.find(OneBlank(line)), std::string::npos) << line;
    for (const char* plot : {"Title for Plot", "X axis label (Frequency)", "Y axis label (Intensity)"}) {
      EXPECT_NE(text.find(plot), std::string::npos) << plot;
    }
    EXPECT_NE(Output("pdfinfo " + page).find("595 x 842 pts (A4)"), std::string::npos);
  }
  ASSERT_EQ(RunCwnmr("duolex --report " + dir / "letter.pdf" + " --page-size letter").status, 0);
  EXPECT_NE(Output("pdfinfo " + dir / "letter.pdf").find("612 x 792 pts (letter)"), std::string::npos);
}

// Every file that cwnmr writes follows one rule, whatever writes it: a
// regular file is replaced whole or not at all, a device or a FIFO is written
// into and stays what it is, a file the user may not write is refused.
class CwnmrFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RunCwnmr("duolex AJB=0 --csv " + dir / "m.csv").status, 0); }

  // A node of a kernel device in the folder (as root), so that no test ever
  // writes near the system's own nodes; otherwise a link to the system's node.
  std::string Device(const char* name, unsigned minor) const {
    const std::string path = dir / name;
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) != 0) {
      std::filesystem::create_symlink(minor == 7 ? "/dev/full" : "/dev/null", path);
    }
    return path;
  }
  // Entries of the folder whose name starts with a dot: left-over temporary files.
  std::vector<std::string> Hidden(const std::filesystem::path& folder) const {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path().filename().string());
    }
    return hidden;
  }

  const Directory dir;
};

// Pictures and pages went to a temporary file renamed over whatever stood at
// the path: a device node was replaced by a regular file, with exit 0.
TEST_F(CwnmrFiles, PicturesAndPagesWriteIntoDevicesAndFifosAndReplaceNone) {
  if (!HasPictures()) GTEST_SKIP() << "cwnmr built without Qt";
  const std::string null = Device("null.png", 3), full = Device("full.pdf", 7);
  const std::string linkToFull = dir / "link-to-full.svg";
  std::filesystem::create_symlink(full, linkToFull);
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"duolex --plot " + null, 0, ""},
      {"trilex --report " + full, 1, "cwnmr: Cannot write " + full + ": No space left on device"},
      {"scan duolex RT=0.1:1:3 --plot " + linkToFull, 1,
       "cwnmr: Cannot write " + linkToFull + ": No space left on device"},
      {"fit duolex " + dir / "m.csv" + " AJB=0 --vary DELTA --plot " + full, 1,
       "cwnmr: Cannot write " + full + ": No space left on device"},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.errors;
    if (!c.message.empty()) {
      EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
    EXPECT_TRUE(std::filesystem::is_character_file(null)) << c.arguments;
    EXPECT_TRUE(std::filesystem::is_character_file(full)) << c.arguments;
    EXPECT_TRUE(std::filesystem::is_symlink(linkToFull)) << c.arguments;
  }

  // A FIFO, and a link to one, that a reader holds open: the picture comes
  // through it (a pipe holds a picture of this size whole).
  const std::string pipe = dir / "pipe.pdf", linkToPipe = dir / "link-to-pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_symlink(pipe, linkToPipe);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
  const struct {
    std::string arguments;
    std::string start;
  } piped[] = {{"trilex --report " + pipe, "%PDF"}, {"duolex --plot " + linkToPipe, "\x89PNG"}};
  for (const auto& c : piped) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, 0) << c.arguments << "\n" << result.errors;
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    EXPECT_TRUE(received.starts_with(c.start)) << c.arguments << ": " << received.size() << " bytes";
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_symlink(linkToPipe));
  }
  ::close(reader);
}

// --csv, --jcamp and --save-params replaced a file that the user could not
// write (mode 0444, another user's file in the user's folder); --plot refused
// it. Every writer refuses it now and leaves it as it was. As root, whose
// rights pass every mode, the runs are made as "nobody".
TEST_F(CwnmrFiles, EveryWriterRefusesAFileTheUserMayNotWrite) {
  const bool root = ::geteuid() == 0;
  const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  if (root) {
    ASSERT_EQ(::chown(dir.path.c_str(), 65534, 65534), 0);
  }
  std::vector<std::pair<std::string, std::string>> cases = {
      {"duolex --csv %", "a.csv"},
      {"trilex --jcamp %", "a.jdx"},
      {"duolex --save-params %", "a.par"},
      {"scan duolex RT=0.1:1:2 --csv %", "s.csv"},
      {"fit duolex " + dir / "m.csv" + " AJB=0 --vary DELTA --csv %", "f.csv"},
      {"convert " + dir / "m.csv" + " %", "c.jdx"},
  };
  if (HasPictures()) {
    cases.push_back({"duolex --plot %", "a.png"});
    cases.push_back({"trilex --report %", "a.pdf"});
  }
  for (const auto& [arguments, name] : cases) {
    const std::string path = dir / name.c_str();
    { std::ofstream(path) << "kept\n"; }
    ::chmod(path.c_str(), 0444);
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    std::string command = arguments;
    command.replace(command.find('%'), 1, path);
    const Result result = RunCwnmr(command, asUser);
    EXPECT_EQ(result.status, 1) << command << "\n" << result.errors;
    EXPECT_NE(result.errors.find("cwnmr: Cannot write " + path + ": Permission denied"), std::string::npos)
        << command << "\n" << result.errors;
    EXPECT_EQ(ReadFile(path), "kept\n") << command;
  }
  if (root) {
    // Another user's file in the user's folder.
    const std::string theirs = dir / "theirs.csv";
    { std::ofstream(theirs) << "theirs\n"; }
    const Result result = RunCwnmr("duolex --csv " + theirs, asUser);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("cwnmr: Cannot write " + theirs + ": Permission denied"), std::string::npos)
        << result.errors;
    EXPECT_EQ(ReadFile(theirs), "theirs\n");
  }
  EXPECT_TRUE(Hidden(dir.path).empty());
}

// Under a file size limit every writer died of SIGXFSZ without a word and
// left its temporary file (--report one in /tmp). Now the limit is a write
// error: a message, exit 1, and no file left behind.
TEST_F(CwnmrFiles, TheFileSizeLimitIsAWriteErrorOfEveryWriter) {
  const std::filesystem::path scratch = dir.path / "tmp";
  std::filesystem::create_directory(scratch);
  // A title long enough that the parameter file passes the limit too.
  { std::ofstream(dir / "long.par") << "# duolex parameters\nTITLE = " << std::string(1200, 't') << "\n"; }
  // 1 KiB: room for the messages on standard error, none for any output.
  const std::string limited = "ulimit -f 2; TMPDIR=" + scratch.string();
  std::vector<std::pair<std::string, std::string>> cases = {
      {"duolex --csv %", "a.csv"},
      {"trilex --jcamp %", "a.jdx"},
      {"duolex --params " + dir / "long.par" + " --save-params %", "a.par"},
      {"scan duolex RT=0.1:1:2 --jcamp %", "s.jdx"},
      {"fit duolex " + dir / "m.csv" + " AJB=0 --vary DELTA --csv %", "f.csv"},
      {"convert " + dir / "m.csv" + " %", "c.csv"},
  };
  if (HasPictures()) {
    cases.push_back({"duolex --plot %", "a.png"});
    cases.push_back({"trilex --report %", "a.pdf"});
    cases.push_back({"fit duolex " + dir / "m.csv" + " AJB=0 --vary DELTA --plot %", "f.svg"});
  }
  for (const auto& [arguments, name] : cases) {
    const std::string path = dir / name.c_str();
    std::string command = arguments;
    command.replace(command.find('%'), 1, path);
    const Result result = RunCwnmr(command, limited);
    EXPECT_EQ(result.status, 1) << command << "\n" << result.errors;
    EXPECT_NE(result.errors.find("cwnmr: Cannot write " + path + ": File too large"), std::string::npos)
        << command << "\n" << result.errors;
    EXPECT_FALSE(std::filesystem::exists(path)) << command;
  }
  const Result dump = RunCwnmr("trilex --csv /dev/null --dump " + dir.path.string(), limited);
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.errors.find("cwnmr: Cannot write " + dir / "NMR.log" + ": File too large"), std::string::npos)
      << dump.errors;
  EXPECT_TRUE(Hidden(dir.path).empty());
  // No file in the temporary folder (Qt makes its runtime folder there).
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch)) {
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }
}

// The results of fit and scan on standard output, onto a full disk: exit 1
// with the reason, as the run's CSV already did.
TEST_F(CwnmrFiles, ResultsOnAFullStandardOutputFailTheRun) {
  for (const std::string& arguments :
       {"fit duolex " + dir / "m.csv" + " AJB=0 --vary DELTA", "fit polylex " + dir / "m.csv" + " N=2 --vary V1,V2",
        std::string("scan duolex RT=0.1:1:2"), std::string("scan polylex J12=1:2:2 N=2"), std::string("trilex"),
        std::string("--help"), std::string("polylex --help")}) {
    const Result result = RunCwnmr(arguments + " >/dev/full");
    EXPECT_EQ(result.status, 1) << arguments << "\n" << result.errors;
    EXPECT_NE(result.errors.find("cwnmr: Cannot write standard output: No space left on device"), std::string::npos)
        << arguments << "\n" << result.errors;
  }
}

// Two runs dumping into one folder at once spliced their spectra into one
// NMR.csv, or left one run's CSV beside the other's log. The second run now
// waits for the first: each pair is whole and from one run (the three-spin
// log ends with the run's spectrum, the lines of its CSV).
TEST_F(CwnmrFiles, TwoRunsDumpingIntoOneFolderLeaveAWholePairFromOneRun) {
  for (int trial = 0; trial < 10; ++trial) {
    std::vector<FILE*> runs;
    for (const char* shift : {"VA=605", "VA=615"}) {
      const std::string command = std::string(CWNMR_PATH) + " trilex " + shift + " --csv /dev/null --dump " +
                                  dir.path.string() + " 2>/dev/null";
      runs.push_back(::popen(command.c_str(), "r"));
    }
    for (FILE* run : runs) EXPECT_EQ(::pclose(run), 0);
    const std::string csv = ReadFile(dir.path / "NMR.csv"), log = ReadFile(dir.path / "NMR.log");
    ASSERT_EQ(std::count(csv.begin(), csv.end(), '\n'), 802) << "trial " << trial;
    ASSERT_TRUE(log.ends_with(csv)) << "trial " << trial;
  }
}

// A text that no text file holds (a NUL byte in TITLE) is not written into
// any file.
TEST_F(CwnmrFiles, ATitleWithANulByteIsWrittenNowhere) {
  { std::ofstream(dir / "nul.par") << std::string("# trilex parameters\nTITLE = Run\0 3\n", 35); }
  std::vector<std::string> outputs = {"--jcamp " + dir / "t.jdx", "--save-params " + dir / "t.par"};
  if (HasPictures()) outputs.push_back("--plot " + dir / "t.svg");
  for (const auto& output : outputs) {
    const Result result = RunCwnmr("trilex --params " + dir / "nul.par" + " " + output);
    EXPECT_EQ(result.status, 1) << output << "\n" << result.errors;
    EXPECT_NE(result.errors.find("0x00"), std::string::npos) << output << "\n" << result.errors;
  }
  for (const char* name : {"t.jdx", "t.par", "t.svg"}) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

}  // namespace
