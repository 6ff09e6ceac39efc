#include "platform/zip_reader.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zzip/mmapped.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/unique_fd.h"

namespace platform {

// ---------------------------------------------------------------------------
// Bus errors. A mapped file that another process cuts short makes every
// access past its new end a SIGBUS. Each access to the map runs through
// without_bus_error(), which turns a SIGBUS at an address inside the map
// into a false return. The code run there only reads the map and writes
// plain memory (no object with a destructor is left half made when the
// jump skips it), and the signal is synchronous, so no lock is held.
namespace {

struct BusGuard {
  sigjmp_buf jump;
  const char* begin;
  const char* end;
};

thread_local BusGuard* active_guard = nullptr;
struct sigaction earlier_bus_action;

void on_bus_error(int signal, siginfo_t* info, void*) {
  BusGuard* guard = active_guard;
  const char* at = static_cast<const char*>(info->si_addr);
  if (guard && info->si_code > 0 && at >= guard->begin && at < guard->end) siglongjmp(guard->jump, 1);
  // Not an access to a map being read: whatever handled SIGBUS before
  // handles it. A fault repeats once this returns and meets that handler;
  // a signal that was sent is sent again.
  sigaction(SIGBUS, &earlier_bus_action, nullptr);
  if (info->si_code <= 0) raise(signal);
}

void install_bus_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &earlier_bus_action);
  });
}

// Runs `work(context)`; false when it touched the map past the file's end.
__attribute__((noinline)) bool without_bus_error(const char* begin, const char* end, void (*work)(void*),
                                                 void* context) {
  BusGuard guard;
  guard.begin = begin;
  guard.end = end;
  BusGuard* const outer = active_guard;
  if (sigsetjmp(guard.jump, 0) != 0) {  // SA_NODEFER: the jump needs no mask restored
    active_guard = outer;
    return false;
  }
  active_guard = &guard;
  work(context);
  active_guard = outer;
  return true;
}

template <typename Work>
bool guarded(const char* begin, const char* end, Work& work) {
  return without_bus_error(begin, end, [](void* w) { (*static_cast<Work*>(w))(); }, &work);
}

// Little-endian fields.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const unsigned char* p) { return u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); }
bool signature(const unsigned char* p, char a, char b) { return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b; }

constexpr std::size_t end_record_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t zip64_end_record_size = 56;
constexpr std::size_t central_entry_size = 46;
constexpr std::size_t local_header_size = 30;
constexpr std::uint64_t four_gigabytes = std::uint64_t{1} << 32;

[[noreturn]] void damaged(const std::string& what) { throw ZipError(what); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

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
};

// Reads the central entry at `p`, whose fixed part and names are known to
// lie inside the directory. Returns what is wrong with it, or nullptr.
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
  if (!(wide_size || wide_compressed || wide_offset || wide_disk)) return disk != 0 ? "the archive spans several disks" : nullptr;
  const unsigned char* extra = e.name + e.name_length;
  const unsigned char* const extra_end = extra + extra_length;
  while (extra_end - extra >= 4) {
    const std::uint16_t id = u16(extra), field_length = u16(extra + 2);
    const unsigned char* q = extra + 4;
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

  std::uint64_t directory_start = 0;  // where the members' data ends
  std::vector<std::uint32_t> offsets;  // of each central entry, from directory_start

  mutable std::vector<ZipMember> members;
  mutable bool members_built = false;
  mutable std::vector<std::string> sorted_names;  // in capitals, for is_duplicate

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
  ZipMember member(std::size_t index) const;
  // Where a member's data begins, its local header checked.
  std::uint64_t data_start(const ZipMember& member) const;
  // A member's data, stored or deflated, in pieces of read_piece bytes
  // into `out`, each handed on; false when hand_on says stop.
  bool copy_stored(std::uint64_t start, std::uint64_t size, char* out,
                   const std::function<bool(std::size_t)>& hand_on) const;
  bool inflate_deflated(std::uint64_t start, std::uint64_t compressed_size, char* out,
                        const std::function<bool(std::size_t)>& hand_on) const;
  void read_directory();
};

namespace {

struct EndRecord {
  bool found = false;
  std::uint64_t at = 0;  // of the end record
  std::uint64_t entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_start = 0;
  std::uint64_t directory_limit = 0;  // where the records after the directory begin
  const char* fault = nullptr;
};

// Finds the end record: the last "PK\5\6" whose comment ends the file
// (a comment may hold those bytes too), and the ZIP64 records before it.
void find_end_record(const unsigned char* data, std::size_t size, EndRecord& out) {
  if (size < end_record_size) return;
  const std::size_t lowest = size >= end_record_size + 0xFFFF ? size - end_record_size - 0xFFFF : 0;
  for (std::size_t at = size - end_record_size + 1; at-- > lowest;) {
    const unsigned char* p = data + at;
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
      const unsigned char* locator = p - zip64_locator_size;
      const std::uint64_t record = u64(locator + 8);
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
      out.directory_limit = record;
    }
    return;
  }
}

}  // namespace

