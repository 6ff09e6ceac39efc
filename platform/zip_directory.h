#pragma once
// The end record and the central directory, found and checked in an
// archive's bytes: the reader's first step, and what the writer keeps of
// an archive it adds to. Only for platform's ZIP files.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::zip_format {

// What the directory says of one member; its name stays in the archive.
struct Entry {
  const unsigned char* name;
  std::uint16_t name_length;
  std::uint16_t method;
  std::uint16_t flags;
  std::uint16_t dos_time;
  std::uint16_t dos_date;
  std::uint16_t made_by;
  std::uint32_t crc;
  std::uint32_t attributes;
  std::uint64_t size;
  std::uint64_t compressed_size;
  std::uint64_t local_header;
  bool wide = false;  // a field in the ZIP64 extra field
};

// Reads the central entry at `p`, whose fixed part and names are known to
// lie inside the directory. Returns what is wrong with it, or nullptr.
const char* parse_entry(const unsigned char* p, Entry& e);

struct EndRecord {
  bool found = false;
  bool zip64 = false;    // with the ZIP64 end record and locator before it
  std::uint64_t at = 0;  // of the end record
  std::uint64_t entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_start = 0;
  std::uint64_t directory_limit = 0;  // where the records after the directory begin
  const char* fault = nullptr;
};

// Finds the end record: the last "PK\5\6" whose comment ends the file
// (a comment may hold those bytes too), and the ZIP64 records before it.
void find_end_record(const unsigned char* data, std::size_t size, EndRecord& out);

// The end record's claims, checked against the file and against each other
// before anything is read by them. Throws ZipError.
void check_end_record(const EndRecord& end_record);

// Walks the directory, each entry checked against the directory's bounds
// before it is read and its fields before it counts. Only the entries'
// places are kept (into `offsets`, one for each entry the end record
// counts). The fault found, or nullptr.
const char* walk_directory(const unsigned char* data, const EndRecord& end_record,
                           std::vector<std::uint32_t>& offsets);

}  // namespace platform::zip_format
