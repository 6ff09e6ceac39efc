#pragma once
// A bad command line given to a DOS program: what() is the message for the
// user. The program's main catches it, shows the message and ends with a
// failure status, so every program reports a misuse the same way.
#include <stdexcept>

namespace platform {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
