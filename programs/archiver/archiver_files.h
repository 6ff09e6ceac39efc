#pragma once
// DOS names for the archiver: list files, the files a name or pattern takes
// in the current directory, and the archive itself.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file.h"
#include "programs/archiver/archiver_options.h"

namespace platform {
class FileSystem;
}

namespace archiver {

// A list file that cannot be read; what() names it and says why. Thrown
// through the run to the program's own report (run_pkzip, run_pkunzip).
class ListFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Names and patterns in the order given, list files read (relative names
// inside them stay relative to the current directory).
std::vector<std::string> expand_names(const std::vector<FileName>& names_given, platform::FileSystem& fs);

struct FoundFile {
  std::string stored_name;      // last component in capitals
  std::filesystem::path host;   // where it lies on the host
  platform::HostFileStatus status;  // as it was found: size, time and rights
};

// The files (not directories) that a name or pattern takes; none when the
// name does not exist. Patterns take DOS-visible names in listing order.
std::vector<FoundFile> find_files(const std::string& name, platform::FileSystem& fs);

}  // namespace archiver
