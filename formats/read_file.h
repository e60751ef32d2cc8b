// Reading a file whole, with a bound: a reader takes every byte of a file or
// nothing, and never more than its format can reasonably hold, so that a
// device such as /dev/zero or a FIFO that keeps writing ends with a message
// instead of taking every byte of memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace formats {

// The most a reader takes of a file, and what the file is for the message.
struct ReadLimit {
  std::size_t bytes;
  std::string_view what;  // "a parameter file"
};

// Every byte of the file at `path`. Throws engine::InputOutputError
// "Cannot read PATH: reason" when the file cannot be opened, is a folder,
// fails to read at any point (an I/O error after the first bytes included:
// nothing partial is returned), or holds more than `limit.bytes`:
//   Cannot read big.par: more than 1 MiB (1048576 bytes), the most a parameter file holds
// A device or a FIFO is read until it ends or passes the limit.
std::string ReadFileWhole(const std::string& path, const ReadLimit& limit);

// The same from a descriptor open for reading; `name` stands for the file in
// the messages. The descriptor is not closed.
std::string ReadWhole(int fd, std::string_view name, const ReadLimit& limit);

}  // namespace formats
