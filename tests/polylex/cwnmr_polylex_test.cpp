// `cwnmr polylex` as a script would use it: output, exit status and
// messages of runs, bad input, parameter files, scans and a fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cwnmr_support.h"

namespace {

using cwnmr_testing::ReadFile;
using cwnmr_testing::Result;
using cwnmr_testing::RunCwnmr;

// Splits a CSV line at commas. An empty line gives no fields, and a final comma adds no empty
// field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// Three spins from 600 to 640 Hz at 0.5 Hz make (640 − 600) / 0.5 + 1 = 81 points. The leading
// blank lets the text be appended to a command.
const std::string kSmall = " N=3 FMIN=600 FMAX=640 FINC=0.5";

TEST(CwnmrPolylex, RunWritesTheSpectrumAndReportsTheSolver) {
  const Result run = RunCwnmr("polylex" + kSmall);
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.lines.size(), 82u);
  EXPECT_EQ(Fields(run.lines.front())[0], "600");
  // The summary goes to the error text, not the spectrum lines. The equation counts in these tests
  // equal (2^N)²: 64 for three spins here, and 1024 for five spins further down.
  EXPECT_NE(run.errors.find("Calculation Finished\nSolved 64 simultaneous equations at each of 81 points\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("\nMethod: pole expansion, estimated error "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("\nSolver: pole expansion, estimated error "), std::string::npos) << run.errors;

  // A plot option is no spin or pair key: it is taken whatever N.
  const Result plotOption = RunCwnmr("polylex" + kSmall + " FONTSCALE=14 PENSIZE=3");
  EXPECT_EQ(plotOption.status, 0) << plotOption.errors;
  EXPECT_EQ(plotOption.lines, run.lines);

  // One spin's magnetisation, by option or by name.
  const Result spin = RunCwnmr("polylex" + kSmall + " --observe-spin 2");
  ASSERT_EQ(spin.status, 0) << spin.errors;
  EXPECT_EQ(RunCwnmr("polylex" + kSmall + " --observe SPIN2").lines, spin.lines);
  EXPECT_NE(spin.lines, run.lines);

  // The dense solve at every point agrees.
  const Result exact = RunCwnmr("polylex" + kSmall + " --exact");
  ASSERT_EQ(exact.status, 0) << exact.errors;
  EXPECT_NE(exact.errors.find("Method: dense solve at every point"), std::string::npos) << exact.errors;
  // Column 1 of every line must match the dense solve within 1e-10 absolute.
  for (std::size_t k = 0; k < run.lines.size(); ++k) {
    EXPECT_NEAR(std::stod(Fields(run.lines[k])[1]), std::stod(Fields(exact.lines[k])[1]), 1e-10) << k;
  }
}

TEST(CwnmrPolylex, BadInputIsNamedAndNothingIsComputed) {
  // Each case checks the exit status and a piece of the error text, which may be only a prefix or
  // a tail of the message. In these rows, keys or options that do not fit the command exit with 2,
  // and values that fail on reading or computing exit with 1.
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"polylex N=9", 1, "cwnmr: N must be 2, 3, 4, 5, 6, 7 or 8: \"9\"\n"},
      {"polylex N=1.5e0", 1, "cwnmr: N must be 2, 3, 4, 5, 6, 7 or 8: \"1.5e0\"\n"},
      {"polylex N=6", 1,
       "cwnmr: N = 6 needs groups of equivalent spins (EQ, such as 123,45): without them polylex solves 2 to 5 "
       "spins\n"},
      {"polylex N=3 V4=650", 2, "cwnmr: V4 needs N = 4, 5, 6, 7 or 8; N is 3 (V4=650 names a spin"},
      {"polylex N=4 J15=1", 2, "cwnmr: J15 needs N = 5, 6, 7 or 8; N is 4 (J15=1 names a pair"},
      {"scan polylex DP35=0:1:3 N=4", 2, "cwnmr: DP35 needs N = 5, 6, 7 or 8; N is 4 (the scan runs over a pair"},
      {"scan polylex N=2:4:3 DN3=0.2", 2, "cwnmr: DN3 needs N = 3, 4, 5, 6, 7 or 8; N is 2"},
      {"polylex J21=1", 2, "cwnmr: unknown key \"J21\" (did you mean J12?); valid keys: N EQ FNORM V1"},
      {"polylex V9=1", 2, "cwnmr: unknown key \"V9\"; valid keys: N EQ FNORM V1 V2 V3 V4 V5 V6 V7 V8 J12"},
      {"polylex V1=abc", 1, "cwnmr: V1: \"abc\" is an invalid float\n"},
      {"polylex N=4 --observe-spin 5", 1, "cwnmr: Spin 5 does not exist: the spins are 1 to 4\n"},
      {"polylex N=2 --observe P11,P56Im", 1, "cwnmr: \"P56Im\" is no element of the 2-spin system"},
      {"polylex --observe P21Im", 2, "cwnmr: unknown element \"P21Im\" in --observe"},
      {"polylex --dump /tmp", 2, "cwnmr: --dump is not available for polylex"},
      {"polylex FINC=0", 1, "cwnmr: Floating point division by zero\nLikely cause: FINC = 0\n"},
      {"fit polylex /dev/null --vary V5", 2, "cwnmr: V5 needs N = 5, 6, 7 or 8; N is 4: it cannot be varied\n"},
      {"scan polylex PENSIZE=1:3:3", 2, " DP68 DP78 RFF DV FMIN FMAX FINC GB XPERM XRATE SITES PB KAB MAP V1B V2B V3B V4B V5B J12B J13B J14B J15B J23B J24B J25B J34B J35B J45B\n"},
      {"polylex --csv a.csv --csv b.csv", 2, "cwnmr: --csv is given twice; give each option once\n"},
      {"polylex --params ''", 2, "cwnmr: --params needs a file name, not an empty text\n"},
      {"polylex --params /dev/zero", 1,
       "cwnmr: Cannot read /dev/zero: more than 1 MiB (1048576 bytes), the most a parameter file holds\n"},
  };
  for (const auto& c : cases) {
    const Result result = RunCwnmr(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << "\n" << result.errors;
    // A rejected run must print no spectrum lines and never report a finished calculation.
    EXPECT_TRUE(result.lines.empty()) << c.arguments;
    EXPECT_EQ(result.errors.find("Calculation Finished"), std::string::npos) << c.arguments;
  }
}

// With EQ the keys of a group's other members need not be given: they take
// the group's values, which a saved file then holds; given, they must agree.
// The file without its groups runs the whole system to the same spectrum.
TEST(CwnmrPolylex, EquivalentSpinsNeedOnlyTheirGroupsKeys) {
  // Adding the temporary folder's path to the name relies on it ending in a separator. The process
  // id keeps parallel runs apart.
  const std::filesystem::path folder = testing::TempDir() + "cwnmr-polylex-eq-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "a3x2.par").string();
  // EQ=123,45 makes spins 1 to 3 one group and spins 4 and 5 another. Only V1, V4, J14 and J12 are
  // given, and the run solves 200 equations instead of 1024.
  const Result grouped = RunCwnmr("polylex N=5 EQ=123,45 V1=620 V4=628 J14=7 J12=-12 FMIN=600 FMAX=650 FINC=0.25 "
                                  "--save-params " + file);
  ASSERT_EQ(grouped.status, 0) << grouped.errors;
  EXPECT_NE(grouped.errors.find("Solved 200 simultaneous equations"), std::string::npos) << grouped.errors;
  const std::string content = ReadFile(file);
  // The members are filled from their groups: V3 from V1, V5 from V4, J25 from J14 and J23 from
  // J12.
  for (const char* line : {"\nEQ = 123,45\n", "\nV3 = 620\n", "\nV5 = 628\n", "\nJ25 = 7\n", "\nJ23 = -12\n"}) {
    EXPECT_NE(content.find(line), std::string::npos) << line << content;
  }
  EXPECT_EQ(RunCwnmr("polylex --params " + file).lines, grouped.lines);

  // A group's shift typed in ppm reaches its members in Hz.
  const Result ppm = RunCwnmr("polylex N=5 EQ=123,45 SF=400 V1=1.55ppm V4=1.57ppm J14=7 J12=-12 FMIN=600 FMAX=650 "
                              "FINC=0.25 --save-params " + file);
  ASSERT_EQ(ppm.status, 0) << ppm.errors;
  EXPECT_EQ(ppm.lines, grouped.lines);
  for (const char* line : {"\nV1 = 620\n", "\nV3 = 620\n", "\nV5 = 628\n"}) {
    EXPECT_NE(ReadFile(file).find(line), std::string::npos) << line;
  }
  // An empty EQ removes the groups, so all five spins are solved. The result must stay within
  // 1e-10 of the largest absolute intensity of the grouped result.
  const Result whole = RunCwnmr("polylex --params " + file + " EQ=");
  ASSERT_EQ(whole.status, 0) << whole.errors;
  EXPECT_NE(whole.errors.find("Solved 1024 simultaneous equations"), std::string::npos) << whole.errors;
  ASSERT_EQ(whole.lines.size(), grouped.lines.size());
  double largest = 0, deviation = 0;
  for (std::size_t k = 0; k < whole.lines.size(); ++k) {
    const double a = std::stod(Fields(whole.lines[k])[1]), b = std::stod(Fields(grouped.lines[k])[1]);
    largest = std::max(largest, std::abs(a));
    deviation = std::max(deviation, std::abs(a - b));
  }
  EXPECT_LT(deviation, 1e-10 * largest);

  // A fit varies the groups' keys and saves the members with them.
  const std::string measured = (folder / "measured.csv").string(), fitted = (folder / "fitted.par").string();
  // The measured spectrum comes from the grouped file, and the fit starts slightly off, at 620.3
  // and 628.2.
  ASSERT_EQ(RunCwnmr("polylex --params " + file + " --csv " + measured).status, 0);
  const Result fit = RunCwnmr("fit polylex " + measured + " N=5 EQ=123,45 V1=620.3 V4=628.2 J14=7 J12=-12 " +
                              "--vary V1,V4 --save-params " + fitted);
  ASSERT_EQ(fit.status, 0) << fit.errors;
  const Result refitted = RunCwnmr("polylex --params " + fitted + " FMIN=600 FMAX=650 FINC=0.25");
  ASSERT_EQ(refitted.status, 0) << refitted.errors;
  const std::string fittedContent = ReadFile(fitted);
  // The value starts after the newline, the key and " = ", which is key.size() + 4 characters. For
  // "\nV3 = 620\n" it starts six characters after the newline and runs to the next one.
  const auto valueOf = [&](const std::string& key) {
    const auto at = fittedContent.find("\n" + key + " = ");
    return fittedContent.substr(at + key.size() + 4, fittedContent.find('\n', at + 1) - at - key.size() - 4);
  };
  // The members are saved as the very same text as their group's fitted value.
  EXPECT_EQ(valueOf("V3"), valueOf("V1"));
  EXPECT_EQ(valueOf("V5"), valueOf("V4"));

  // V2 belongs to V1's group, so 621 conflicts with 620 and the run stops with the full message
  // and no lines.
  const Result disagrees = RunCwnmr("polylex --params " + file + " V2=621");
  EXPECT_EQ(disagrees.status, 1);
  EXPECT_EQ(disagrees.errors, "cwnmr: V2 = 621 disagrees with V1 = 620: the spins of EQ = 123,45 are equivalent and share it\n");
  EXPECT_TRUE(disagrees.lines.empty());
  std::filesystem::remove_all(folder);
}

TEST(CwnmrPolylex, ParameterFilesRoundTrip) {
  const std::filesystem::path folder = testing::TempDir() + "cwnmr-polylex-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string five = (folder / "five.par").string(), file = (folder / "run.par").string();
  // FMIN equal to FMAX keeps this run to one point; it only writes a file with N=5 and V5=700.
  ASSERT_EQ(RunCwnmr("polylex N=5 V5=700 FMIN=600 FMAX=600 --save-params " + five).status, 0);
  // The command line overrides the loaded file with three spins, V2, J13 and spin 2 observed. It
  // writes both a parameter file and a CSV.
  const Result saved = RunCwnmr("polylex --params " + five + kSmall + " V2=617.5 J13=-2.25 --observe-spin 2 " +
                                "--save-params " + file + " --csv " + (folder / "a.csv").string());
  ASSERT_EQ(saved.status, 0) << saved.errors;
  const std::string content = ReadFile(file);
  // The file starts with its format line, followed by N.
  EXPECT_TRUE(content.starts_with("# polylex parameters, version 2\nN = 3\n")) << content;
  // The fifth spin of a three-spin run is kept, as the window keeps it.
  EXPECT_NE(content.find("\nV5 = 700\n"), std::string::npos) << content;
  EXPECT_NE(content.find("\nOBSERVE = SPIN2\n"), std::string::npos) << content;

  // Loading the file alone reproduces the CSV byte for byte, so the sweep and the observed spin
  // must be in it.
  const Result again = RunCwnmr("polylex --params " + file + " --csv " + (folder / "b.csv").string());
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(ReadFile(folder / "b.csv"), ReadFile(folder / "a.csv"));
  // The command line has the last word over the file.
  const Result raised = RunCwnmr("polylex --params " + file + " N=5 --observe-spin 5 --csv /dev/null");
  EXPECT_EQ(raised.status, 0) << raised.errors;
  // A number of spins that no system has is named with the file it stands in.
  const std::string seven = (folder / "seven.par").string();
  { std::ofstream(seven) << "# polylex parameters, version 2\nN = 9\n# end\n"; }
  const Result bad = RunCwnmr("polylex --params " + seven);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.errors.find("cwnmr: " + seven + ": N must be 2, 3, 4, 5, 6, 7 or 8: \"9\"\n"), std::string::npos) << bad.errors;
  EXPECT_TRUE(bad.lines.empty());
  std::filesystem::remove_all(folder);
}

