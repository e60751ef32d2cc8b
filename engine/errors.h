// Errors that end a handler or a run. The window shows their message in an
// error box and carries on; cwnmr prints it and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not a number.
class ConversionError : public Error {
 public:
  using Error::Error;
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
