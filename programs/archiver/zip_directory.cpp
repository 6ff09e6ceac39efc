/*
 * Lists the members of a ZIP archive from its central directory and unpacks them one at a time.
 * Opening works from the back of the file: the end record, the ZIP64 record if there is one, then
 * the directory entries, which fill two lists kept in step, so one index serves both. The date and
 * unpacking methods use that index unchecked and rely on a successful open. Unpacking goes back to
 * the same open file, using the bounds that opening established.
 */
#include "programs/archiver/zip_directory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/cp437.h"

namespace archiver {
namespace {

// Record signatures and fixed sizes of the ZIP format (APPNOTE 4.3).
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::size_t end_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t zip64_end_size = 56;
constexpr std::size_t central_size = 46;
constexpr std::size_t local_size = 30;
constexpr std::size_t longest_comment = 0xFFFF;
constexpr std::uint16_t flag_encrypted = 0x0001;
constexpr std::uint16_t flag_utf8_name = 0x0800;

// ZIP numbers are little-endian; putting them together byte by byte works at odd addresses and on
// hosts of either byte order.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t u64(const unsigned char* p) { return u32(p) | static_cast<std::uint64_t>(u32(p + 4)) << 32; }

// Well-formed UTF-8 holding at least one non-ASCII character: a name
// stored so without the UTF-8 flag is taken as UTF-8, as libzip (which
// wrote and read these archives before) takes it.
bool looks_like_utf8(std::string_view s) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // How many bytes must follow the lead byte: 0xC3 wants one, 0xE2 two, 0xF0 three. 0xC0 and
    // 0xC1 could only begin overlong forms and 0xF5 upwards lies beyond Unicode, so these, like a
    // stray continuation byte, give 0 and end the test.
    const std::size_t follow = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
    if (follow == 0 || i + follow >= s.size()) return false;
    for (std::size_t k = 1; k <= follow; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    beyond_ascii = true;
    i += follow + 1;
  }
  return beyond_ascii;
}

}  // namespace

