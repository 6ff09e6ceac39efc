#include "platform/zip_undo.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/durable.h"
#include "platform/host_file.h"
#include "platform/unique_fd.h"
#include "platform/zip_error.h"
#include "platform/zip_format.h"

namespace platform {

using namespace zip_format;

namespace {

// "KARVOUND", the old size, the new size and the CRC of the new bytes from
// the offset on, the offset, the length of the old bytes, those bytes, and
// a CRC of all that before it. Bytes after it are left from an older,
// longer record or pad the file to whole blocks. A record whose first bytes
// are not the magic is empty: emptying overwrites the magic with zeros
// rather than cutting the file, which cost ext4 more than the rest of the
// record's handling, and the record's blocks stay allocated so that writing
// the next one in place flushes no allocation.
constexpr std::string_view magic = "KARVOUND";
constexpr std::size_t fixed_part = 8 + 8 + 8 + 4 + 8 + 8;
constexpr std::size_t block = 4096;

struct Record {
  std::uint64_t old_size = 0;
  std::uint64_t new_size = 0;
  std::uint32_t new_crc = 0;
  std::uint64_t offset = 0;
  std::string bytes;
};

bool parse(const std::string& record, Record& out) {
  if (record.size() < fixed_part + 4 || record.compare(0, magic.size(), magic) != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(record.data());
  const std::uint64_t length = u64(p + 36);
  if (length > record.size() - fixed_part - 4) return false;
  const std::size_t body = fixed_part + static_cast<std::size_t>(length);
  if (libdeflate_crc32(0, p, body) != u32(p + body)) return false;
  out.old_size = u64(p + 8);
  out.new_size = u64(p + 16);
  out.new_crc = u32(p + 24);
  out.offset = u64(p + 28);
  if (out.offset > out.old_size || out.old_size - out.offset != length) return false;
  out.bytes = record.substr(fixed_part, static_cast<std::size_t>(length));
  return true;
}

// Whether the record open as `fd` begins with the magic: holds an addition.
// A failed read counts as holding one, so that nothing is taken as empty
// that could not be looked at.
bool holds_an_addition(int fd) {
  char first[magic.size()];
  ssize_t got;
  do {
    got = ::pread(fd, first, sizeof first, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return true;
  return static_cast<std::size_t>(got) == sizeof first && std::string_view(first, sizeof first) == magic;
}

// Overwrites the magic: the record is empty. Not flushed: a record whose
// emptying is lost finds the archive holding the new end whole, or put back.
bool empty_record(int fd) {
  const char zeros[magic.size()] = {};
  ssize_t n;
  do {
    n = ::pwrite(fd, zeros, sizeof zeros, 0);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof zeros);
}

HostResult write_all(int fd, const char* from, std::size_t left, std::uint64_t offset) {
  auto at = static_cast<off_t>(offset);
  while (left > 0) {
    const ssize_t n = ::pwrite(fd, from, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return HostResult::failure(n < 0 ? errno : ENOSPC);
    from += n;
    left -= static_cast<std::size_t>(n);
    at += n;
  }
  return {};
}

int lock(int fd, int how) {
  int result;
  do {
    result = ::flock(fd, how);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Whether `archive` holds the new bytes whole: the addition was done, only
// the record was still there.
bool holds_the_new_end(const std::filesystem::path& archive, const Record& record) {
  HostFileReader in;
  std::string bytes;
  if (!in.open(archive) || !in.read_all(bytes, record.new_size) || bytes.size() != record.new_size ||
      record.offset > bytes.size())
    return false;
  return libdeflate_crc32(0, bytes.data() + record.offset, bytes.size() - record.offset) == record.new_crc;
}

}  // namespace

HostResult overwrite_at(const std::filesystem::path& file, std::uint64_t offset, const std::string& bytes,
                        std::uint64_t size) {
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return HostResult::from_errno();
  if (HostResult written = write_all(fd.get(), bytes.data(), bytes.size(), offset); !written) return written;
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 || ::fsync(fd.get()) != 0) return HostResult::from_errno();
  return {};
}

std::filesystem::path undo_record_path(const std::filesystem::path& archive) {
  return archive.parent_path() / ("." + archive.filename().string() + ".karvo-undo");
}

HostResult UndoRecord::begin(const std::filesystem::path& archive) {
  const auto path = undo_record_path(archive);
  fd_.reset(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd_ && errno == ENOENT) {
    // Made once, and flushed with its folder then: it stays from now on.
    fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (fd_ && ::fsync(fd_.get()) != 0) return HostResult::from_errno();
    if (HostResult durable = make_folder_durable(archive.parent_path()); fd_ && !durable) return durable;
  }
  if (!fd_) return HostResult::from_errno();
  if (lock(fd_.get(), LOCK_EX) != 0) return HostResult::from_errno();
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return HostResult::from_errno();
  if (holds_an_addition(fd_.get())) {
    fd_.reset();
    throw ZipError("another program was adding to it and was cut short; run this again");
  }
  file_size_ = static_cast<std::uint64_t>(st.st_size);
  return {};
}

HostResult UndoRecord::keep(std::uint64_t old_size, std::uint64_t offset, const std::string& bytes,
                            const std::string& new_bytes) {
  std::string record(magic);
  put64(record, old_size);
  put64(record, offset + new_bytes.size());
  put32(record, libdeflate_crc32(0, new_bytes.data(), new_bytes.size()));
  put64(record, offset);
  put64(record, bytes.size());
  record += bytes;
  put32(record, libdeflate_crc32(0, record.data(), record.size()));
  // A file that grows grows to whole blocks, so that it grows seldom.
  if (record.size() > file_size_) record.resize((record.size() + block - 1) / block * block, '\0');
  // A record cut short fails its CRC, and then the archive was not touched.
  if (HostResult written = write_all(fd_.get(), record.data(), record.size(), 0); !written) return written;
  // Its data (and size, when it grew) on disk; its time stamp need not be.
  if (::fdatasync(fd_.get()) != 0) return HostResult::from_errno();
  return {};
}

void UndoRecord::clear() {
  // Left holding the record when this fails: the next reader finds the new
  // end whole.
  if (fd_) (void)empty_record(fd_.get());
  fd_.reset();
}

bool undo_record_is_empty(const std::filesystem::path& archive) {
  const UniqueFd fd(::open(undo_record_path(archive).c_str(), O_RDONLY | O_CLOEXEC));
  return !fd || !holds_an_addition(fd.get());
}

void undo_interrupted_append(const std::filesystem::path& archive) {
  const auto path = undo_record_path(archive);
  const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd || !holds_an_addition(fd.get())) return;     // none, or nothing in it
  if (lock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // an addition at work
  std::string bytes;
  HostFileReader in;
  Record record;
  HostResult read = in.open(path);
  if (read) read = in.read_all(bytes, std::uint64_t{1} << 30);
  if (!read)
    throw ZipError("an addition to it was cut short, and its undo record cannot be read (" + read.error().message() +
                   ")");
  // Cut short while it was written: the archive was not touched yet.
  HostResult done;
  if (parse(bytes, record) && !holds_the_new_end(archive, record))
    done = overwrite_at(archive, record.offset, record.bytes, record.old_size);
  if (done && !empty_record(fd.get())) done = HostResult::from_errno();
  if (!done)
    throw ZipError("an addition to it was cut short and cannot be undone (" + done.error().message() + ")");
}

}  // namespace platform
