// The run log and the spectrum dump: contents at each way a run can end, and
// the safe creation of the files in a folder that other users can write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/dump.h"
#include "engine/errors.h"
#include "engine/run.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "programs/program.h"
#include "tests/process_support.h"
#include "tests/run_properties.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BecomeNobody;
using testing_support::InChild;

// Splits a file at CR LF and checks that every line, the last included, ends so.
std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << path << ": last line without CR LF";
      break;
    }
    EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos) << path << ": bare LF";
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Runs of one program with the dump into one folder.
struct DumpRun {
  const programs::Program& program;
  fs::path dir;

  engine::RunResult Run(const engine::ParameterSet& values) const { return engine::Run(values, {0, {}, dir}); }
  engine::RunResult Run(const testing_support::KeyTexts& texts = {}) const {
    return Run(testing_support::Values(program.model(), texts));
  }
  // The message the run ends with, or "no error".
  std::string RunError(const testing_support::KeyTexts& texts = {}) const {
    return testing_support::ErrorOf([&] {
      const engine::RunResult result = Run(texts);
      if (!result.Completed()) std::rethrow_exception(result.fault);
    });
  }
  std::vector<std::string> Csv() const { return Lines(dir / "NMR.csv"); }
  std::vector<std::string> Log() const { return Lines(dir / "NMR.log"); }
};

class Dump : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nmr-dump-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Dump, DefaultTwoSpinRunWritesTheSpectrumAndTheParametersWithTheFirstMatrix) {
  const DumpRun run{programs::Duolex(), dir};
  run.Run();
  const auto csv = run.Csv();
  ASSERT_EQ(csv.size(), 2002u);
  EXPECT_EQ(csv.front(), "-1.0000E+01,8.5691E-05");
  EXPECT_TRUE(csv.back().starts_with("1.0010E+01,"));
  const auto log = run.Log();
  ASSERT_EQ(log.size(), 17u + 289u);
  const std::vector<std::string> head(log.begin(), log.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"FNORM = 1", "WO = 0", "AJB = 2", "DELTA = 5", "FMIN = -10"}));
  EXPECT_EQ(log[16], "DIPOLE = 0");
  EXPECT_EQ(log[17], "C[1,1] = " + engine::GeneralNumberText(2 * engine::Pi * -10.0 - engine::Pi * 2 -
                                                              2 * engine::Pi * -2.5));
  EXPECT_EQ(log[17 + 16], "C[1,17] = 0");
  EXPECT_EQ(log.back(), "C[17,17] = 0");
}

TEST_F(Dump, DefaultThreeSpinLogCarriesTheParametersTheMatrixAndTheSpectrum) {
  const DumpRun run{programs::Trilex(), dir};
  run.Run();
  const auto csv = run.Csv();
  const auto log = run.Log();
  ASSERT_EQ(csv.size(), 802u);
  ASSERT_EQ(log.size(), 28u + 4225u + 802u);
  EXPECT_EQ(log[0], "FNORM = 1");
  EXPECT_EQ(log[10], "RFF = 1E-10");
  EXPECT_EQ(log[24], "QB = 0.1");
  EXPECT_EQ(log[27], "RJQAC = 1");
  const auto built = testing_support::BuiltSolution<trilex::ThreeSpinModel>(engine::ParameterSet(trilex::ThreeSpin()));
  EXPECT_EQ(log[28], "C[1,1] = " + engine::GeneralNumberText(built->System().Coefficients(1, 1)));
  EXPECT_EQ(log[28 + 4224], "C[65,65] = 0");
  EXPECT_EQ(std::vector<std::string>(log.begin() + 28 + 4225, log.end()), csv);
  EXPECT_EQ(csv.front().substr(0, 11), "6.0000E+02,");
  EXPECT_EQ(csv.back().substr(0, 11), "6.4005E+02,");
  // The matrix shows the first point's per-point cells: P12 at f = 600.
  const int p12 = 21;
  EXPECT_EQ(log[28 + (p12 - 1) * 65 + (p12 - 1)], "C[21,21] = " + engine::GeneralNumberText(2 * engine::Pi * (635.0 - 600.0)));

  // The log holds the values as the run took them: CAB as a first run reads
  // "0.0", then as an edit left with that text gives it (the near-zero rule).
  EXPECT_EQ(log[20], "CAB = 0");
  engine::ParameterSet typed(trilex::ThreeSpin());
  typed.Set("CAB", engine::ValueOfTypedText(*trilex::ThreeSpin().Find("CAB"), "0.0"));
  run.Run(typed);
  EXPECT_EQ(run.Log()[20], "CAB = 0.00001");
}

