#include "platform/zip_reader.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/bus_guard.h"
#include "platform/unique_fd.h"
#include "platform/zip_directory.h"
#include "platform/zip_format.h"
#include "platform/zip_undo.h"

namespace platform {

using namespace zip_format;

namespace {

[[noreturn]] void damaged(const std::string& what) { throw ZipError(what); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::time_t ZipMember::modified() const {
  std::tm t{};
  t.tm_year = ((dos_date >> 9) & 0x7F) + 80;
  t.tm_mon = ((dos_date >> 5) & 0x0F) - 1;
  t.tm_mday = dos_date & 0x1F;
  t.tm_hour = (dos_time >> 11) & 0x1F;
  t.tm_min = (dos_time >> 5) & 0x3F;
  t.tm_sec = (dos_time & 0x1F) * 2;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

struct ZipReader::State {
  // The archive's bytes: a map of the file, or bytes held in memory.
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  void* map = nullptr;
  std::string held;

  EndRecord end_record;
  std::uint64_t directory_start = 0;  // where the members' data ends
  std::vector<std::uint32_t> offsets;  // of each central entry, from directory_start

  mutable std::vector<ZipMember> members;
  mutable bool members_built = false;
  mutable std::vector<std::string> sorted_names;  // in capitals, for is_duplicate
  mutable bool asked_for_duplicates = false;      // is_duplicate was called before
  mutable std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater;

  ~State() {
    if (map) munmap(map, size);
  }

  const char* begin() const { return reinterpret_cast<const char*>(data); }
  const char* end() const { return begin() + size; }
  const unsigned char* entry_at(std::size_t index) const { return data + directory_start + offsets[index]; }
  std::string_view name_at(std::size_t index) const {
    const unsigned char* p = entry_at(index);
    return {reinterpret_cast<const char*>(p + central_entry_size), u16(p + 28)};
  }
  // Work on the map that a file cut short would turn into a bus error.
  template <typename Work>
  void on_map(Work& work) const {
    if (!guarded(begin(), end(), work)) throw ZipError("the archive was cut short while it was read");
  }
  void copy_out(std::uint64_t at, std::size_t n, char* out) const {
    auto copy = [&] { std::memcpy(out, data + at, n); };
    on_map(copy);
  }
  ZipMember member(std::size_t index) const;
  // Where a member's data begins, its local header checked.
  std::uint64_t data_start(const ZipMember& member) const;
  // A deflated member's bytes, whole, into `out` (member.size bytes).
  void inflate_whole(std::uint64_t start, const ZipMember& member, char* out) const;
  void read_directory();
};

void ZipReader::State::read_directory() {
  auto find = [&] { find_end_record(data, size, end_record); };
  on_map(find);
  check_end_record(end_record);
  directory_start = end_record.directory_start;
  const std::size_t count = static_cast<std::size_t>(end_record.entries);
  if (count == 0) {
    if (end_record.directory_size != 0) damaged("the central directory is damaged (bytes where no member is)");
    return;
  }
  offsets.resize(count);
  const char* fault = nullptr;
  auto walk = [&] { fault = walk_directory(data, end_record, offsets); };
  on_map(walk);
  if (fault) damaged(fault);
}

ZipMember ZipReader::State::member(std::size_t index) const {
  Entry e{};
  auto parse = [&] { parse_entry(entry_at(index), e); };
  on_map(parse);
  ZipMember m;
  m.index = index;
  m.name.resize(e.name_length);
  auto copy_name = [&] { std::memcpy(m.name.data(), e.name, e.name_length); };
  on_map(copy_name);
  m.size = e.size;
  m.compressed_size = e.compressed_size;
  m.crc = e.crc;
  m.method = e.method;
  m.dos_time = e.dos_time;
  m.dos_date = e.dos_date;
  m.is_encrypted = (e.flags & 1) != 0;
  m.local_header = e.local_header;
  constexpr std::uint32_t unix_type_mask = 0170000, unix_link = 0120000;
  const bool unix_host = (e.made_by >> 8) == 3;
  m.is_link = unix_host && ((e.attributes >> 16) & unix_type_mask) == unix_link;
  m.is_directory = (!m.name.empty() && (m.name.back() == '/' || m.name.back() == '\\')) || (e.attributes & 0x10);
  return m;
}

ZipReader::ZipReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

ZipReader ZipReader::open(const std::filesystem::path& file) {
  // An addition cut short leaves an undo record beside the archive: the
  // archive is put back as it was before anything reads it.
  undo_interrupted_append(file);
  auto state = std::make_unique<State>();
  // The map keeps the file's pages; the descriptor is not needed after it.
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw ZipError("it cannot be opened (" + std::generic_category().message(errno) + ")");
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw ZipError("it is not a file");
  if (st.st_size > 0) {
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (map == MAP_FAILED) throw ZipError("it cannot be read (" + std::generic_category().message(errno) + ")");
    state->map = map;
    state->data = static_cast<const unsigned char*>(map);
    state->size = static_cast<std::size_t>(st.st_size);
    install_bus_handler();
  }
  state->read_directory();
  return ZipReader(std::move(state));
}

ZipReader ZipReader::from_bytes(std::string bytes) {
  auto state = std::make_unique<State>();
  state->held = std::move(bytes);
  state->data = reinterpret_cast<const unsigned char*>(state->held.data());
  state->size = state->held.size();
  state->read_directory();
  return ZipReader(std::move(state));
}

ZipReader::Layout ZipReader::layout() const {
  const EndRecord& e = state_->end_record;
  return {e.directory_start, e.directory_size, e.at, state_->size, e.zip64};
}

std::string ZipReader::raw_bytes(std::uint64_t offset, std::uint64_t length) const {
  if (offset > state_->size || length > state_->size - offset) throw ZipError("the archive is shorter than it says");
  std::string bytes(static_cast<std::size_t>(length), '\0');
  state_->copy_out(offset, bytes.size(), bytes.data());
  return bytes;
}

std::string ZipReader::central_entry(std::size_t index) const {
  const State& s = *state_;
  if (index >= s.offsets.size()) throw ZipError("the member is not in this archive");
  const std::uint64_t at = s.directory_start + s.offsets[index];
  const std::uint64_t next = index + 1 < s.offsets.size() ? s.directory_start + s.offsets[index + 1]
                                                          : s.directory_start + s.end_record.directory_size;
  return raw_bytes(at, next - at);
}

std::uint64_t ZipReader::data_start(const ZipMember& member) const { return state_->data_start(member); }

std::size_t ZipReader::member_count() const { return state_->offsets.size(); }

const std::vector<ZipMember>& ZipReader::members() const {
  if (!state_->members_built) {
    state_->members.reserve(state_->offsets.size());
    for (std::size_t i = 0; i < state_->offsets.size(); ++i) state_->members.push_back(state_->member(i));
    state_->members_built = true;
  }
  return state_->members;
}

std::vector<ZipMember> ZipReader::find(std::string_view name) const {
  std::vector<ZipMember> found;
  const std::size_t count = state_->offsets.size();
  for (std::size_t from = 0; from < count;) {
    std::size_t hit = count;
    auto scan = [&] {
      for (std::size_t i = from; i < count; ++i)
        if (same_name(state_->name_at(i), name)) {
          hit = i;
          return;
        }
    };
    state_->on_map(scan);
    if (hit == count) break;
    found.push_back(state_->member(hit));
    from = hit + 1;
  }
  return found;
}

bool ZipReader::is_duplicate(const ZipMember& member) const {
  // The first question is answered by one pass over the names: a caller
  // that reads one member of thousands sorts none. Names are sorted at the
  // second, for a caller that asks of every member.
  if (!std::exchange(state_->asked_for_duplicates, true)) {
    std::size_t holders = 0;
    for (const auto& m : members()) holders += same_name(m.name, member.name) ? 1 : 0;
    return holders > 1;
  }
  auto& sorted = state_->sorted_names;
  if (sorted.empty()) {
    for (const auto& m : members()) {
      std::string name = m.name;
      for (char& c : name) c = upper(c);
      sorted.push_back(std::move(name));
    }
    std::sort(sorted.begin(), sorted.end());
  }
  std::string name = member.name;
  for (char& c : name) c = upper(c);
  const auto range = std::equal_range(sorted.begin(), sorted.end(), name);
  return range.second - range.first > 1;
}

namespace {

constexpr std::size_t read_piece = 1 << 16;

// A member this reader can hand out: neither a link nor encrypted, packed
// by a method it knows, of a size it can hold.
void check_can_be_read(const ZipMember& member) {
  if (member.is_link) throw ZipError("the member is a link");
  if (member.is_encrypted) throw ZipError("the member is encrypted");
  if (member.method != 0 && member.method != 8)
    throw ZipError("the member is packed by a method that cannot be unpacked (" + std::to_string(member.method) + ")");
  if (member.size >= four_gigabytes || member.compressed_size >= four_gigabytes)
    throw ZipError("the member is damaged (it claims 4 GB or more)");
}

}  // namespace

// The local header gives where the data begins; the directory gives the
// rest. The data lies before the central directory.
std::uint64_t ZipReader::State::data_start(const ZipMember& member) const {
  unsigned char header[local_header_size];
  if (member.local_header + local_header_size > directory_start)
    throw ZipError("the member is damaged (its header lies outside the data)");
  auto copy_header = [&] { std::memcpy(header, data + member.local_header, local_header_size); };
  on_map(copy_header);
  const std::uint64_t start = member.local_header + local_header_size + u16(header + 26) + u16(header + 28);
  if (start > directory_start || member.compressed_size > directory_start - start)
    throw ZipError("the member is damaged (its data runs past the end of the data)");
  if (member.method == 0 && member.compressed_size != member.size)
    throw ZipError("the member is damaged (wrong length)");
  return start;
}

// Deflate makes at most 1032 bytes of one, so a larger claim is a wrong
// size, found before room for it is taken.
constexpr std::uint64_t most_inflated_per_byte = 1032;

void ZipReader::State::inflate_whole(std::uint64_t start, const ZipMember& member, char* out) const {
  if (member.size > member.compressed_size * most_inflated_per_byte + 1024)
    throw ZipError("the member is damaged (wrong length)");
  if (!inflater) inflater.reset(libdeflate_alloc_decompressor());
  if (!inflater) throw ZipError("out of memory");
  auto inflate_from = [&](std::uint64_t packed, std::size_t* used, std::size_t* made) {
    libdeflate_result result = LIBDEFLATE_BAD_DATA;
    auto step = [&] {
      result = libdeflate_deflate_decompress_ex(inflater.get(), data + start, static_cast<std::size_t>(packed), out,
                                                static_cast<std::size_t>(member.size), used, made);
    };
    on_map(step);
    return result;
  };
  std::size_t used = 0, made = 0;
  const libdeflate_result result = inflate_from(member.compressed_size, &used, &made);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE || (result == LIBDEFLATE_SUCCESS && made != member.size))
    throw ZipError("the member is damaged (wrong length)");
  if (result == LIBDEFLATE_SUCCESS) return;
  // Bad data, or data that goes on past the packed size the directory gives.
  const bool goes_on = inflate_from(directory_start - start, &used, &made) == LIBDEFLATE_SUCCESS &&
                       used > member.compressed_size;
  throw ZipError(goes_on ? "the member is damaged (its data ends too early)"
                         : "the member is damaged (bad deflated data)");
}

bool ZipReader::read_to(const ZipMember& asked,
                        const std::function<bool(const char*, std::size_t)>& sink) const {
  const State& s = *state_;
  if (asked.index >= s.offsets.size()) throw ZipError("the member is not in this archive");
  // What the directory says, not what the caller's copy may have become.
  const ZipMember member = s.member(asked.index);
  check_can_be_read(member);
  const std::uint64_t start = s.data_start(member);
  const auto size = static_cast<std::size_t>(member.size);
  if (member.method == 8) {
    // Inflated whole and checked before any byte is handed on.
    std::unique_ptr<char[]> out(new char[std::max<std::size_t>(size, 1)]);
    s.inflate_whole(start, member, out.get());
    if (libdeflate_crc32(0, out.get(), size) != member.crc) throw ZipError("the member is damaged (wrong CRC)");
    for (std::size_t at = 0; at < size; at += read_piece)
      if (!sink(out.get() + at, std::min(read_piece, size - at))) return false;
    return true;
  }
  // Stored: copied in pieces, each handed on; the CRC is known at the end.
  std::unique_ptr<char[]> out(new char[read_piece]);
  std::uint32_t crc = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t n = std::min(read_piece, size - at);
    s.copy_out(start + at, n, out.get());
    crc = libdeflate_crc32(crc, out.get(), n);
    at += n;
    if (!sink(out.get(), n)) return false;
  }
  if (crc != member.crc) throw ZipError("the member is damaged (wrong CRC)");
  return true;
}

std::string ZipReader::read(const ZipMember& member, std::uint64_t limit) const {
  if (member.size > limit && member.size < four_gigabytes)  // 4 GB and more: read_to says it is damaged
    throw ZipError("the member is too large to be read into memory");
  std::string bytes;
  // No more room than the data can fill at first: the size is only a claim.
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(member.size, std::uint64_t{1} << 20)));
  read_to(member, [&](const char* piece, std::size_t n) {
    bytes.append(piece, n);
    return true;
  });
  return bytes;
}

bool is_plain_member_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace platform
