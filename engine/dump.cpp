/*
 * Opens NMR.csv and NMR.log so that a planted link or FIFO is refused before anything is
 * truncated, then buffers their lines and writes them out with WriteAll. DumpFiles calls
 * TextFile's steps in a fixed order: open and check, Lock, Truncate, then WriteLine and Close.
 * Fail and Refuse close the descriptor and set it to -1 before throwing. The destructor then does
 * nothing; otherwise it writes out the buffer and closes.
 */
#include "engine/dump.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/errors.h"

namespace engine {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// Why an existing path is no place to write the dump, or nullptr.
const char* RefusalReason(const struct stat& status) {
  // Only lstat can report a link: fstat on an opened descriptor describes the file itself.
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (status.st_uid != ::geteuid()) return "it belongs to another user";
  if (status.st_nlink != 1) return "it has other hard links";
  return nullptr;
}

std::string DurationText(std::chrono::milliseconds wait) {
  // 60000 ms reads "60 s"; 1500 ms stays "1500 ms".
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

TextFile::TextFile(std::string path) : path_(std::move(path)) {
  // O_NOFOLLOW makes the open fail on a link at the last component. O_NONBLOCK keeps the open of a
  // FIFO from waiting for a reader.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int error = errno;
    struct stat status {};
    // A failed open is explained by what lies at the path when lstat can tell; otherwise the errno
    // of the open is reported.
    if (::lstat(path_.c_str(), &status) == 0) {
      if (const char* reason = RefusalReason(status)) Refuse(reason);
    }
    Fail("create", error);
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0) Fail("create", errno);
  // The file actually opened is checked, whatever lstat may have seen at the path.
  if (const char* reason = RefusalReason(status)) Refuse(reason);
  // Clearing the status flags makes writes block again once the file is known to be a regular one.
  if (::fcntl(fd_, F_SETFL, 0) != 0) Fail("create", errno);
  buffer_.reserve(kBufferSize);  // the sweep then writes without allocating
}

TextFile::~TextFile() {
  if (fd_ < 0) return;
  // An error has ended the run: keep what it wrote, then close.
  WriteAll(fd_, buffer_);
  ::close(fd_);
}

void TextFile::Lock(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The lock is polled every 10 ms rather than taken with a blocking call, so the wait ends at the
  // deadline.
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) Fail("lock", errno);
    if (std::chrono::steady_clock::now() >= deadline) {
      Refuse("another run is writing it and has not finished within " + DurationText(wait));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TextFile::Truncate() {
  if (::ftruncate(fd_, 0) != 0) Fail("create", errno);
}

void TextFile::Refuse(const std::string& reason) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw InputOutputError("Refused to write " + path_ + ": " + reason);
}

void TextFile::Fail(const char* action, int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw InputOutputError(std::string("Cannot ") + action + " " + path_ + ": " + std::strerror(error));
}

void TextFile::WriteLine(std::string_view text) {
  // The 2 is the CR LF. A line longer than the buffer is appended whole after the flush, and the
  // buffer grows.
  if (buffer_.size() + text.size() + 2 > kBufferSize) Flush();
  buffer_.append(text);
  buffer_.append("\r\n");
}

void TextFile::Flush() {
  if (const int error = WriteAll(fd_, buffer_); error != 0) Fail("write", error);
  buffer_.clear();
}

void TextFile::Close() {
  if (fd_ < 0) return;
  Flush();
  const int fd = fd_;
  // The descriptor is marked closed before close is called, so the destructor never closes it a
  // second time.
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    throw InputOutputError("Cannot close " + path_ + ": " + std::strerror(error));
  }
}

// Csv is constructed before Log (member order); if Log's constructor throws, Csv's destructor
// closes Csv without truncating it.
DumpFiles::DumpFiles(const std::string& directory, std::chrono::milliseconds wait)
    : Csv(directory + "/NMR.csv"), Log(directory + "/NMR.log") {
  Log.Lock(wait);
  // Truncation waits for the lock, so a waiting run never empties files another run is still
  // writing.
  Csv.Truncate();
  Log.Truncate();
}

void DumpFiles::Close() {
  Csv.Close();
  Log.Close();
}

}  // namespace engine
