// The error of a file that cannot be read or written as asked. Its message
// names the file, the line when there is one, and what is wrong, e.g.
//   measured.jdx, line 14: Y check value 1234 does not match 1233 (end of line 13)
#pragma once

#include <string>

#include "engine/errors.h"

namespace formats {

class FormatError : public engine::Error {
 public:
  using engine::Error::Error;
};

// A table with more than two columns read without a Y column given: the
// reader cannot tell which column is the signal, and the caller may ask.
class ColumnChoiceNeeded : public FormatError {
 public:
  ColumnChoiceNeeded(const std::string& message, int columns) : FormatError(message), columns_(columns) {}
  int Columns() const { return columns_; }

 private:
  int columns_;
};

}  // namespace formats