TEST(CwnmrPolylex, ScanColumnIsItsOwnRun) {
  // 2:8:3 gives three values, 2, 5 and 8, and one column for each after the frequency.
  const Result scan = RunCwnmr("scan polylex J12=2:8:3" + kSmall);
  ASSERT_EQ(scan.status, 0) << scan.errors;
  ASSERT_EQ(scan.lines.size(), 83u);
  EXPECT_EQ(scan.lines[0], "frequency,J12=2,J12=5,J12=8");
  const Result run = RunCwnmr("polylex J12=8" + kSmall);
  ASSERT_EQ(run.status, 0) << run.errors;
  // Row k + 1 of the scan skips the header. The frequency and J12=8 columns must equal line k of a
  // plain run with J12=8.
  for (std::size_t k = 0; k < run.lines.size(); ++k) {
    const auto columns = Fields(scan.lines[k + 1]);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0] + "," + columns[3], run.lines[k]) << k;
  }
}

// A scan through N runs each whole value as its own system; a value between
// two is no system, and its run says so with the value as scanned.
TEST(CwnmrPolylex, AScanThroughNRunsEachSystem) {
  // 2:3:3 gives 2, 2.5 and 3. Only 2.5 fails, so the exit status is 1, yet the header keeps the
  // columns of the two values that ran.
  const Result scan = RunCwnmr("scan polylex N=2:3:3 FMIN=600 FMAX=640 FINC=0.5");
  EXPECT_EQ(scan.status, 1);
  ASSERT_EQ(scan.lines.size(), 83u);
  EXPECT_EQ(scan.lines[0], "frequency,N=2,N=3");
  EXPECT_NE(scan.errors.find("cwnmr: N=2.5: N must be 2, 3, 4, 5, 6, 7 or 8: \"2.5\"\n"), std::string::npos) << scan.errors;
  const Result three = RunCwnmr("polylex" + kSmall);
  for (std::size_t k = 0; k < three.lines.size(); ++k) {
    const auto columns = Fields(scan.lines[k + 1]);
    ASSERT_EQ(columns.size(), 3u);
    // The N=3 column must equal a plain three-spin run line by line.
    EXPECT_EQ(columns[0] + "," + columns[2], three.lines[k]) << k;
  }
}

