#pragma once
// The one error of platform's ZIP files, apart from the reader so that the
// pieces the reader is made of (the directory walk, the undo record) give
// it without reaching back up to the reader.
#include <stdexcept>

namespace platform {

// What went wrong, in words for the user: "the central directory is
// damaged", "the member is damaged (wrong CRC)", ...
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
