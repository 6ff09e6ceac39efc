#pragma once
// The host folder members are unpacked into, opened once: every file is
// made, stamped, renamed and looked at by its name inside the folder, so no
// path is looked up again for each of them, and a new file is written
// through a temporary one that takes its name only once it is complete.
// Where the file system can, the temporary file has no name at all
// (O_TMPFILE): a kill leaves nothing of it, and it takes its name in one
// link, which costs less than a create under a name of its own and a
// rename.
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/host_result.h"
#include "platform/unique_fd.h"

namespace platform {

class UnpackFolder {
 public:
  UnpackFolder() = default;
  UnpackFolder(const UnpackFolder&) = delete;
  UnpackFolder& operator=(const UnpackFolder&) = delete;

  HostResult open(const std::filesystem::path& folder);
  bool is_open() const { return static_cast<bool>(fd_); }
  const std::filesystem::path& path() const { return path_; }

  enum class Entry { none, file, directory };
  // What `name` is: a link counts as what it leads to, or as a file when
  // it leads nowhere (replacing it replaces the link, not what it names).
  Entry entry(const std::string& name) const;

  // A file being made in the folder under a name of its own; it takes the
  // name of the file it is for only once it is complete (commit), and is
  // removed when it goes without that, so that a failure on the way leaves
  // neither a half-written file nor the temporary one.
  class NewFile {
   public:
    NewFile() = default;
    ~NewFile() { discard(); }
    NewFile(NewFile&& other) noexcept { *this = std::move(other); }
    NewFile& operator=(NewFile&& other) noexcept;

    bool is_open() const { return static_cast<bool>(fd_); }
    // Writes all of `bytes`.
    HostResult write(const char* bytes, std::size_t length);
    // Stamps the file with `modified` (the contents matter more: a failure
    // there is ignored) and closes a named one; a failure when the close
    // reports that the bytes could not be written. A file without a name
    // stays open until it has one (it could not be named otherwise).
    HostResult finish(std::time_t modified);
    // Then gives it the name `target`, replacing what is there.
    HostResult commit(const std::string& target);
    // Gives it the name `target` only where nothing bears that name:
    // EEXIST otherwise, and the file stays as it was, for another commit.
    HostResult commit_as_new(const std::string& target);
    void discard();

   private:
    friend class UnpackFolder;
    bool is_unnamed() const { return name_.empty() && fd_; }
    HostResult link_as(const std::string& name);
    HostResult close_after_link(const std::string& name);
    int folder_ = -1;  // the folder's descriptor, which outlives the file
    const std::filesystem::path* folder_path_ = nullptr;  // the folder's, for the names of replacements
    UniqueFd fd_;
    std::string name_;  // empty for a file without a name
    bool finished_ = false;
  };
  // Creates `name`, which must not exist yet, for writing, as `file`; on a
  // failure `file` is not open (EEXIST when the name is taken).
  HostResult create(const std::string& name, NewFile& file) const;
  // Creates a file for writing as `file`: without a name where the file
  // system allows it, else under a replacement's name of its own
  // (new_replacement_name). Either way, the new files that killed makers
  // left in the folder are removed first (once per folder and process).
  HostResult create(NewFile& file) const;

 private:
  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace platform
