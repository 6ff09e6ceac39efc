/*
 * Locates an archive's central directory from the tail of the file and checks it entry by entry
 * before the reader relies on it. The order matters: find_end_record fills an EndRecord,
 * check_end_record throws unless its numbers fit together, and only then may walk_directory follow
 * them, parsing entries as it goes. The reader later parses single entries again at the recorded
 * offsets and ignores parse_entry's result, so it depends on the walk having accepted them. Faults
 * are pointers to string literals, so they need no owner.
 */
#include "platform/zip_directory.h"

#include "platform/zip_error.h"
#include "platform/zip_format.h"

namespace platform::zip_format {

// The extra field must lie inside the directory too, since its length is taken on trust here;
// walk_directory measures the whole entry first. After a fault `e` is partly filled.
const char* parse_entry(const unsigned char* p, Entry& e) {
  e.made_by = u16(p + 4);
  e.flags = u16(p + 8);
  e.method = u16(p + 10);
  e.dos_time = u16(p + 12);
  e.dos_date = u16(p + 14);
  e.crc = u32(p + 16);
  e.compressed_size = u32(p + 20);
  e.size = u32(p + 24);
  e.name_length = u16(p + 28);
  e.name = p + central_entry_size;
  const std::uint16_t extra_length = u16(p + 30);
  std::uint32_t disk = u16(p + 34);
  e.attributes = u32(p + 38);
  e.local_header = u32(p + 42);
  // ZIP64: the fields that do not fit in 32 bits come from the extra field,
  // in this order, each only when its 32-bit field is all ones.
  const bool wide_size = e.size == 0xFFFFFFFF, wide_compressed = e.compressed_size == 0xFFFFFFFF,
             wide_offset = e.local_header == 0xFFFFFFFF, wide_disk = disk == 0xFFFF;
  e.wide = wide_size || wide_compressed || wide_offset || wide_disk;
  if (!e.wide) return disk != 0 ? "the archive spans several disks" : nullptr;
  const unsigned char* extra = e.name + e.name_length;
  const unsigned char* const extra_end = extra + extra_length;
  while (extra_end - extra >= 4) {
    const std::uint16_t id = u16(extra), field_length = u16(extra + 2);
    const unsigned char* q = extra + 4;
    // A field longer than what is left ends the search, which then reports the missing ZIP64
    // sizes.
    if (field_length > extra_end - q) break;
    const unsigned char* const q_end = q + field_length;
    if (id != 0x0001) {
      extra = q_end;
      continue;
    }
    auto take = [&](std::uint64_t& value) {
      if (q_end - q < 8) return false;
      value = u64(q);
      q += 8;
      return true;
    };
    // Values are packed without gaps, so `q` moves only for a field that is wide: with size and
    // offset wide but not the compressed size, bytes 0-7 are the size and 8-15 the offset.
    if ((wide_size && !take(e.size)) || (wide_compressed && !take(e.compressed_size)) ||
        (wide_offset && !take(e.local_header)))
      break;
    if (wide_disk) {
      if (q_end - q < 4) break;
      disk = u32(q);
    }
    return disk != 0 ? "the archive spans several disks" : nullptr;
  }
  return "the central directory is damaged (a member lacks its ZIP64 sizes)";
}

void find_end_record(const unsigned char* data, std::size_t size, EndRecord& out) {
  if (size < end_record_size) return;
  // A comment length has 16 bits, so the record starts at most 22 + 65535 bytes before the end; a
  // smaller file is searched from its first byte.
  const std::size_t lowest = size >= end_record_size + 0xFFFF ? size - end_record_size - 0xFFFF : 0;
  for (std::size_t at = size - end_record_size + 1; at-- > lowest;) {
    const unsigned char* p = data + at;
    // In a 1000-byte file with a 10-byte comment, only 968 passes: 968 + 22 + 10 = 1000.
    if (!signature(p, 5, 6) || at + end_record_size + u16(p + 20) != size) continue;
    out.found = true;
    out.at = at;
    if (u16(p + 4) != 0 || u16(p + 6) != 0 || u16(p + 8) != u16(p + 10)) {
      out.fault = "the archive spans several disks";
      return;
    }
    out.entries = u16(p + 10);
    out.directory_size = u32(p + 12);
    out.directory_start = u32(p + 16);
    out.directory_limit = at;
    if (at >= zip64_locator_size && signature(p - zip64_locator_size, 6, 7)) {
      out.zip64 = true;
      const unsigned char* locator = p - zip64_locator_size;
      const std::uint64_t record = u64(locator + 8);
      // The third test keeps the subtraction in the fourth from wrapping; together they leave room
      // for the 56-byte record before the locator.
      if (u32(locator + 4) != 0 || u32(locator + 16) > 1 || record > at - zip64_locator_size ||
          at - zip64_locator_size - record < zip64_end_record_size) {
        out.fault = "the ZIP64 end record is damaged";
        return;
      }
      const unsigned char* z = data + record;
      if (!signature(z, 6, 6) || u32(z + 16) != 0 || u32(z + 20) != 0 || u64(z + 24) != u64(z + 32)) {
        out.fault = "the ZIP64 end record is damaged";
        return;
      }
      out.entries = u64(z + 32);
      out.directory_size = u64(z + 40);
      out.directory_start = u64(z + 48);
      // The directory must now end before the ZIP64 record, not merely before the end record.
      out.directory_limit = record;
    }
    return;
  }
}

void check_end_record(const EndRecord& end_record) {
  if (!end_record.found) throw ZipError("it has no end record (not a ZIP file, or cut short)");
  if (end_record.fault) throw ZipError(end_record.fault);
  // Subtracting after the first test avoids a 64-bit sum that could wrap.
  if (end_record.directory_start > end_record.directory_limit ||
      end_record.directory_size > end_record.directory_limit - end_record.directory_start)
    throw ZipError("the end record is damaged (the central directory lies outside the file)");
  // An entry takes at least 46 bytes, so 92 bytes hold at most two. This also bounds the offsets
  // the reader allocates from the count.
  if (end_record.entries > end_record.directory_size / central_entry_size)
    throw ZipError("the end record is damaged (more members than the central directory holds)");
  // Below this limit an entry's offset fits the 32 bits walk_directory stores.
  if (end_record.directory_size >= four_gigabytes) throw ZipError("the central directory is too large");
}

// `offsets` must already have its final, nonzero size: its length is the expected count, and slot
// 0 is written before the count is compared.
const char* walk_directory(const unsigned char* data, const EndRecord& end_record,
                           std::vector<std::uint32_t>& offsets) {
  const unsigned char* const first = data + end_record.directory_start;
  const unsigned char* const limit = first + static_cast<std::size_t>(end_record.directory_size);
  const std::size_t count = offsets.size();
  const unsigned char* p = first;
  for (std::size_t i = 0;; ++i) {
    if (limit - p < static_cast<std::ptrdiff_t>(central_entry_size) || !signature(p, 1, 2))
      return i == 0 ? "the central directory is damaged (not where the end record says)"
                    : "the central directory is damaged";
    const std::size_t entry_length = central_entry_size + u16(p + 28) + u16(p + 30) + u16(p + 32);
    if (static_cast<std::size_t>(limit - p) < entry_length)
      return "the central directory is damaged (an entry runs past its end)";
    Entry e;
    if (const char* fault = parse_entry(p, e)) return fault;
    // Only the header's start is checked here; the reader's data_start checks the header and data
    // extents.
    if (e.local_header >= end_record.directory_start)
      return "the central directory is damaged (a member lies outside the data)";
    offsets[i] = static_cast<std::uint32_t>(p - first);
    // The last counted entry must end exactly at the limit, and no earlier one may.
    if (i + 1 == count)
      return p + entry_length != limit ? "the central directory is damaged (bytes after the last member)" : nullptr;
    if (p + entry_length == limit) return "the central directory is damaged (fewer members than the end record says)";
    p += entry_length;
  }
}

}  // namespace platform::zip_format
