// Errors that end a handler or a run. The window shows their message in an
// error box and carries on; cwnmr prints it and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not a number. Where the text is a key's value it names
// the key ("VA"), so that a front end can point at it; otherwise the key is
// empty.
class ConversionError : public Error {
 public:
  using Error::Error;
  ConversionError(const std::string& message, std::string key) : Error(message), key_(std::move(key)) {}
  const std::string& Key() const { return key_; }

 private:
  std::string key_;
};

// Division by zero, invalid operation or overflow in a run.
class ArithmeticError : public Error {
 public:
  using Error::Error;
};

// A dump file that cannot be created, written or closed.
class InputOutputError : public Error {
 public:
  using Error::Error;
};

}  // namespace engine
