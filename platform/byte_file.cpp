#include "platform/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/file_opening.h"
#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "platform/unique_fd.h"

namespace platform {

namespace fs = std::filesystem;

struct ByteFile::Impl {
  UniqueFd fd;
  bool read_only = false;
  std::string dos_path;
  // The last block read, so that a header read byte by byte costs one
  // system call; writes go through to the file and into this copy.
  static constexpr std::size_t block_size = 512;
  std::uint64_t block_start = 0;  // 0-based offset of block[0]
  std::size_t block_length = 0;   // bytes valid in block
  unsigned char block[block_size];
  // The file's size once asked for, kept as DOS keeps it with an open
  // handle: this handle's writes grow it, nothing else is looked for.
  std::optional<std::uint64_t> size;
};

ByteFile::ByteFile(FileSystem& fs, std::string_view dos_path) : impl_(std::make_unique<Impl>()) {
  fs::path host = fs.resolve_existing(dos_path);
  impl_->dos_path = std::string(dos_path);
  try {
    impl_->fd = open_host(host, O_RDWR, dos_path);
  } catch (const RunTimeError& e) {
    if (e.code() != error_code::permission_denied) throw;
    // A read-only file can still be read; writing it is refused later.
    impl_->fd = open_host(host, O_RDONLY, dos_path);
    impl_->read_only = true;
  }
}
ByteFile::~ByteFile() = default;
ByteFile::ByteFile(ByteFile&&) noexcept = default;
ByteFile& ByteFile::operator=(ByteFile&&) noexcept = default;

std::uint64_t ByteFile::size() const {
  if (!impl_) throw RunTimeError(error_code::bad_file_name_or_number, "closed file");
  if (!impl_->size) {
    struct stat st;
    if (::fstat(impl_->fd.get(), &st) != 0) throw RunTimeError(error_code::device_io_error, impl_->dos_path);
    impl_->size = static_cast<std::uint64_t>(st.st_size);
  }
  return *impl_->size;
}

namespace {
// "Bad record number" (63) for position 0; the table has no message for it.
constexpr int bad_record_number = 63;
}  // namespace

std::uint8_t ByteFile::read(std::uint64_t position) {
  if (!impl_) throw RunTimeError(error_code::bad_file_name_or_number, "closed file");
  if (position == 0) throw RunTimeError(bad_record_number, impl_->dos_path);
  const std::uint64_t offset = position - 1;
  Impl& f = *impl_;
  if (offset < f.block_start || offset >= f.block_start + f.block_length) {
    const std::uint64_t start = offset - offset % Impl::block_size;
    ssize_t n;
    do {
      n = ::pread(f.fd.get(), f.block, Impl::block_size, static_cast<off_t>(start));
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw RunTimeError(error_code::device_io_error, f.dos_path);
    f.block_start = start;
    f.block_length = static_cast<std::size_t>(n);
    if (offset >= start + f.block_length) throw RunTimeError(error_code::input_past_end_of_file, f.dos_path);
  }
  return f.block[offset - f.block_start];
}

void ByteFile::write(std::uint64_t position, std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  write(position, std::string_view(&c, 1));
}

void ByteFile::write(std::uint64_t position, std::string_view bytes) {
  if (!impl_) throw RunTimeError(error_code::bad_file_name_or_number, "closed file");
  if (position == 0) throw RunTimeError(bad_record_number, impl_->dos_path);
  if (impl_->read_only) throw RunTimeError(error_code::permission_denied, impl_->dos_path);
  Impl& f = *impl_;
  const std::uint64_t offset = position - 1;
  // A regular file takes a short write whole; a partial one (a full disk)
  // is reported, never resumed into a second write.
  ssize_t n;
  do {
    n = ::pwrite(f.fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) {
    throw RunTimeError(n < 0 ? write_error_code(errno) : error_code::disk_full, f.dos_path);
  }
  if (f.size) f.size = std::max(*f.size, offset + bytes.size());
  // Keep the cached block in step: bytes inside it are replaced, bytes that
  // grow the file inside it are added.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint64_t at = offset + i;
    if (at >= f.block_start && at < f.block_start + f.block_length) {
      f.block[at - f.block_start] = static_cast<unsigned char>(bytes[i]);
    } else if (at == f.block_start + f.block_length && f.block_length < Impl::block_size) {
      f.block[f.block_length++] = static_cast<unsigned char>(bytes[i]);
    }
  }
}

void ByteFile::sync() {
  if (!impl_) throw RunTimeError(error_code::bad_file_name_or_number, "closed file");
  if (::fsync(impl_->fd.get()) != 0 && errno != EINVAL) throw RunTimeError(write_error_code(errno), impl_->dos_path);
}

void ByteFile::close() { impl_.reset(); }

}  // namespace platform