TEST_F(Dump, EveryEarlyEndClosesBothFilesWithWhatTheRunReached) {
  const DumpRun run{programs::Duolex(), dir};
  run.Run();

  // Too many points: the parameter lines only, an empty CSV.
  EXPECT_EQ(run.RunError({{"FINC", "0.0001"}}),
            "Too many data points 200001 \r\nMax 25001 - increase frequency increment or reduce range");
  EXPECT_TRUE(run.Csv().empty());
  EXPECT_EQ(run.Log().size(), 17u);

  // An arithmetic fault in the sweep: the lines of the points before it.
  EXPECT_EQ(run.RunError({{"FMIN", "1e307"}, {"FMAX", "1.7e308"}, {"FINC", "1e307"}}), "Floating point overflow");
  EXPECT_EQ(run.Csv().size(), 1u);  // 2 Omega overflows at the second point
  EXPECT_EQ(run.Log().size(), 17u + 289u);

  // A later run replaces both files entirely.
  run.Run({{"FMIN", "0"}, {"FMAX", "1"}, {"FINC", "0.5"}});
  EXPECT_EQ(run.Csv().size(), 4u);
  EXPECT_EQ(run.Log().size(), 17u + 289u);
  EXPECT_EQ(run.Log()[4], "FMIN = 0");

  // A run without the dump leaves the files of the last dump as they are.
  engine::Run(testing_support::Values(duolex::TwoSpin(), {{"FMIN", "0"}, {"FMAX", "1"}, {"FINC", "0.25"}}));
  EXPECT_EQ(run.Csv().size(), 4u);
}

