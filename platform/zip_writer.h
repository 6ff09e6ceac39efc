#pragma once
// Writes ZIP archives on the host: members packed by libdeflate, and the
// container (local headers, central directory, end record) written here.
// Two ways, each leaving the old archive or the new one whatever instant
// the program is killed at:
//  - a whole archive (new, or an old one with members replaced or
//    deleted) goes to a new file that takes the old one's place once it is
//    complete and on disk (HostFileReplacement);
//  - members the archive does not hold yet are added in place: written
//    over the old central directory and end record, which are kept in an
//    undo record beside the archive until the archive is on disk as a whole
//    (zip_undo.h); the next reader of an archive cut short on the way puts
//    it back.
// Archives and members are kept below the ZIP64 limits (4 GB, 65,535
// members): past them the writer refuses, as the reader refuses ZIP64
// members it cannot hold.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_result.h"

struct libdeflate_compressor;

namespace platform {

class ZipReader;

// A member ready to be written: its packed bytes and what the directory
// says of it.
struct PackedMember {
  std::string name;             // the stored bytes (CP437)
  std::string data;             // as packed
  std::uint64_t size = 0;       // unpacked
  std::uint32_t crc = 0;
  std::uint16_t method = 8;     // 0 stored, 8 deflated
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint32_t unix_mode = 0;  // the file's mode word; 0 when unknown
  std::uint16_t flags = 0;      // the deflate level's bits, as Info-ZIP shows them
};

// Packs files into PackedMembers; one packer for one thread at a time.
class ZipPacker {
 public:
  // `level`: libdeflate's, 1-12; below 1, members are stored.
  explicit ZipPacker(int level);
  ~ZipPacker();
  ZipPacker(const ZipPacker&) = delete;
  ZipPacker& operator=(const ZipPacker&) = delete;
  PackedMember pack(std::string name, std::string_view bytes, std::time_t modified, std::uint32_t unix_mode);

 private:
  int level_;
  libdeflate_compressor* compressor_ = nullptr;
};

// One member of an archive to be written whole: one of the old archive's,
// kept as it is packed, or a new one.
struct ArchiveEntry {
  std::optional<std::size_t> kept;  // the old member's index
  PackedMember added;               // when not kept
};

// Writes `entries` as the whole archive `file` (the old archive's members
// read through `old`, which may be null when none is kept). The archive's
// comment is the old one's. Throws ZipError past the limits above.
HostResult write_whole_archive(const std::filesystem::path& file, const ZipReader* old,
                               const std::vector<ArchiveEntry>& entries);

// Adds `added` after the members of the archive that `old` reads from
// `file`, in place, as above; on disk (archive and folder) when it
// returns. Throws ZipError past the limits above or for an old archive it
// cannot add to in place (one with the ZIP64 end record).
HostResult append_in_place(const std::filesystem::path& file, const ZipReader& old,
                           const std::vector<PackedMember>& added);

}  // namespace platform
