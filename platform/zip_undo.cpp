#include "platform/zip_undo.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <signal.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/unique_fd.h"
#include "platform/zip_format.h"
#include "platform/zip_reader.h"

namespace platform {

using namespace zip_format;

namespace {

// "KARVOUND", the maker's process id, the old size, the new size and the
// CRC of the new bytes from the offset on, the offset, the length of the
// old bytes, those bytes, and a CRC of all that before it.
constexpr std::string_view magic = "KARVOUND";
constexpr std::size_t fixed_part = 8 + 4 + 8 + 8 + 4 + 8 + 8;

struct UndoRecord {
  std::uint32_t maker = 0;
  std::uint64_t old_size = 0;
  std::uint64_t new_size = 0;
  std::uint32_t new_crc = 0;
  std::uint64_t offset = 0;
  std::string bytes;
};

bool parse(const std::string& record, UndoRecord& out) {
  if (record.size() < fixed_part + 4 || record.compare(0, magic.size(), magic) != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(record.data());
  const std::size_t body = record.size() - 4;
  if (libdeflate_crc32(0, p, body) != u32(p + body)) return false;
  out.maker = u32(p + 8);
  out.old_size = u64(p + 12);
  out.new_size = u64(p + 20);
  out.new_crc = u32(p + 28);
  out.offset = u64(p + 32);
  const std::uint64_t length = u64(p + 40);
  if (length != body - fixed_part || out.offset > out.old_size || out.old_size - out.offset != length) return false;
  out.bytes = record.substr(fixed_part, static_cast<std::size_t>(length));
  return true;
}

bool maker_is_at_work(std::uint32_t maker) {
  if (maker == static_cast<std::uint32_t>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(maker), 0) == 0 || errno == EPERM;
}

// Whether `archive` holds the new bytes whole: the addition was done, only
// the record was still there.
bool holds_the_new_end(const std::filesystem::path& archive, const UndoRecord& record) {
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
  const char* from = bytes.data();
  std::size_t left = bytes.size();
  auto at = static_cast<off_t>(offset);
  while (left > 0) {
    const ssize_t n = ::pwrite(fd.get(), from, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return HostResult::failure(n < 0 ? errno : ENOSPC);
    from += n;
    left -= static_cast<std::size_t>(n);
    at += n;
  }
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 || ::fsync(fd.get()) != 0) return HostResult::from_errno();
  return {};
}

std::filesystem::path undo_record_path(const std::filesystem::path& archive) {
  return archive.parent_path() / ("." + archive.filename().string() + ".karvo-undo");
}

HostResult write_undo_record(const std::filesystem::path& archive, std::uint64_t old_size, std::uint64_t offset,
                             const std::string& bytes, const std::string& new_bytes) {
  std::string record(magic);
  put32(record, static_cast<std::uint32_t>(::getpid()));
  put64(record, old_size);
  put64(record, offset + new_bytes.size());
  put32(record, libdeflate_crc32(0, new_bytes.data(), new_bytes.size()));
  put64(record, offset);
  put64(record, bytes.size());
  record += bytes;
  put32(record, libdeflate_crc32(0, record.data(), record.size()));
  // Written whole under another name and renamed: a record found is whole.
  return create_file(undo_record_path(archive), record);
}

HostResult remove_undo_record(const std::filesystem::path& archive, bool durable) {
  if (const auto error = remove_host_file(undo_record_path(archive))) return HostResult::failure(error.value());
  return durable ? make_folder_durable(archive.parent_path()) : HostResult();
}

void undo_interrupted_append(const std::filesystem::path& archive) {
  const auto path = undo_record_path(archive);
  HostFileReader in;
  if (!in.open(path)) {
    if (in.error() == ENOENT) return;
    throw ZipError("an addition to it was cut short, and its undo record cannot be read (" +
                   std::generic_category().message(in.error()) + ")");
  }
  std::string bytes;
  UndoRecord record;
  if (!in.read_all(bytes, std::uint64_t{1} << 30) || !parse(bytes, record))
    throw ZipError("an addition to it was cut short, and its undo record " + path.filename().string() +
                   " is damaged");
  in.close();
  if (maker_is_at_work(record.maker)) return;
  HostResult done;
  if (!holds_the_new_end(archive, record)) done = overwrite_at(archive, record.offset, record.bytes, record.old_size);
  if (done) done = remove_undo_record(archive, true);
  if (!done)
    throw ZipError("an addition to it was cut short and cannot be undone (" + done.error().message() + ")");
}

}  // namespace platform
