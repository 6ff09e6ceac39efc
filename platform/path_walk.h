#pragma once
// The walk from a DOS path into the host folders of its drive: DOS names
// matched to host entries folder by folder, and the rule that a path never
// leaves its drive's folder. Internal to platform/: the file system's own.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/folder_cache.h"

namespace platform {

bool host_is_directory(const std::filesystem::path& p);  // links followed
bool host_exists(const std::filesystem::path& p);        // a link itself counts

// The entry names of a host folder, or nothing (errno set) when it cannot
// be read.
std::optional<std::vector<std::string>> host_entries(const std::filesystem::path& dir);

// The DOS names of a host folder's entries. The short names given to long
// host names are remembered per folder in `cache` (see dos_names_of).
FolderNames folder_names(const std::filesystem::path& dir, const std::vector<std::string>& entries,
                         ShortNameCache& cache);

// The host entry of folder `dir` that DOS knows as `name`, if any. This is
// the one place where DOS names meet host names.
std::optional<std::string> find_entry(const std::filesystem::path& dir, std::string_view name,
                                      ShortNameCache& cache);

// How far a DOS path leads into the host folders.
struct Walk {
  std::string host;                    // host path of the matched part (a string: most walks need no path)
  std::vector<std::string> names;      // host names of the matched components
  std::vector<std::string> dos_names;  // their DOS names
  bool complete = false;               // every component matched
  bool stopped_in_directory = false;   // the unmatched component's folder exists
  struct stat facts {};                // when complete: the entry's, links followed (zero when that fails)
  int facts_error = 0;                 // errno of following the link when that failed (dangling, a loop)
};

// DOS has no links, and a drive is the folder it is mapped onto: every DOS
// path stays inside it. A host entry that is a symlink whose real location
// (links resolved) lies outside the drive's folder is refused with
// "Permission denied", DOS's access denied, for every operation that names
// it: reading, writing, creating over it, renaming, deleting, changing into
// it. Listings still show its name, as DOS shows a file it cannot open.
// Links that stay inside the drive work as the entries they lead to. This
// walk is where every DOS path becomes a host path, so the rule holds for
// the whole stand-in.
void refuse_if_outside(const std::filesystem::path& root, const std::filesystem::path& entry);

// The walk of `components` from the drive folder `root`, as far as they
// match; refuse_if_outside for every entry on the way. With `folders`, it
// starts at the folder of the last component when a walk found it before
// (see FolderCache), and keeps the folders it finds.
Walk walk(const std::filesystem::path& root, const std::vector<std::string>& components, ShortNameCache& cache,
          FolderCache* folders = nullptr);

// The walk to an existing directory: 76 when it does not exist.
Walk walk_to_folder(const std::filesystem::path& root, const std::vector<std::string>& components,
                    ShortNameCache& cache, std::string_view shown, FolderCache* folders = nullptr);

// The existing host folder that holds the entry a path's `components`
// name, and the entry's name as given. `shown` is the path for errors: 64
// for the root (it names no entry), 76 when the folder does not exist.
struct ParentFolder {
  std::filesystem::path host;
  std::string name;
};
ParentFolder parent_folder(const std::filesystem::path& root, std::vector<std::string> components,
                           ShortNameCache& cache, std::string_view shown, FolderCache* folders = nullptr);

// A drive's folder as the walk compares it: links resolved, no trailing
// slash.
std::filesystem::path normalised_folder(const std::filesystem::path& folder);

// The DOS components of `host` inside the drive folder `root`, if DOS sees
// every component.
std::optional<std::vector<std::string>> components_inside(const std::filesystem::path& root,
                                                          const std::filesystem::path& host,
                                                          ShortNameCache& cache);

}  // namespace platform
