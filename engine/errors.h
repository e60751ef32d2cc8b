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

// A text that is not a number. Raised while a run reads the edits of its
// window, it names the edit whose text it is ("VAt"), so that the window can
// mark that edit; otherwise the edit is empty.
class ConversionError : public Error {
 public:
  using Error::Error;
  ConversionError(const std::string& message, std::string edit) : Error(message), edit_(std::move(edit)) {}
  const std::string& Edit() const { return edit_; }

 private:
  std::string edit_;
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
