// The command-line front end as a script would use it: output, exit status
// and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
  int status;
  std::vector<std::string> lines;  // standard output
  std::string errors;              // standard error
};

Result RunCwnmr(const std::string& arguments) {
  // ctest runs the tests of this file in parallel processes: one file each.
  static int calls = 0;
  const std::string errorFile = testing::TempDir() + "cwnmr-stderr-" + std::to_string(::getpid()) + "-" +
                                std::to_string(++calls) + ".txt";
  const std::string command = std::string(CWNMR_PATH) + " " + arguments + " 2>" + errorFile;
  FILE* pipe = ::popen(command.c_str(), "r");
  Result result{};
  std::string output;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  result.status = WEXITSTATUS(::pclose(pipe));
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  std::ifstream errors(errorFile);
  std::stringstream text;
  text << errors.rdbuf();
  result.errors = text.str();
  std::filesystem::remove(errorFile);
  return result;
}

TEST(Cwnmr, PrintsTheDefaultSpectraAndTheFinishMessage) {
  const Result duolex = RunCwnmr("duolex");
  EXPECT_EQ(duolex.status, 0);
  ASSERT_EQ(duolex.lines.size(), 2002u);
  EXPECT_EQ(duolex.lines.front(), "-1.0000E+01,8.5691E-05");
  EXPECT_TRUE(duolex.lines.back().starts_with("1.0010E+01,"));
  EXPECT_NE(duolex.errors.find("at each of 2001 points"), std::string::npos);
  EXPECT_NE(duolex.errors.find("cpu time  1000  secs"), std::string::npos);

  const Result trilex = RunCwnmr("trilex");
  EXPECT_EQ(trilex.status, 0);
  ASSERT_EQ(trilex.lines.size(), 802u);
  EXPECT_TRUE(trilex.lines.front().starts_with("6.0000E+02,"));
  EXPECT_TRUE(trilex.lines.back().starts_with("6.4005E+02,"));
  EXPECT_NE(trilex.errors.find("at each of 801 points"), std::string::npos);
  EXPECT_NE(trilex.errors.find("4.17E+00  hours"), std::string::npos);
}

TEST(Cwnmr, TakesParametersObservationAndOutputFiles) {
  const Result dispersion = RunCwnmr("duolex PHASE=100 FMIN=-3.75 FMAX=-3.6 FINC=0.06");
  ASSERT_EQ(dispersion.lines.size(), 4u);
  EXPECT_EQ(dispersion.lines[0], "-3.7500E+00,2.4614E+00");

  const Result populations = RunCwnmr("duolex --observe P11,P22,P33,P44 FINC=5");
  ASSERT_EQ(populations.lines.size(), 6u);
  for (const auto& line : populations.lines) EXPECT_TRUE(line.ends_with(",-1.0000E+00")) << line;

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

TEST(Cwnmr, ReportsErrorsAndUsageProblemsWithTheirStatus) {
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"duolex DELTA=abc", 1, "cwnmr: \"abc\" is an invalid float"},
      {"duolex RT=0", 1, "cwnmr: Floating point division by zero"},
      {"duolex FINC=0.0001", 1, "Too many data points 200001 \nMax 25001 - increase frequency increment or reduce range"},
      {"trilex --dump /nonexistent/dir", 1, "cwnmr: Cannot create /nonexistent/dir/NMR.csv: No such file or directory"},
      {"duolex XYZ=1", 2, "cwnmr: unknown key \"XYZ\"; valid keys: FNORM WO AJB DELTA"},
      {"trilex --observe P12Im,P99", 2, "cwnmr: unknown element box \"P99\""},
      {"duolex --observe", 2, "cwnmr: --observe needs a value"},
      {"quadrolex", 2, "cwnmr: unknown program \"quadrolex\""},
      {"", 2, "usage: cwnmr"},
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

}  // namespace
