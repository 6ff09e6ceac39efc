#pragma once
// The undo record of an addition in place (zip_writer.h): before the
// writer overwrites the end of an archive (its central directory and end
// record) with new members and a new directory, those bytes go into a
// record beside the archive, flushed with its folder, with the size and CRC
// of what is to take their place. Once the archive is on disk as a whole,
// the record goes. A record found later means that the addition was cut
// short, or only its record's removal was lost: the archive is put back as
// it was from the record unless it holds the new end whole.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/host_result.h"

namespace platform {

// ".NAME.karvo-undo" beside `archive`: no DOS name, so no DOS program sees it.
std::filesystem::path undo_record_path(const std::filesystem::path& archive);

// Writes the record: `archive` was `old_size` bytes long and held `bytes`
// from `offset` on, and is to hold `new_bytes` from there, to its end. On
// disk (file and folder) when this returns; EEXIST when a record is there
// already.
HostResult write_undo_record(const std::filesystem::path& archive, std::uint64_t old_size, std::uint64_t offset,
                             const std::string& bytes, const std::string& new_bytes);

// Writes `bytes` at `offset` of `file`, cuts the file to `size` bytes and
// flushes it to disk.
HostResult overwrite_at(const std::filesystem::path& file, std::uint64_t offset, const std::string& bytes,
                        std::uint64_t size);

// Removes the record once the archive is on disk as a whole; `durable`:
// the removal flushed with the folder too. (A record whose removal is lost
// finds the new end whole, and goes then.)
HostResult remove_undo_record(const std::filesystem::path& archive, bool durable);

// When a record lies beside `archive` and the process that wrote it is
// gone, puts the archive back as the record says (unless it holds the new
// end whole), on disk, and removes the record. Nothing when there is none, or its maker is still at work.
// Throws ZipError when the archive cannot be put back.
void undo_interrupted_append(const std::filesystem::path& archive);

}  // namespace platform