// A link, a FIFO, a folder or another user's file at either name refuses the
// dump before either file is truncated: the other file keeps the last run.
TEST_F(Dump, RefusesLinksAndForeignFilesAndTruncatesNothing) {
  const fs::path victim = dir / "precious.txt";
  { std::ofstream(victim) << "keep me\n"; }
  const fs::path csv = dir / "NMR.csv", log = dir / "NMR.log";

  struct Plant {
    const char* reason;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Plant> plants = {
      {"it is a symbolic link", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
      {"it is a symbolic link", [&](const fs::path& at) { fs::create_symlink(dir / "nowhere", at); }},
      {"it has other hard links", [&](const fs::path& at) { fs::create_hard_link(victim, at); }},
      {"it is not a regular file", [&](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"it is not a regular file", [&](const fs::path& at) { fs::create_directory(at); }},
  };
  for (const fs::path& planted : {csv, log}) {
    const fs::path& other = planted == csv ? log : csv;
    for (const auto& plant : plants) {
      SCOPED_TRACE(planted.filename().string() + ": " + plant.reason);
      { std::ofstream(other) << "the last run\r\n"; }
      plant.make(planted);
      const DumpRun run{programs::Duolex(), dir};
      EXPECT_EQ(run.RunError(), "Refused to write " + planted.string() + ": " + plant.reason);
      EXPECT_EQ(Lines(other), std::vector<std::string>{"the last run"});
      fs::remove_all(planted);
      fs::remove_all(other);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");

  // A file of another user (only root can make one here).
  if (::geteuid() == 0) {
    { std::ofstream(csv) << "the last run\r\n"; }
    { std::ofstream(log) << "theirs\n"; }
    ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
    const DumpRun run{programs::Duolex(), dir};
    EXPECT_EQ(run.RunError(), "Refused to write " + log.string() + ": it belongs to another user");
    EXPECT_EQ(fs::file_size(log), 7u);
    EXPECT_EQ(Lines(csv), std::vector<std::string>{"the last run"});
  }
}

// Two runs dumping into one folder at once: the second waits until the first
// has closed both files, so that each pair is whole and from one run; a dump
// held longer than any run takes is refused with the files left as they are.
TEST_F(Dump, ASecondRunWaitsUntilTheFirstHasClosedThePair) {
  const fs::path csv = dir / "NMR.csv", log = dir / "NMR.log";
  { std::ofstream(csv) << "the first run\r\n"; }
  { std::ofstream(log) << "the first run\r\n"; }
  // The first run, still writing: the lock on its log.
  const int first = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(first, LOCK_EX), 0);

  try {
    engine::DumpFiles waited(dir.string(), std::chrono::milliseconds(50));
    ADD_FAILURE() << "no refusal";
  } catch (const engine::InputOutputError& error) {
    EXPECT_EQ(std::string(error.what()), "Refused to write " + log.string() +
                                             ": another run is writing it and has not finished within 50 ms");
  }

  const DumpRun second{programs::Trilex(), dir};
  std::thread secondRun([&] { second.Run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Lines(csv), std::vector<std::string>{"the first run"});
  EXPECT_EQ(Lines(log), std::vector<std::string>{"the first run"});
  ::close(first);
  secondRun.join();
  const auto csvLines = second.Csv(), logLines = second.Log();
  ASSERT_EQ(csvLines.size(), 802u);
  EXPECT_EQ(std::vector<std::string>(logLines.end() - 802, logLines.end()), csvLines);
}

TEST_F(Dump, InputOutputErrorsNameTheFile) {
  const DumpRun missing{programs::Duolex(), dir / "missing"};
  EXPECT_EQ(missing.RunError(), "Cannot create " + (dir / "missing" / "NMR.csv").string() + ": No such file or directory");

  // A file-size limit makes the writes of the log fail part-way.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const DumpRun full{programs::Trilex(), dir};
  const std::string error = full.RunError();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(error, "Cannot write " + (dir / "NMR.log").string() + ": File too large");
}

// A 16 KiB file system at `dir`, in a mount namespace of this process's own.
bool MountSmallDisk(const fs::path& dir) {
  const int flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
  return ::unshare(flags) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") == 0;
}

// A run with the dump switched on, then one with it off: how the first ended,
// how many points it kept, any broken rule of the run, and whether the
// second completed, as one line.
std::string DumpFaultRun(const programs::Program& program, const fs::path& directory) {
  const engine::ParameterSet values(program.model());
  const auto faulted = testing_support::CheckedRun(program, values, {0, {}, directory.string()});
  const auto next = testing_support::CheckedRun(program, values);
  return faulted.message + " | " + std::to_string(faulted.written) + " points | " + faulted.violation + " | " +
         (next.kind == testing_support::RunVerdict::Completed ? "next run completes" : next.message);
}

TEST_F(Dump, EveryFaultAtTheDumpFolderEndsTheRunWithItsMessageAndTheProgramGoesOn) {
  ::chmod(dir.c_str(), 0755);  // "nobody" must reach the folders inside
  const fs::path victim = dir / "victim.txt";
  { std::ofstream(victim) << "keep me\n"; }
  const fs::path readOnly = dir / "read-only", planted = dir / "planted", foreign = dir / "foreign",
                 full = dir / "full";
  for (const auto& folder : {readOnly, planted, foreign, full}) fs::create_directory(folder);
  ::chmod(readOnly.c_str(), 0555);
  fs::create_symlink(victim, planted / "NMR.csv");
  { std::ofstream(foreign / "NMR.csv") << "theirs\n"; }
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((foreign / "NMR.csv").c_str(), 65534, 65534), 0);
  }

  const std::string tail = " | 0 points |  | next run completes";
  struct Case {
    const char* fault;
    std::function<std::string()> run;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"missing folder", [&] { return DumpFaultRun(programs::Duolex(), dir / "missing"); },
       "Cannot create " + (dir / "missing" / "NMR.csv").string() + ": No such file or directory" + tail},
      {"read-only folder",
       [&] { return InChild([&] { return BecomeNobody() ? DumpFaultRun(programs::Duolex(), readOnly) : "no nobody"; }); },
       "Cannot create " + (readOnly / "NMR.csv").string() + ": Permission denied" + tail},
      {"planted symbolic link", [&] { return DumpFaultRun(programs::Trilex(), planted); },
       "Refused to write " + (planted / "NMR.csv").string() + ": it is a symbolic link" + tail},
      {"full disk",
       [&] {
         return InChild([&] { return MountSmallDisk(full) ? DumpFaultRun(programs::Trilex(), full) : "no mount"; });
       },
       // The log's matrix lines fill the disk before the first point is stored.
       "Cannot write " + (full / "NMR.log").string() + ": No space left on device" + tail},
  };
  for (const auto& c : cases) {
    const std::string outcome = c.run();
    if (outcome == "no mount") {
      std::printf("full disk not tried: this machine lets the test mount no file system\n");
      continue;
    }
    EXPECT_EQ(outcome, c.expected) << c.fault;
  }
  if (root) {
    EXPECT_EQ(DumpFaultRun(programs::Duolex(), foreign),
              "Refused to write " + (foreign / "NMR.csv").string() + ": it belongs to another user" + tail);
    EXPECT_EQ(fs::file_size(foreign / "NMR.csv"), 7u);
  }
  EXPECT_TRUE(fs::is_symlink(planted / "NMR.csv"));
  EXPECT_EQ(fs::file_size(victim), 8u);
  EXPECT_TRUE(fs::is_empty(readOnly));
  EXPECT_TRUE(fs::is_empty(full));  // the small disk went with its child
}

}  // namespace