namespace {

// The end record's claims, checked against the file and against each other
// before anything is read by them.
void check_end_record(const EndRecord& end_record) {
  if (!end_record.found) damaged("it has no end record (not a ZIP file, or cut short)");
  if (end_record.fault) damaged(end_record.fault);
  if (end_record.directory_start > end_record.directory_limit ||
      end_record.directory_size > end_record.directory_limit - end_record.directory_start)
    damaged("the end record is damaged (the central directory lies outside the file)");
  if (end_record.entries > end_record.directory_size / central_entry_size)
    damaged("the end record is damaged (more members than the central directory holds)");
  if (end_record.directory_size >= four_gigabytes) damaged("the central directory is too large");
}

// zziplib walks the directory in the map; each entry is checked against
// the directory's bounds before it is read, and its fields before it
// counts. Only the entries' places are kept (into `offsets`, one for each
// entry the end record counts): the rest is read again from the map when
// asked for. The fault found, or nullptr.
const char* walk_directory(const unsigned char* data, const EndRecord& end_record,
                           std::vector<std::uint32_t>& offsets) {
  const unsigned char* const first = data + end_record.directory_start;
  const unsigned char* const limit = first + static_cast<std::size_t>(end_record.directory_size);
  const std::size_t count = offsets.size();
  ZZIP_DISK disk;
  // zziplib searches backwards from the end of what it is given: it is
  // given the archive up to the end record, whose place is checked.
  zzip_disk_init(&disk, const_cast<unsigned char*>(data), static_cast<zzip_size_t>(end_record.at + end_record_size));
  auto* entry = zzip_disk_findfirst(&disk);
  if (reinterpret_cast<const unsigned char*>(entry) != first)
    return "the central directory is damaged (not where the end record says)";
  for (std::size_t i = 0;; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(entry);
    if (limit - p < static_cast<std::ptrdiff_t>(central_entry_size) || !signature(p, 1, 2))
      return "the central directory is damaged";
    const std::size_t entry_length = central_entry_size + u16(p + 28) + u16(p + 30) + u16(p + 32);
    if (static_cast<std::size_t>(limit - p) < entry_length)
      return "the central directory is damaged (an entry runs past its end)";
    Entry e;
    if (const char* fault = parse_entry(p, e)) return fault;
    if (e.local_header >= end_record.directory_start)
      return "the central directory is damaged (a member lies outside the data)";
    offsets[i] = static_cast<std::uint32_t>(p - first);
    if (i + 1 == count)
      return p + entry_length != limit ? "the central directory is damaged (bytes after the last member)" : nullptr;
    if (p + entry_length == limit) return "the central directory is damaged (fewer members than the end record says)";
    entry = zzip_disk_findnext(&disk, entry);
    if (reinterpret_cast<const unsigned char*>(entry) != p + entry_length) return "the central directory is damaged";
  }
}

}  // namespace

void ZipReader::State::read_directory() {
  EndRecord end_record;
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

bool ZipReader::State::copy_stored(std::uint64_t start, std::uint64_t size, char* out,
                                   const std::function<bool(std::size_t)>& hand_on) const {
  for (std::uint64_t at = start, stop = start + size; at < stop;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(read_piece, stop - at));
    auto copy = [&] { std::memcpy(out, data + at, n); };
    on_map(copy);
    at += n;
    if (!hand_on(n)) return false;
  }
  return true;
}

bool ZipReader::State::inflate_deflated(std::uint64_t start, std::uint64_t compressed_size, char* out,
                                        const std::function<bool(std::size_t)>& hand_on) const {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw ZipError("out of memory");
  std::unique_ptr<z_stream, decltype(&inflateEnd)> ends(&stream, &inflateEnd);
  stream.next_in = const_cast<Bytef*>(data + start);
  stream.avail_in = static_cast<uInt>(compressed_size);
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = read_piece;
    auto step = [&] { result = inflate(&stream, Z_NO_FLUSH); };
    on_map(step);
    if (result != Z_OK && result != Z_STREAM_END) {
      throw ZipError(result == Z_BUF_ERROR ? "the member is damaged (its data ends too early)"
                                           : std::string("the member is damaged (") +
                                                 (stream.msg ? stream.msg : "bad deflated data") + ")");
    }
    if (!hand_on(read_piece - stream.avail_out)) return false;
  }
  return true;
}

bool ZipReader::read_to(const ZipMember& asked,
                        const std::function<bool(const char*, std::size_t)>& sink) const {
  const State& s = *state_;
  if (asked.index >= s.offsets.size()) throw ZipError("the member is not in this archive");
  // What the directory says, not what the caller's copy may have become.
  const ZipMember member = s.member(asked.index);
  check_can_be_read(member);
  const std::uint64_t start = s.data_start(member);

  std::unique_ptr<char[]> out(new char[read_piece]);
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  const std::function<bool(std::size_t)> hand_on = [&](std::size_t n) {
    produced += n;
    if (produced > member.size) throw ZipError("the member is damaged (wrong length)");
    crc = static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(out.get()), static_cast<uInt>(n)));
    return n == 0 || sink(out.get(), n);
  };
  const bool whole = member.method == 0 ? s.copy_stored(start, member.size, out.get(), hand_on)
                                        : s.inflate_deflated(start, member.compressed_size, out.get(), hand_on);
  if (!whole) return false;
  if (produced != member.size) throw ZipError("the member is damaged (wrong length)");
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
