// A write() that returns 0 (no byte written, no error) must end a save with
// an error instead of being retried forever. No file system does this on
// demand, so this test puts its own write() in front of the C library's for
// the code it links: while `stalled` is set, every write makes no progress.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/dump.h"
#include "engine/errors.h"
#include "formats/atomic_file.h"
#include "tests/process_support.h"

namespace {

std::atomic<bool> stalled{false};

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t count) {
  if (stalled) return 0;
  return ::syscall(SYS_write, fd, data, count);
}

namespace {

namespace fs = std::filesystem;

// Each save under stalled writes, in a child process that a retry loop
// cannot hang (it ends by its alarm), as the message it ended with.
std::string StalledSave(const std::function<void()>& save) {
  return testing_support::InChild(
      [&] {
        std::string message = "no error";
        stalled = true;
        try {
          save();
        } catch (const engine::InputOutputError& error) {
          message = error.what();
        }
        stalled = false;
        return message;
      },
      5);
}

TEST(StalledWrite, EndsEverySaveWithAnError) {
  std::string pattern = (fs::temp_directory_path() / "stalled_write_test.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;

  EXPECT_EQ(StalledSave([&] {
              engine::DumpFiles dump(folder.string());
              dump.Log.WriteLine("FNORM = 1");
              dump.Close();
            }),
            "Cannot write " + (folder / "NMR.log").string() + ": Input/output error");
  EXPECT_EQ(StalledSave([&] { formats::WriteFileAtomically((folder / "run.csv").string(), "1,2\n"); }),
            "Cannot write " + (folder / "run.csv").string() + ": Input/output error");
  // The dump's two files, and no temporary file beside the CSV.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);
  fs::remove_all(folder);
}

}  // namespace
