// Saving completely or not at all, and reading a spectrum file from disk.
#include "formats/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/errors.h"
#include "formats/format_error.h"
#include "formats/measured_spectrum.h"
#include "tests/process_support.h"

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

// A node of a kernel device in the test's folder where the test may make
// one (as root), so that no test ever writes near the system's own nodes;
// otherwise the system's node itself.
fs::path Device(const fs::path& folder, const char* name, unsigned minor) {
  const fs::path node = folder / name;
  if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0) return node;
  return fs::path("/dev") / name;
}

std::string WriteError(const fs::path& path, std::string_view content) {
  try {
    formats::WriteFileAtomically(path.string(), content);
    return "";
  } catch (const engine::InputOutputError& error) {
    return error.what();
  }
}

// What stands at the path decides how the bytes go there: a device or a pipe
// (or a link to one) is written into and stays what it is, with its write
// errors reported; only a regular file is ever replaced, anything else is
// refused.
TEST_F(AtomicFile, WritesIntoDevicesAndPipesAndReplacesNothingButRegularFiles) {
  const fs::path null = Device(folder_, "null", 3), full = Device(folder_, "full", 7);
  const fs::path linkToFull = folder_ / "link-to-full", linkToLink = folder_ / "link-to-link";
  fs::create_symlink(full, linkToFull);
  fs::create_symlink(linkToFull, linkToLink);
  const fs::path subfolder = folder_ / "a folder";
  fs::create_directory(subfolder);
  const fs::path socket = folder_ / "socket";
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  struct Case {
    fs::path path;
    std::string error;
  };
  std::vector<Case> cases = {
      {null, ""},
      {full, "Cannot write " + full.string() + ": No space left on device"},
      {linkToLink, "Cannot write " + linkToLink.string() + ": No space left on device"},
      {subfolder, "Cannot write " + subfolder.string() + ": it is a folder"},
      {socket, "Cannot write " + socket.string() + ": it is a socket, not a file"},
  };
  const fs::path block = folder_ / "block";
  if (::mknod(block.c_str(), S_IFBLK | 0600, ::makedev(7, 0)) == 0) {
    cases.push_back({block, "Cannot write " + block.string() + ": it is a block device, not a file"});
  }
  for (const auto& c : cases) {
    const auto before = fs::symlink_status(c.path).type();
    EXPECT_EQ(WriteError(c.path, "spectrum"), c.error);
    EXPECT_EQ(fs::symlink_status(c.path).type(), before) << c.path;
  }
  ::close(socketFd);
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_TRUE(fs::is_empty(subfolder));

  const fs::path pipe = folder_ / "pipe", linkToPipe = folder_ / "link-to-pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, linkToPipe);
  for (const auto& path : {pipe, linkToPipe}) {
    std::string received;
    std::thread reader([&] { received = Read(pipe); });
    formats::WriteFileAtomically(path.string(), "through the pipe");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_TRUE(fs::is_symlink(linkToPipe));
}

// A file that the user may not write is refused and left as it is, as
// writing into it would be; a file the user may write keeps its owner, its
// group and its permissions where the user may give them.
TEST_F(AtomicFile, RefusesAFileTheUserMayNotWriteAndKeepsTheOwnerOfOneThatIsReplaced) {
  const bool root = ::geteuid() == 0;
  const fs::path readOnly = folder_ / "read-only.csv", foreign = folder_ / "foreign.csv";
  std::ofstream(readOnly) << "kept\n";
  std::ofstream(foreign) << "theirs\n";
  ::chmod(readOnly.c_str(), 0444);
  if (root) {
    // "nobody" owns the folder and the read-only file; root keeps the other.
    ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(readOnly.c_str(), 65534, 65534), 0);
  }
  const std::string refusals = testing_support::InChild([&] {
    if (!testing_support::BecomeNobody()) return std::string("no nobody");
    std::string errors = WriteError(readOnly, "new\n");
    if (root) errors += " | " + WriteError(foreign, "new\n");
    return errors;
  });
  std::string expected = "Cannot write " + readOnly.string() + ": Permission denied";
  if (root) expected += " | Cannot write " + foreign.string() + ": Permission denied";
  EXPECT_EQ(refusals, expected);
  EXPECT_EQ(Read(readOnly), "kept\n");
  EXPECT_EQ(Read(foreign), "theirs\n");
  EXPECT_EQ(Entries(), 2u);

  if (root) {
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    ::chmod(foreign.c_str(), 0640);
    formats::WriteFileAtomically(foreign.string(), "replaced\n");
    struct stat status {};
    ASSERT_EQ(::stat(foreign.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(foreign), "replaced\n");
  }
}

// Beyond the file size limit a write fails like any other: the old file
// stays and no temporary file is left (the signal would end the process).
TEST_F(AtomicFile, TheFileSizeLimitIsAWriteError) {
  const fs::path path = folder_ / "run.csv";
  std::ofstream(path) << "old\n";
  const std::string error = testing_support::InChild([&] {
    formats::TreatFileSizeLimitAsWriteError();
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return WriteError(path, std::string(10000, 'x'));
  });
  EXPECT_EQ(error, "Cannot write " + path.string() + ": File too large");
  EXPECT_EQ(Read(path), "old\n");
  EXPECT_EQ(Entries(), 1u);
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
