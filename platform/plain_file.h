#pragma once
// Reading a file a player names on the command line, which may be anything
// the host has under a name: a FIFO that blocks whoever opens it, a link to
// /dev/zero that never ends, a device. The file is opened without blocking,
// looked at through its descriptor before anything is read, and read no
// further than the caller's limit.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

struct PlainFileRead {
  enum class Outcome { read, not_a_file, too_large, failed };
  Outcome outcome = Outcome::read;
  std::string bytes;        // read: every byte of the file
  std::string what_it_is;   // not_a_file: "a folder", "a FIFO", "a character device", ...
  std::uint64_t size = 0;   // too_large: the size the file has (at least limit + 1)
  std::error_code error;    // failed: why it could not be opened or read

  explicit operator bool() const { return outcome == Outcome::read; }
};

// The bytes of the regular file `file` (a link counts as what it leads to),
// at most `limit` of them: a file of more is too_large, and no more than
// limit + 1 bytes are ever read, even from a file that grows meanwhile.
PlainFileRead read_plain_file(const std::filesystem::path& file, std::uint64_t limit);

}  // namespace platform
