#pragma once
// The undo record of an addition in place (zip_writer.h): before the
// writer overwrites the end of an archive (its central directory and end
// record) with new members and a new directory, those bytes go into a
// record beside the archive, flushed, with the size and CRC of what is to
// take their place; once the archive is on disk as a whole, the record is
// emptied. A record found holding bytes means that the addition was cut
// short, or only the emptying was lost: the archive is put back as it was
// from the record unless it holds the new end whole. Emptying keeps the
// file's length (see zip_undo.cpp): an empty record is one that does not
// begin with the record's mark.
//
// The record is one file that stays beside the archive once made (made
// and flushed with its folder the first time), so that an addition flushes
// no folder. Its writer holds a lock on it (flock) from before it writes
// the record until the record is emptied: a record whose lock is held is
// an addition at work, and is left alone.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/host_result.h"
#include "platform/unique_fd.h"

namespace platform {

// ".NAME.karvo-undo" beside `archive`: no DOS name, so no DOS program sees it.
std::filesystem::path undo_record_path(const std::filesystem::path& archive);

class UndoRecord {
 public:
  // Opens (the first time makes) the record of `archive` and takes its
  // lock, waiting for an addition at work to end. Throws ZipError when the
  // record holds bytes still (an addition cut short since the archive was
  // read: the caller's view of it is old).
  HostResult begin(const std::filesystem::path& archive);
  // Writes the record, flushed: `archive` was `old_size` bytes long and held
  // `bytes` from `offset` on, and is to hold `new_bytes` from there.
  HostResult keep(std::uint64_t old_size, std::uint64_t offset, const std::string& bytes,
                  const std::string& new_bytes);
  // Empties the record (the archive is on disk) and lets the lock go.
  void clear();

 private:
  UniqueFd fd_;
  std::uint64_t file_size_ = 0;  // of the record's file when begun
};

// Whether the undo record of `archive` is missing or empty: no addition to
// it is at work or cut short.
bool undo_record_is_empty(const std::filesystem::path& archive);

// Writes `bytes` at `offset` of `file`, cuts the file to `size` bytes and
// flushes it to disk.
HostResult overwrite_at(const std::filesystem::path& file, std::uint64_t offset, const std::string& bytes,
                        std::uint64_t size);

// When the record of `archive` holds bytes and no addition is at work on
// it, puts the archive back as the record says (unless it holds the new
// end whole), on disk, and empties the record. Throws ZipError when the
// archive cannot be put back.
void undo_interrupted_append(const std::filesystem::path& archive);

}  // namespace platform
