#pragma once
// A ZIP file read for unpacking: its central directory, and any member's
// bytes inflated by zlib and checked against the member's size and CRC.
//
// PKUNZIP reads this way rather than through libzip because libzip, when it
// opens an archive, sets up every member (allocations, a local-time
// conversion, a name table): on a 4,000-member archive that alone took
// longer than Info-ZIP's unzip takes to unpack one member, and libzip's
// link to OpenSSL costs every start of the program more again. Here a
// member is a few fields read out of the directory in memory, and only the
// members asked for are looked at further.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file.h"

namespace archiver {

class ZipDirectory {
 public:
  struct Member {
    unsigned long long index;
    std::string name;  // CP437
  };

  // Reads the end record and the central directory. False, with `error`
  // saying why, for a file that is no ZIP archive or whose directory is
  // damaged.
  bool open(const std::filesystem::path& file, std::string& error);

  // In archive order.
  const std::vector<Member>& members() const { return members_; }
  bool is_stored(unsigned long long index) const { return entries_[index].method == 0; }
  std::uint64_t size(unsigned long long index) const { return entries_[index].size; }
  // The member's date and time (kept in local time) as the host counts it.
  std::time_t modification_time(unsigned long long index) const;

  // Hands the member's bytes to `sink` in pieces, from the first to the
  // last, then checks their count and CRC. False, with `why` (damaged,
  // encrypted, a method other than storing or deflating, a read error), as
  // soon as something is wrong - possibly after some pieces - or when the
  // sink returns false.
  bool read(unsigned long long index, const std::function<bool(std::string_view)>& sink, std::string& why);

 private:
  struct Entry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed_size = 0;
    std::uint64_t size = 0;
    std::uint64_t local_header = 0;  // offset in the file
  };
  platform::HostFileReader file_;
  std::uint64_t directory_start_ = 0;  // members' data lies before it
  std::vector<Entry> entries_;
  std::vector<Member> members_;
};

}  // namespace archiver
