#pragma once
// The folders the file system's walks have found (see path_walk.h), kept by
// the file system between walks.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

// Folders that walks have found, so that the walk to a file of a known
// folder looks at the file alone: by drive folder and DOS names in
// capitals. Only folders reached without a link are kept (a link is
// checked at every walk), and all of them are forgotten when the host's
// folders may have changed (a child program ran, an entry was renamed, the
// program waited for a key: see host_changes.h), or when a name is not
// found in a folder that is no longer the one found.
struct FolderCache {
  struct Folder {
    std::string host;                    // its host path
    std::vector<std::string> names;      // host names of its components
    std::vector<std::string> dos_names;  // their DOS names
    std::uint64_t device = 0, inode = 0;  // which folder it was
  };
  std::uint64_t changes = 0;  // host_changes() when filled
  std::map<std::string, Folder, std::less<>> folders;
};

}  // namespace platform
