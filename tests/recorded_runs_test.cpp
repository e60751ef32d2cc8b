// Spectra, run logs and dumps as the programs wrote them when these tests
// were recorded, bit for bit: the bytes of each output are compared through a
// 64-bit FNV-1a hash with the recorded one. A change of the engine, a model or
// a writer that moves a single bit of a number shows here.
//
// To record the table anew (only for a change that is meant to alter the
// numbers): NMR_RECORD_RUNS=1 ./build/tests/cwnmr_tests --gtest_filter='RecordedRuns.*'
// prints the rows with the hashes of the current build.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/cwnmr_support.h"

namespace {

using cwnmr_testing::ReadFile;
using cwnmr_testing::Result;
using cwnmr_testing::RunCwnmr;

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) (text += line) += '\n';
  return text;
}

struct Recorded {
  const char* arguments;   // cwnmr's, the spectrum on standard output
  std::uint64_t output;    // its standard output
  std::uint64_t csv, log;  // NMR.csv and NMR.log of --dump, 0 without
};

// Each program at its defaults and away from them, every observation mode,
// one thread and all cores, the longest sweep, and scans.
const Recorded kRuns[] = {
#include "tests/recorded_runs.inc"
};

TEST(RecordedRuns, EveryOutputIsTheOneRecorded) {
  const bool record = std::getenv("NMR_RECORD_RUNS") != nullptr;
  const std::filesystem::path dump =
      std::filesystem::path(testing::TempDir()) / ("recorded-runs-" + std::to_string(::getpid()));
  for (const Recorded& run : kRuns) {
    std::string arguments = run.arguments;
    const bool dumps = run.csv != 0 || (record && arguments.find("polylex") == std::string::npos &&
                                        !arguments.starts_with("scan"));
    if (dumps) {
      std::filesystem::remove_all(dump);
      std::filesystem::create_directories(dump);
      arguments += " --dump " + dump.string();
    }
    const Result result = RunCwnmr(arguments);
    ASSERT_EQ(result.status, 0) << run.arguments << "\n" << result.errors;
    const std::uint64_t output = Fnv1a(Joined(result.lines));
    const std::uint64_t csv = dumps ? Fnv1a(ReadFile(dump / "NMR.csv")) : 0;
    const std::uint64_t log = dumps ? Fnv1a(ReadFile(dump / "NMR.log")) : 0;
    if (record) {
      std::printf("    {\"%s\", 0x%016llxull, 0x%016llxull, 0x%016llxull},\n", run.arguments,
                  static_cast<unsigned long long>(output), static_cast<unsigned long long>(csv),
                  static_cast<unsigned long long>(log));
      continue;
    }
    EXPECT_EQ(output, run.output) << run.arguments;
    EXPECT_EQ(csv, run.csv) << run.arguments << ": NMR.csv";
    EXPECT_EQ(log, run.log) << run.arguments << ": NMR.log";
  }
  std::filesystem::remove_all(dump);
}

}  // namespace
