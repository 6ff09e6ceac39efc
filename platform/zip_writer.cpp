/*
 * Packs files with libdeflate and lays out the ZIP container around them. A packer turns a file's
 * bytes into a PackedMember, from which a local header and a central entry with the same shared
 * fields are built. One route streams every member to a replacement file while the directory
 * gathers in memory, then commits. The other builds the complete new end of the archive in memory,
 * so that the limits are checked before the undo record or the archive is touched. I/O failures
 * come back as HostResult; limits and unsupported forms throw ZipError.
 */
#include "platform/zip_writer.h"

#include <libdeflate.h>

#include <new>

#include "platform/host_file.h"
#include "platform/zip_format.h"
#include "platform/zip_reader.h"
#include "platform/zip_undo.h"

namespace platform {

using namespace zip_format;

namespace {

// The DOS date and time of `t` in local time, as DOS stamps files; before
// 1980 (which DOS cannot hold) as 1980-01-01.
void dos_stamp(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
  std::tm local{};
  // tm_year counts from 1900, so 80 is 1980, the year that DOS stores as 0.
  if (!localtime_r(&t, &local) || local.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  // Seconds have five bits and count in twos, so an odd second is lost: 13:45:31 gives 13<<11 |
  // 45<<5 | 15 = 28079.
  time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  // tm_mon starts at 0 and the DOS month at 1: 2024-03-05 gives 44<<9 | 3<<5 | 5 = 22629.
  date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// Ten times the ZIP version: deflate needs 2.0, stored data 1.0.
std::uint16_t version_needed(std::uint16_t method) { return method == 8 ? 20 : 10; }

// Runs before an offset is narrowed to 32 bits or a count to 16, so that those casts lose nothing.
// An offset equal to its limit is refused, a count equal to its limit passes.
void check_fits(std::uint64_t offset, std::size_t members) {
  if (offset >= four_gigabytes) throw ZipError("the archive would reach 4 GB, more than it can hold");
  if (members > most_members) throw ZipError("the archive would hold more than 65,535 members");
}

// The fields that a local header and a central entry both carry, in the
// same order: version needed to extract up to the name's length.
void put_member_fields(std::string& out, const PackedMember& m) {
  put16(out, version_needed(m.method));
  put16(out, m.flags);
  put16(out, m.method);
  put16(out, m.dos_time);
  put16(out, m.dos_date);
  put32(out, m.crc);
  put32(out, static_cast<std::uint32_t>(m.data.size()));
  put32(out, static_cast<std::uint32_t>(m.size));
  put16(out, static_cast<unsigned>(m.name.size()));
}

std::string local_header(const PackedMember& m) {
  std::string h = "PK\x03\x04";
  put_member_fields(h, m);
  put16(h, 0);  // extra field
  return h + m.name;
}

std::string central_entry(const PackedMember& m, std::uint64_t local_at) {
  std::string c = "PK\x01\x02";
  put16(c, (3 << 8) | 20);  // made on Unix, by ZIP 2.0
  put_member_fields(c, m);
  put16(c, 0);  // extra field
  put16(c, 0);  // comment
  put16(c, 0);  // disk
  put16(c, 0);  // internal attributes
  // The high half holds the Unix mode, which readers look for because the entry says it was made
  // on Unix: mode 0100644 (0x81A4) becomes 0x81A40000.
  put32(c, m.unix_mode << 16);
  put32(c, static_cast<std::uint32_t>(local_at));
  return c + m.name;
}

std::string end_record(std::size_t members, std::uint64_t directory_size, std::uint64_t directory_at,
                       const std::string& comment) {
  std::string e = "PK\x05\x06";
  put16(e, 0);
  put16(e, 0);
  // Written twice, for this disk and for the whole archive: there is only disk 0.
  put16(e, static_cast<unsigned>(members));
  put16(e, static_cast<unsigned>(members));
  put32(e, static_cast<std::uint32_t>(directory_size));
  put32(e, static_cast<std::uint32_t>(directory_at));
  put16(e, static_cast<unsigned>(comment.size()));
  return e + comment;
}

std::string comment_of(const ZipReader& old) {
  const auto layout = old.layout();
  const std::uint64_t at = layout.end_record + end_record_size;
  return old.raw_bytes(at, layout.file_size - at);
}

// An old member as it is packed, moved to `local_at`: a local header made
// from its central entry (without a data descriptor: the sizes are known),
// its data, and its central entry pointing there.
struct MovedMember {
  std::string local;
  std::string central;
};

MovedMember move_member(const ZipReader& old, std::size_t index, std::uint64_t local_at) {
  std::string central = old.central_entry(index);
  const auto* p = reinterpret_cast<const unsigned char*>(central.data());
  // All ones in the packed size, the unpacked size or the local offset mean that the true value is
  // in a ZIP64 extra field. The local header made below has no extra field, so the value would be
  // lost.
  if (u32(p + 20) == 0xFFFFFFFF || u32(p + 24) == 0xFFFFFFFF || u32(p + 42) == 0xFFFFFFFF)
    throw ZipError("a member is in the ZIP64 form, which cannot be written back");
  const ZipMember member = old.members()[index];
  // Bit 3 announces a data descriptor after the data. None is copied, so the bit must go from the
  // local header and the central entry alike.
  const std::uint16_t flags = u16(p + 8) & ~0x0008u;
  std::string local = "PK\x03\x04";
  // A central entry has the version that made it in front, so the shared fields lie two bytes
  // further on than in a local header: 6 here is 4 there.
  local.append(central, 6, 2);  // version needed
  put16(local, flags);
  local.append(central, 10, 18);  // method, time, date, CRC, sizes
  put16(local, member.name.size());
  put16(local, 0);
  local += member.name;
  // Copied without unpacking, so the CRC and sizes taken from the central entry still hold.
  local += old.raw_bytes(old.data_start(member), member.compressed_size);
  central[8] = static_cast<char>(flags & 0xFF);
  central[9] = static_cast<char>(flags >> 8);
  set32(central, 42, static_cast<std::uint32_t>(local_at));
  return {std::move(local), std::move(central)};
}

}  // namespace

// Below level 1 the compressor stays null, which pack() takes as the order to store. libdeflate
// also returns null for a level above 12, which ends as bad_alloc too.
ZipPacker::ZipPacker(int level) : level_(level) {
  if (level_ > 0) {
    compressor_ = libdeflate_alloc_compressor(level_);
    if (!compressor_) throw std::bad_alloc();
  }
}

ZipPacker::~ZipPacker() {
  if (compressor_) libdeflate_free_compressor(compressor_);
}

PackedMember ZipPacker::pack(std::string name, std::string_view bytes, std::time_t modified, std::uint32_t unix_mode) {
  if (bytes.size() >= four_gigabytes) throw ZipError("the file is 4 GB or larger, more than a member can hold");
  PackedMember m;
  m.name = std::move(name);
  m.size = bytes.size();
  m.crc = libdeflate_crc32(0, bytes.data(), bytes.size());
  m.unix_mode = unix_mode;
  dos_stamp(modified, m.dos_time, m.dos_date);
  if (compressor_ && !bytes.empty()) {
    // Room for the data only: what does not pack smaller is stored.
    m.data.resize(bytes.size());
    const std::size_t packed =
        libdeflate_deflate_compress(compressor_, bytes.data(), bytes.size(), m.data.data(), m.data.size());
    // Zero means that the result did not fit the buffer. A result as long as the input gains
    // nothing and is stored as well.
    if (packed > 0 && packed < bytes.size()) {
      m.data.resize(packed);
      // Levels 1 and 2 set bit 2, levels 8 and up set bit 1, and 3 to 7 set neither.
      m.flags = level_ < 3 ? 0x0004 : level_ > 7 ? 0x0002 : 0;
      return m;
    }
  }
  // Reached without a compressor, for an empty file, or when packing did not help; the buffer may
  // still hold a failed attempt, which the assignment replaces.
  m.method = 0;
  m.data.assign(bytes);
  return m;
}

HostResult write_whole_archive(const std::filesystem::path& file, const ZipReader* old,
                               const std::vector<ArchiveEntry>& entries) {
  HostFileReplacement out;
  if (HostResult begun = out.begin(file); !begun) return begun;
  std::string directory;
  std::uint64_t at = 0;
  for (const auto& entry : entries) {
    // `at` is where this member will start, so it must fit before it goes into the central entry.
    check_fits(at, entries.size());
    std::string local;
    if (entry.kept) {
      MovedMember moved = move_member(*old, *entry.kept, at);
      local = std::move(moved.local);
      directory += moved.central;
    } else {
      local = local_header(entry.added);
      directory += central_entry(entry.added, at);
      local += entry.added.data;
    }
    if (HostResult written = out.write(local.data(), local.size()); !written) return written;
    at += local.size();
  }
  check_fits(at + directory.size(), entries.size());
  // directory.size() is taken before the end record is appended, so it covers the entries alone,
  // and `at` has stopped at the directory's first byte.
  directory += end_record(entries.size(), directory.size(), at, old ? comment_of(*old) : std::string());
  if (HostResult written = out.write(directory.data(), directory.size()); !written) return written;
  return out.commit();
}

HostResult append_in_place(const std::filesystem::path& file, const ZipReader& old,
                           const std::vector<PackedMember>& added) {
  const ZipReader::Layout layout = old.layout();
  // The directory must run right up to the end record: the new end is built from those two and the
  // comment, and bytes between them would not be carried over.
  if (layout.zip64 || layout.directory_start + layout.directory_size != layout.end_record)
    throw ZipError("its end records are of a form that members cannot be added to in place");
  // The new members where the directory began, then the old directory, the
  // new members' entries and a new end record.
  std::string tail, entries;
  std::uint64_t at = layout.directory_start;
  for (const auto& m : added) {
    check_fits(at, old.member_count() + added.size());
    entries += central_entry(m, at);
    tail += local_header(m);
    tail += m.data;
    // Offsets count from the start of the archive, not of `tail`: with the directory at 1000, a
    // member with a 5-byte name and 200 packed bytes takes 30 + 5 + 200, and the next starts at
    // 1235.
    at = layout.directory_start + tail.size();
  }
  // Its entries are reused byte for byte, as the old members do not move and their offsets stay
  // right.
  const std::string old_directory = old.raw_bytes(layout.directory_start, layout.directory_size);
  check_fits(at + old_directory.size() + entries.size(), old.member_count() + added.size());
  tail += old_directory + entries;
  tail += end_record(old.member_count() + added.size(), old_directory.size() + entries.size(), at, comment_of(old));

  const std::string overwritten = old.raw_bytes(layout.directory_start, layout.file_size - layout.directory_start);
  UndoRecord record;
  // Takes the record's lock before the size is compared, so that no other addition holding to that
  // lock can slip in between the check and the write.
  if (HostResult begun = record.begin(file); !begun) return begun;
  if (host_file_status(file).size != layout.file_size)
    throw ZipError("another program changed it while it was read; run this again");
  // Must be on disk before the archive's first byte changes; it is what the old end is restored
  // from.
  if (HostResult kept = record.keep(layout.file_size, layout.directory_start, overwritten, tail); !kept) return kept;
  HostResult written = overwrite_at(file, layout.directory_start, tail, layout.directory_start + tail.size());
  if (!written) {
    // Put back now; when even that fails, the record stays for the next run.
    if (overwrite_at(file, layout.directory_start, overwritten, layout.file_size)) record.clear();
    // The first error is reported even when the old end was put back.
    return written;
  }
  // Only now, with the new end flushed by overwrite_at, can the old bytes be given up.
  record.clear();
  return {};
}

}  // namespace platform