bool ZipDirectory::open(const std::filesystem::path& path, std::string& error) {
  entries_.clear();
  members_.clear();
  if (!file_.open(path)) {
    error = std::string("Can't open file: ") + std::strerror(file_.error());
    return false;
  }
  std::uint64_t file_size = 0;
  std::int64_t mtime = 0;
  if (!file_.size_and_time(file_size, mtime)) {
    error = std::string("Read error: ") + std::strerror(file_.error());
    return false;
  }
  // Buffers filled by the read alone: no zeroing of a directory first.
  auto read_at = [&](std::uint64_t offset, std::unique_ptr<unsigned char[]>& out, std::size_t length) {
    out.reset(new unsigned char[length]);
    // A short read counts as a failure, so the callers never look at bytes that were not filled
    // in.
    return file_.read(offset, out.get(), length) == static_cast<long long>(length);
  };

  // The end record: the last signature whose record and comment fit in the
  // file, searched backwards through the longest comment there can be.
  const std::size_t tail_length =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size, end_size + longest_comment));
  std::unique_ptr<unsigned char[]> tail;
  // At least 22 bytes must be there, or the subtraction that sets the start of the search would
  // wrap below zero.
  if (file_size < end_size || !read_at(file_size - tail_length, tail, tail_length)) {
    error = "Not a zip archive";
    return false;
  }
  const unsigned char* t = tail.get();
  // One past the last place the record can start, because the loop lowers it before looking. In a
  // file of 22 bytes it is 1, and offset 0 is the one place tried.
  std::size_t at = tail_length - end_size + 1;
  bool found = false;
  while (at-- > 0) {
    // The comment's length stands at offset 20 of the record. Requiring the comment to fit rejects
    // many chance signatures; bytes left over after the comment are tolerated.
    if (u32(t + at) == end_signature && at + end_size + u16(t + at + 20) <= tail_length) {
      found = true;
      break;
    }
  }
  if (!found) {
    error = "Not a zip archive";
    return false;
  }
  const std::uint64_t end_offset = file_size - tail_length + at;
  const unsigned char* end = t + at;
  // This disk's number, the disk where the directory starts, and the entries on this disk against
  // those in total.
  if (u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 8) != u16(end + 10)) {
    error = "Multi-disk zip archives not supported";
    return false;
  }
  std::uint64_t count = u16(end + 10);
  std::uint64_t directory_size = u32(end + 12);
  std::uint64_t directory_offset = u32(end + 16);
  // The directory has to end at or before this point; with ZIP64 the limit moves down to the ZIP64
  // record, which comes before the end record.
  std::uint64_t directory_end_limit = end_offset;

  // A ZIP64 archive keeps the true numbers in a record of its own, found
  // through the locator just before the end record.
  if ((count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) &&
      end_offset >= zip64_locator_size) {
    std::unique_ptr<unsigned char[]> locator, record;
    // Without a locator the short numbers stand as they are: 65535 members is also a legitimate
    // plain count.
    if (read_at(end_offset - zip64_locator_size, locator, zip64_locator_size) &&
        u32(locator.get()) == zip64_locator_signature) {
      const std::uint64_t record_offset = u64(locator.get() + 8);
      if (record_offset > end_offset - zip64_locator_size || !read_at(record_offset, record, zip64_end_size) ||
          u32(record.get()) != zip64_end_signature) {
        error = "Zip archive inconsistent";
        return false;
      }
      const unsigned char* r = record.get();
      count = u64(r + 32);
      directory_size = u64(r + 40);
      directory_offset = u64(r + 48);
      directory_end_limit = record_offset;
    }
  }
  // Subtracting after the first comparison, rather than adding offset and size, keeps huge values
  // from wrapping round. The count is held to what the directory has room for before memory is
  // reserved by it: 460 bytes hold at most 10 entries of 46, so a count of 11 is refused.
  if (directory_offset > directory_end_limit || directory_size > directory_end_limit - directory_offset ||
      count > directory_size / central_size) {
    error = "Zip archive inconsistent";
    return false;
  }

  // Entry by entry through the reader's block: a directory of thousands of
  // members is never held, nor copied, as a whole.
  directory_start_ = directory_offset;
  entries_.reserve(static_cast<std::size_t>(count));
  members_.reserve(static_cast<std::size_t>(count));
  unsigned char h[central_size];
  std::string name_and_extra;
  std::uint64_t pos = 0;  // in the directory
  for (std::uint64_t i = 0; i < count; ++i) {
    // Each entry is checked to fit before pos moves past it, so pos never exceeds directory_size
    // and this subtraction cannot wrap.
    if (directory_size - pos < central_size ||
        file_.read(directory_offset + pos, h, central_size) != static_cast<long long>(central_size) ||
        u32(h) != central_signature) {
      error = "Zip archive inconsistent";
      return false;
    }
    const std::size_t name_length = u16(h + 28), extra_length = u16(h + 30), comment_length = u16(h + 32);
    // Name and extra field lie side by side and are read in one go into a string reused for every
    // entry. The member's comment is not read, but its length counts in the fit below and in the
    // step to the next entry.
    name_and_extra.resize(name_length + extra_length);
    if (directory_size - pos - central_size < name_length + extra_length + comment_length ||
        file_.read(directory_offset + pos + central_size, name_and_extra.data(), name_and_extra.size()) !=
            static_cast<long long>(name_and_extra.size())) {
      error = "Zip archive inconsistent";
      return false;
    }
    Entry e;
    e.flags = u16(h + 8);
    e.method = u16(h + 10);
    e.dos_time = u16(h + 12);
    e.dos_date = u16(h + 14);
    e.crc = u32(h + 16);
    e.packed_size = u32(h + 20);
    e.size = u32(h + 24);
    e.local_header = u32(h + 42);
    // The ZIP64 extra field holds, in this order, those of the three that
    // did not fit their fields.
    const auto* extra = reinterpret_cast<const unsigned char*>(name_and_extra.data()) + name_length;
    // Each block has a 4-byte head, id and length, then its data: one with 16 bytes of data moves
    // x on by 20. A block said to run past the extra field ends the walk, leaving the entry's
    // values as they are by then.
    for (std::size_t x = 0; x + 4 <= extra_length;) {
      const std::size_t id = u16(extra + x), length = u16(extra + x + 2);
      if (x + 4 + length > extra_length) break;
      if (id == 0x0001) {
        const unsigned char* v = extra + x + 4;
        std::size_t left = length;
        // Only a field of all ones has its value here, and one that fitted uses up no bytes. If
        // just the local header's offset is all ones, the first 8 bytes are that offset, so the
        // order of the three calls matters.
        auto take = [&](std::uint64_t& field) {
          if (field != 0xFFFFFFFF) return;
          if (left < 8) return;
          field = u64(v);
          v += 8;
          left -= 8;
        };
        take(e.size);
        take(e.packed_size);
        take(e.local_header);
      }
      x += 4 + length;
    }
    // Members lie before the directory. Holding the offset to that here also keeps the sum that
    // finds the member's data from overflowing when it is read.
    if (e.local_header > directory_offset || e.packed_size > directory_offset) {
      error = "Zip archive inconsistent";
      return false;
    }
    std::string name(name_and_extra.data(), name_length);
    if ((e.flags & flag_utf8_name) || looks_like_utf8(name)) name = platform::utf8_to_cp437(name);
    members_.push_back({i, std::move(name)});
    entries_.push_back(e);
    pos += central_size + name_length + extra_length + comment_length;
  }
  return true;
}

