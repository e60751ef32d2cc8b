// Saving completely or not at all, and reading a spectrum file from disk.
#include "formats/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/errors.h"
#include "formats/format_error.h"
#include "formats/measured_spectrum.h"

namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "formats_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    oldMask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(oldMask_);
    fs::remove_all(folder_);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Every entry of the folder, so that a left-over temporary file shows.
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {})); }

  fs::path folder_;
  mode_t oldMask_ = 022;
};

TEST_F(AtomicFile, CreatesAndReplacesKeepingPermissions) {
  const fs::path path = folder_ / "run.csv";
  formats::WriteFileAtomically(path.string(), "1,2\n");
  EXPECT_EQ(Read(path), "1,2\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));

  fs::permissions(path, fs::perms(0600));
  formats::WriteFileAtomically(path.string(), "3,4\n5,6\n");
  EXPECT_EQ(Read(path), "3,4\n5,6\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFile, WritesThroughASymbolicLink) {
  const fs::path target = folder_ / "target.par";
  const fs::path link = folder_ / "link.par";
  std::ofstream(target) << "old";
  fs::create_symlink(target, link);
  formats::WriteFileAtomically(link.string(), "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(AtomicFile, FailsWithoutLeavingAnythingBehind) {
  const fs::path missing = folder_ / "no such folder" / "run.csv";
  try {
    formats::WriteFileAtomically(missing.string(), "x");
    ADD_FAILURE() << "no error";
  } catch (const engine::InputOutputError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write " + missing.string() + ": No such file or directory");
  }
  const fs::path directory = folder_ / "a folder";
  fs::create_directory(directory);
  EXPECT_THROW(formats::WriteFileAtomically(directory.string(), "x"), engine::InputOutputError);
  EXPECT_EQ(Entries(), 1u);
  EXPECT_TRUE(fs::is_empty(directory));
}

// A device or a pipe is written into and stays what it is.
TEST_F(AtomicFile, WritesIntoDevicesAndPipesAsTheyAre) {
  formats::WriteFileAtomically("/dev/null", "spectrum");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = Read(pipe); });
  formats::WriteFileAtomically(pipe.string(), "through the pipe");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(AtomicFile, ReadSpectrumFileNamesTheFileInEveryError) {
  const fs::path path = folder_ / "m.csv";
  std::ofstream(path) << "1,2\n2,x\n";
  try {
    formats::ReadSpectrumFile(path.string());
    ADD_FAILURE() << "no error";
  } catch (const formats::FormatError& error) {
    EXPECT_EQ(std::string(error.what()), path.string() + ", line 2: column 2: \"x\" is not a number");
  }
  EXPECT_THROW(formats::ReadSpectrumFile((folder_ / "none.csv").string()), engine::InputOutputError);
  EXPECT_THROW(formats::ReadSpectrumFile(folder_.string()), engine::InputOutputError);
}

}  // namespace
