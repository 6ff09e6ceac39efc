#pragma once
// A batch file read line by line through the platform's text files. The
// file is opened afresh for every line and read on from where the last one
// ended, as DOS does, so that a program may rewrite the lines still to come
// before they run.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform {
class FileSystem;
}

namespace shell {

class BatchFile {
 public:
  BatchFile(platform::FileSystem& fs, std::string dos_path)
      : fs_(&fs), dos_path_(std::move(dos_path)) {}

  // The next line without its CR LF; nothing at the end of the file or at
  // a Ctrl-Z. A file that cannot be opened (any more) is the RunTimeError
  // of its opening: 53 or 76 when it has gone.
  std::optional<std::string> next_line();

 private:
  platform::FileSystem* fs_;
  std::string dos_path_;
  std::uint64_t offset_ = 0;  // where the next line starts
};

}  // namespace shell