std::time_t ZipDirectory::modification_time(unsigned long long index) const {
  const Entry& e = entries_[index];
  std::tm tm{};
  // DOS counts years from 1980, std::tm from 1900, and std::tm counts months from 0. A date of
  // 0x5A21 gives 45 + 80 = 125, month 0 and day 1: 1 January 2025. An all-zero date gives month -1
  // and day 0, which mktime carries back to 30 November 1979.
  tm.tm_year = ((e.dos_date >> 9) & 0x7F) + 80;
  tm.tm_mon = ((e.dos_date >> 5) & 0x0F) - 1;
  tm.tm_mday = e.dos_date & 0x1F;
  tm.tm_hour = (e.dos_time >> 11) & 0x1F;
  tm.tm_min = (e.dos_time >> 5) & 0x3F;
  // Five bits cannot hold 60 seconds, so DOS stores them halved: 29 means 58, and odd seconds are
  // lost.
  tm.tm_sec = (e.dos_time & 0x1F) * 2;
  tm.tm_isdst = -1;  // DOS keeps local time; the host decides on summer time
  return std::mktime(&tm);
}

// The sink gets the data in pieces as they are made, before length and CRC can be checked, so
// after a false the caller must discard what it has received. A sink that returns false stops the
// work.
bool ZipDirectory::read(unsigned long long index, const std::function<bool(std::string_view)>& sink,
                        std::string& why) {
  const Entry& e = entries_[index];
  if (e.flags & flag_encrypted) {
    why = "it is encrypted";
    return false;
  }
  if (e.method != 0 && e.method != 8) {
    why = "compression method " + std::to_string(e.method) + " is not supported";
    return false;
  }
  unsigned char header[local_size];
  if (file_.read(e.local_header, header, local_size) != static_cast<long long>(local_size) ||
      u32(header) != local_signature) {
    why = "the member is damaged (no local header)";
    return false;
  }
  // The lengths come from the local header, since its extra field may differ from the directory's.
  // A header at 0 with an 8-byte name and no extra field puts the data at 38.
  const std::uint64_t data = e.local_header + local_size + u16(header + 26) + u16(header + 28);
  if (data > directory_start_ || e.packed_size > directory_start_ - data) {
    why = "the member is damaged (it runs past the end of its data)";
    return false;
  }

  constexpr std::size_t piece = 64 * 1024;
  std::string in(static_cast<std::size_t>(std::min<std::uint64_t>(piece, e.packed_size)), '\0'), out;
  z_stream z{};
  const bool inflating = e.method == 8;
  if (inflating) {
    // Negative window bits mean raw deflate data, which is what ZIP holds, without zlib's own
    // header and checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
      why = "out of memory";
      return false;
    }
    // One byte more than the stated size, so that data running too long shows itself, and an empty
    // member still gives inflate room to work in.
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(piece, e.size + 1)));
  }
  // Frees zlib's state on every way out from here. A stored member has none, hence the null.
  struct Ender {
    z_stream* z;
    ~Ender() {
      if (z) inflateEnd(z);
    }
  } ender{inflating ? &z : nullptr};

  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t produced = 0, left = e.packed_size, offset = data;
  // Stored data has no end mark of its own, so it counts as ended from the start.
  bool stream_ended = !inflating;
  auto give = [&](const char* bytes, std::size_t n) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(n));
    produced += n;
    // Checked before the sink is called, so no piece that goes beyond the stated size is passed
    // on. The callers look at produced again to tell this from a sink that refused.
    if (produced > e.size) return false;
    return sink(std::string_view(bytes, n));
  };
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
    if (file_.read(offset, in.data(), n) != static_cast<long long>(n)) {
      why = "the archive cannot be read";
      return false;
    }
    offset += n;
    left -= n;
    if (!inflating) {
      if (!give(in.data(), n)) {
        why = produced > e.size ? "the member is damaged (wrong length)" : "it cannot be written";
        return false;
      }
      continue;
    }
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(n);
    // Until this piece is used up and nothing more is held back for want
    // of room, or the stream ends.
    while (!stream_ended) {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&z, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        why = "the member is damaged (" + std::string(z.msg ? z.msg : "data error") + ")";
        return false;
      }
      const std::size_t made = out.size() - z.avail_out;
      if (made > 0 && !give(out.data(), made)) {
        why = produced > e.size ? "the member is damaged (wrong length)" : "it cannot be written";
        return false;
      }
      stream_ended = result == Z_STREAM_END;
      // A full output buffer may mean more is waiting, so another round runs even with the input
      // used up. If nothing was waiting, that round gives Z_BUF_ERROR, which here only means that
      // the next piece is needed.
      if (result == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out > 0)) break;
    }
  }
  // A deflated member with a packed size of 0 also ends here, as the loop above never ran.
  if (!stream_ended) {
    why = "the member is damaged (its data ends early)";
    return false;
  }
  // Only data that came out too short gets this far; too much was stopped in give.
  if (produced != e.size) {
    why = "the member is damaged (wrong length)";
    return false;
  }
  if (static_cast<std::uint32_t>(crc) != e.crc) {
    why = "the member is damaged (CRC error)";
    return false;
  }
  return true;
}

}  // namespace archiver