TEST(CwnmrPolylex, FitRecoversAnAbSpectrum) {
  const std::filesystem::path measured = testing::TempDir() + "cwnmr-polylex-ab-" + std::to_string(::getpid()) + ".csv";
  const std::string sweep = " N=2 FMIN=600 FMAX=630 FINC=0.05";
  // A synthetic AB spectrum from 600 to 630 Hz at 0.05 Hz serves as the data. The fit starts a few
  // tenths away on all three keys.
  ASSERT_EQ(RunCwnmr("polylex" + sweep + " V1=611.3 V2=617.9 J12=6.1 --csv " + measured.string()).status, 0);
  const std::filesystem::path saved = measured.string() + ".par";
  const Result fit = RunCwnmr("fit polylex " + measured.string() + sweep +
                              " V1=611.7 V2=617.6 J12=5.8 --vary V1,V2,J12 --save-params " + saved.string());
  // Both files are removed before the assertions, which return early on failure, so nothing is
  // left behind.
  std::filesystem::remove(measured);
  // The file holds the texts as given and the fitted values.
  const std::string parameters = ReadFile(saved);
  std::filesystem::remove(saved);
  // EQ is written empty and FNORM as 1.0 when neither is given, and they come in this order after
  // N.
  EXPECT_NE(parameters.find("\nN = 2\nEQ = \nFNORM = 1.0\nV1 = 611.3"), std::string::npos) << parameters;
  EXPECT_NE(parameters.find("\nFINC = 0.05\n"), std::string::npos) << parameters;
  ASSERT_EQ(fit.status, 0) << fit.errors;
  // The first three output lines have the form "KEY = value" in the order V1, V2, J12. The value
  // starts two characters after the '=' and must be within 1e-6.
  ASSERT_GE(fit.lines.size(), 4u);
  const struct {
    const char* key;
    double value;
  } expected[] = {{"V1", 611.3}, {"V2", 617.9}, {"J12", 6.1}};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string& line = fit.lines[k];
    ASSERT_TRUE(line.starts_with(std::string(expected[k].key) + " = ")) << line;
    EXPECT_NEAR(std::stod(line.substr(line.find('=') + 2)), expected[k].value, 1e-6) << line;
  }
}

}  // namespace
