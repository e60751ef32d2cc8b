// Reading a file whole: every byte or an error naming the file, a read error
// after the first bytes included, and never more than the reader's limit,
// whatever the file is (a regular file, a device, a FIFO that keeps writing).
#include "formats/read_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/errors.h"
#include "formats/measured_spectrum.h"
#include "formats/parameter_file.h"

namespace {

namespace fs = std::filesystem;

constexpr formats::ReadLimit kSmall{1000, "a test file"};

class ReadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "read_file_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Write(const char* name, const std::string& content) const {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  // The message of the error that reading `path` raises; "" when it reads.
  static std::string ErrorOf(const std::string& path, const formats::ReadLimit& limit = kSmall) {
    try {
      formats::ReadFileWhole(path, limit);
    } catch (const engine::InputOutputError& error) {
      return error.what();
    }
    return "";
  }
  fs::path folder_;
};

TEST_F(ReadFile, ReadsEveryByteUpToTheLimit) {
  const std::string bytes = std::string("a\0b\r\n", 5) + std::string(995, 'x');
  EXPECT_EQ(formats::ReadFileWhole(Write("full", bytes), kSmall), bytes);
  EXPECT_EQ(formats::ReadFileWhole(Write("empty", ""), kSmall), "");
  EXPECT_EQ(formats::ReadFileWhole("/dev/null", kSmall), "");
}

TEST_F(ReadFile, RefusesWhatCannotBeReadWholeNamingTheFile) {
  const std::string over = Write("over", std::string(1001, 'x'));
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {over, "Cannot read " + over + ": more than 1000 bytes, the most a test file holds"},
      {"/dev/zero", "Cannot read /dev/zero: more than 1000 bytes, the most a test file holds"},
      {folder_.string(), "Cannot read " + folder_.string() + ": Is a directory"},
      {(folder_ / "none").string(), "Cannot read " + (folder_ / "none").string() + ": No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.path), c.message);
  // The limits of the two kinds of file the programs read, in MiB.
  EXPECT_EQ(ErrorOf("/dev/zero", formats::kParameterFileLimit),
            "Cannot read /dev/zero: more than 1 MiB (1048576 bytes), the most a parameter file holds");
  EXPECT_EQ(formats::kSpectrumFileLimit.bytes, formats::kMaxSpectrumPoints * 64);
}

// A FIFO whose writer never stops ends at the limit.
TEST_F(ReadFile, AnEndlessFifoEndsAtTheLimit) {
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string chunk(4096, 'y');
    while (fd >= 0 && ::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  });
  EXPECT_EQ(ErrorOf(fifo.string()), "Cannot read " + fifo.string() + ": more than 1000 bytes, the most a test file holds");
  writer.join();
}

// A read that fails after the first bytes came in: the master side of a
// terminal whose other side has closed gives its data, then EIO. Nothing of
// what came before is returned.
TEST_F(ReadFile, AReadErrorAfterTheFirstBytesIsAnError) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal to read from";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const std::string text = "# duolex parameters\nAJB = 3\n";
  ASSERT_EQ(::write(terminal, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(terminal);
  try {
    const std::string got = formats::ReadWhole(master, "terminal", kSmall);
    ADD_FAILURE() << "read " << got.size() << " bytes without an error";
  } catch (const engine::InputOutputError& error) {
    EXPECT_STREQ(error.what(), "Cannot read terminal: Input/output error");
  }
  ::close(master);
}

}  // namespace
