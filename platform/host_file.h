#pragma once
// Binary host files read and rewritten at any position, for a program that
// rewrites a large file of its own (the archiver): reads come from a block
// kept in memory and writes leave in large pieces, so that small reads,
// seeks and writes cost no system call each. Failures are HostResults.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/host_result.h"
#include "platform/unique_fd.h"

namespace platform {

class HostFileReader {
 public:
  HostFileReader() = default;
  ~HostFileReader();
  HostFileReader(const HostFileReader&) = delete;
  HostFileReader& operator=(const HostFileReader&) = delete;

  HostResult open(const std::filesystem::path& file);
  void close();
  bool is_open() const { return static_cast<bool>(fd_); }
  // Size and modification time (seconds since 1970) of the open file.
  HostResult size_and_time(std::uint64_t& size, std::int64_t& mtime);
  // Reads up to `length` bytes at `offset`, their count into `got`: fewer
  // only at the end of the file; on a failure `got` is 0.
  HostResult read(std::uint64_t offset, void* out, std::size_t length, std::size_t& got);
  // Every byte of the open file, into `out`: a failure (and `out` empty)
  // when a read fails, or when the file holds more than `limit` bytes
  // (EFBIG), so that a file that grows while it is read never takes more
  // memory than allowed.
  HostResult read_all(std::string& out, std::uint64_t limit = UINT64_MAX);

 private:
  UniqueFd fd_;
  std::unique_ptr<char[]> block_;  // room for one block
  std::uint64_t block_start_ = 0;
  std::size_t block_length_ = 0; // bytes of the file from block_start_ held in block_
};

// Every byte of the host file `file` into `out`, as HostFileReader's
// read_all: the one way platform reads a whole host file.
HostResult read_host_file(const std::filesystem::path& file, std::string& out, std::uint64_t limit = UINT64_MAX);

// The one way a file is replaced whole: a new file beside `target` (beside
// the file a link points to, when target is a link: the link stays and the
// file it names is replaced), written, put on disk, renamed over target,
// and target's folder put on disk, every step's result checked. Until
// commit() target is untouched; without it the new file is removed.
//
// The new file is ".karvo-PID-N.new": no DOS name, so no DOS program sees it
// half written, and the process id of its maker, so that a later
// replacement in the same folder removes what a killed maker left (once per
// folder and process), whoever made it.
class HostFileReplacement {
 public:
  HostFileReplacement() = default;
  ~HostFileReplacement();
  HostFileReplacement(const HostFileReplacement&) = delete;
  HostFileReplacement& operator=(const HostFileReplacement&) = delete;

  // Creates the new file, with target's permissions when target exists.
  HostResult begin(const std::filesystem::path& target);
  // The file that commit() replaces: target, or the file its link names.
  const std::filesystem::path& target() const { return target_; }
  bool is_open() const { return static_cast<bool>(fd_); }
  // Writes at the current position, which then moves past the bytes.
  HostResult write(const void* bytes, std::size_t length);
  void seek(std::uint64_t position);  // the next write's position; never fails
  std::uint64_t tell() const { return position_; }
  std::uint64_t size() const;  // the end of what was written so far
  // Writes what is held, flushes the file to disk, renames it over target
  // and flushes target's folder.
  HostResult commit();
  // The same for a file that must not replace anything: when target exists
  // by then, nothing is renamed, the new file is removed and the failure is
  // EEXIST.
  HostResult commit_as_new();
  void discard();

 private:
  HostResult flush();
  HostResult finish(bool replace);
  HostResult fail(int error);
  UniqueFd fd_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::string held_;               // bytes of the file from held_start_, not yet written
  std::uint64_t held_start_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t written_end_ = 0;  // the end of what reached the file
};

// `target` replaced whole by `bytes`, as above.
HostResult replace_file(const std::filesystem::path& target, std::string_view bytes);
// `target` made with `bytes`, as commit_as_new(): EEXIST when it exists by
// then.
HostResult create_file(const std::filesystem::path& target, std::string_view bytes);

// A name for a new file in `folder` that takes another's place once it is
// complete, made by other means than HostFileReplacement (a member being
// unpacked): the replacement's own (".karvo-PID-N.new"), and the same
// removal of the files of dead makers in the folder first.
std::string new_replacement_name(const std::filesystem::path& folder);

// `target` made with `bytes` straight under its own name (O_EXCL: EEXIST
// when it exists), flushed to disk before it is closed; a failure removes
// what was written. For a file under a name nobody reads until it is
// renamed into place (a staged file of a commit of several files).
HostResult create_file_in_place(const std::filesystem::path& target, std::string_view bytes);
// rename(2) that never replaces: EEXIST when `to` exists.
HostResult rename_as_new(const std::filesystem::path& from, const std::filesystem::path& to);

// True when `name` is the new file of a replacement (.karvo-PID-N.new).
bool is_replacement_file(std::string_view name);

// Removes the new files of replacements in `folder` whose makers are gone:
// a process killed before its rename leaves one, which nothing would ever
// finish. Looked for once per folder and process: by the first replacement
// there, or before, by a program's start (sweep_stale_replacements), or by
// a DOS listing of the folder (below).
void remove_stale_replacements(const std::filesystem::path& folder);
// The same over the folder's entries as just listed (`names`), without a
// listing of its own: a listing of a folder of thousands of entries costs
// more than the unpacking of a world.
void remove_stale_replacements(const std::filesystem::path& folder, const std::vector<std::string>& names);

// What the host tells of an entry by its path (one stat: a link counts as
// what it leads to). An entry that cannot be looked at (a link to nothing,
// a folder on the way that may not be searched) is missing.
struct HostFileStatus {
  enum class Type { missing, file, directory, other };
  Type type = Type::missing;
  std::uint64_t size = 0;
  std::int64_t modified = 0;      // seconds since 1970
  std::uint32_t permissions = 0;  // the mode's 07777 bits
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool is_file() const { return type == Type::file; }
  // Whether both are one entry (two paths to it: a link, a second drive
  // on the same folder); never for a missing one.
  bool is_same_entry(const HostFileStatus& other) const;
};
HostFileStatus host_file_status(const std::filesystem::path& path);

// Removes a file; one that is not there counts as removed.
std::error_code remove_host_file(const std::filesystem::path& file);

// The names in a host folder, "." and ".." left out, in the host's order.
std::vector<std::string> host_folder_names(const std::filesystem::path& folder, std::error_code& error);

}  // namespace platform
