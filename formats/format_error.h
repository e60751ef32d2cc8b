// The error of a file that cannot be read or written as asked. Its message
// names the file, the line when there is one, and what is wrong, e.g.
//   measured.jdx, line 14: Y check value 1234 does not match 1233 (end of line 13)
#pragma once

#include "engine/errors.h"

namespace formats {

class FormatError : public engine::Error {
 public:
  using engine::Error::Error;
};

}  // namespace formats
