#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/fd_io.h"
#include "platform/file_system.h"
#include "platform/run_time_error.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t buffer_size = 64 * 1024;

// Opens a host file, mapping a failure to the DOS code.
int open_host(const fs::path& host, int flags, std::string_view dos_path, mode_t mode = 0666) {
  int fd;
  do {
    fd = ::open(host.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw RunTimeError(error_code_from_errno(errno), std::string(dos_path));
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw RunTimeError(error_code::path_file_access_error, std::string(dos_path));
  }
  return fd;
}

// The code a failed write raises: a DOS program writing a file only ever
// sees that the disk is full, that it may not write, or a device error.
int write_error_code(int host_errno) {
  int code = error_code_from_errno(host_errno);
  if (code != error_code::permission_denied && code != error_code::device_io_error) code = error_code::disk_full;
  return code;
}

// Buffered output to a host file. A write error is remembered and raised by
// the next write or by close(), so a flush from outside (before a child
// program starts, at the program's end) never throws.
class OutputBuffer {
 public:
  OutputBuffer(int fd, std::string dos_path);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void write(std::string_view bytes) {
    raise_pending();
    if (fd_ < 0) throw RunTimeError(error_code::bad_file_name_or_number, dos_path_);
    buffer_.append(bytes);
    if (buffer_.size() >= buffer_size) flush_quietly();
    raise_pending();
  }
  void flush_quietly() {
    if (fd_ < 0 || buffer_.empty()) return;
    errno = 0;
    // A write that takes no byte sets no errno: the disk has no room.
    int err = fd_io::write_all(fd_, buffer_) ? 0 : (errno ? errno : ENOSPC);
    buffer_.clear();
    if (err && !pending_errno_) pending_errno_ = err;
  }
  void flush() {
    flush_quietly();
    raise_pending();
  }
  void sync() {
    flush();
    if (::fsync(fd_) != 0 && errno != EINVAL) throw RunTimeError(error_code_from_errno(errno), dos_path_);
  }
  // Closes the file; failures of the last writes are raised here.
  void close() {
    if (fd_ < 0) return;
    flush_quietly();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && !pending_errno_ && errno != EINTR) pending_errno_ = errno;
    raise_pending();
  }
  int fd() const { return fd_; }

 private:
  void raise_pending() {
    if (!pending_errno_) return;
    int err = pending_errno_;
    pending_errno_ = 0;
    throw RunTimeError(write_error_code(err), dos_path_);
  }

  int fd_;
  std::string dos_path_;
  std::string buffer_;
  int pending_errno_ = 0;
};

// Every output file still open, so that a program's end or the start of a
// child program puts their contents on disk even when the objects that own
// them are never destroyed (exit() skips the stack).
std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}
std::set<OutputBuffer*>& registry() {
  static std::set<OutputBuffer*> open_files;
  return open_files;
}

OutputBuffer::OutputBuffer(int fd, std::string dos_path) : fd_(fd), dos_path_(std::move(dos_path)) {
  buffer_.reserve(buffer_size);
  std::lock_guard lock(registry_mutex());
  registry().insert(this);
}

OutputBuffer::~OutputBuffer() {
  {
    std::lock_guard lock(registry_mutex());
    registry().erase(this);
  }
  if (fd_ >= 0) {
    flush_quietly();
    ::close(fd_);
  }
}

std::atomic<unsigned> temp_counter{0};

// The new file of a replacement is ".karvo-PID-N.new": the process id of
// its maker and a number of the maker's own.
constexpr std::string_view replacement_prefix = ".karvo-";
constexpr std::string_view replacement_suffix = ".new";

std::string replacement_name(unsigned number) {
  return std::string(replacement_prefix) + std::to_string(::getpid()) + "-" + std::to_string(number) +
         std::string(replacement_suffix);
}

// The maker's process id of a replacement's new file named `name`; 0 when
// the name is not of that form.
pid_t replacement_maker(std::string_view name) {
  if (name.size() <= replacement_prefix.size() + replacement_suffix.size() || !name.starts_with(replacement_prefix) ||
      !name.ends_with(replacement_suffix))
    return 0;
  name = name.substr(replacement_prefix.size(), name.size() - replacement_prefix.size() - replacement_suffix.size());
  const auto dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i != dash && (name[i] < '0' || name[i] > '9')) return 0;
  }
  if (dash > 9) return 0;  // more digits than any process id has
  return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

// A process that no longer exists; one that exists but is not ours
// (EPERM) counts as alive.
bool process_is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the new files of replacements in `folder` whose makers are gone:
// a process killed before its rename leaves one, which nothing would ever
// finish. Looked for once per folder and process.
void remove_stale_replacements(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<fs::path> looked_at;
  {
    std::lock_guard lock(mutex);
    if (!looked_at.insert(folder).second) return;
  }
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t maker = replacement_maker(name);
    if (maker > 0 && maker != ::getpid() && process_is_gone(maker)) ::unlink(it->path().c_str());
  }
}

}  // namespace

void flush_open_files() {
  std::lock_guard lock(registry_mutex());
  for (OutputBuffer* out : registry()) out->flush_quietly();
}

// ---------------------------------------------------------------- TextInput

struct TextInput::Impl {
  int fd = -1;
  std::string dos_path;
  std::unique_ptr<unsigned char[]> buffer = std::make_unique<unsigned char[]>(buffer_size);
  bool ended = false;  // physical end or Ctrl-Z seen

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
  // The number of bytes now in the buffer; 0 at the end.
  std::size_t refill() {
    if (ended || fd < 0) return 0;
    ssize_t n;
    do {
      n = ::read(fd, buffer.get(), buffer_size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw RunTimeError(error_code::device_io_error, dos_path);
    if (n == 0) ended = true;
    return static_cast<std::size_t>(n);
  }
};

TextInput::TextInput(FileSystem& fs, std::string_view dos_path) : impl_(std::make_unique<Impl>()) {
  fs::path host = fs.resolve_existing(dos_path);
  impl_->dos_path = std::string(dos_path);
  impl_->fd = open_host(host, O_RDONLY, dos_path);
}
TextInput::~TextInput() = default;
TextInput::TextInput(TextInput&& other) noexcept
    : impl_(std::move(other.impl_)), next_(std::exchange(other.next_, nullptr)), end_(std::exchange(other.end_, nullptr)) {}
TextInput& TextInput::operator=(TextInput&& other) noexcept {
  if (this != &other) {
    impl_ = std::move(other.impl_);
    next_ = std::exchange(other.next_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
  }
  return *this;
}

// Called when the buffer holds no unread byte: reads on, up to a Ctrl-Z,
// which ends the text for good.
int TextInput::peek_slow() {
  for (;;) {
    if (!impl_) return -1;
    std::size_t n = impl_->refill();
    if (n == 0) {
      next_ = end_ = nullptr;
      return -1;
    }
    next_ = impl_->buffer.get();
    if (const void* ctrl_z = std::memchr(next_, 26, n)) {
      impl_->ended = true;
      end_ = static_cast<const unsigned char*>(ctrl_z);
    } else {
      end_ = next_ + n;
    }
    if (next_ != end_) return *next_;
  }
}

int TextInput::get_slow() {
  int c = peek_slow();
  if (c >= 0) ++next_;
  return c;
}

void TextInput::close() {
  impl_.reset();
  next_ = end_ = nullptr;
}

// --------------------------------------------------------------- TextOutput

struct TextOutput::Impl {
  std::unique_ptr<OutputBuffer> out;
};

TextOutput::TextOutput(FileSystem& fs, std::string_view dos_path, Mode mode) : impl_(std::make_unique<Impl>()) {
  fs::path host = fs.resolve_for_create(dos_path);
  int flags = O_WRONLY | O_CREAT | (mode == Mode::append ? O_APPEND : O_TRUNC);
  impl_->out = std::make_unique<OutputBuffer>(open_host(host, flags, dos_path), std::string(dos_path));
}
TextOutput::~TextOutput() = default;
TextOutput::TextOutput(TextOutput&&) noexcept = default;
TextOutput& TextOutput::operator=(TextOutput&&) noexcept = default;

void TextOutput::write(std::string_view bytes) {
  if (!impl_) throw RunTimeError(error_code::bad_file_name_or_number, "closed file");
  impl_->out->write(bytes);
}
void TextOutput::write_line(std::string_view text) {
  write(text);
  write("\r\n");
}
void TextOutput::sync() {
  if (!impl_) throw RunTimeError(error_code::bad_file_name_or_number, "closed file");
  impl_->out->sync();
}
void TextOutput::close() {
  if (!impl_) return;
  auto impl = std::move(impl_);
  impl->out->close();
}

// ------------------------------------------------------ ReplacingTextOutput

struct ReplacingTextOutput::Impl {
  fs::path target;
  fs::path temporary;
  std::string dos_path;
  std::unique_ptr<OutputBuffer> out;
  bool committed = false;

  ~Impl() {
    out.reset();
    if (!committed && !temporary.empty()) ::unlink(temporary.c_str());
  }
};

ReplacingTextOutput::ReplacingTextOutput(FileSystem& fs, std::string_view dos_path)
    : impl_(std::make_unique<Impl>()) {
  fs::path host = fs.resolve_for_create(dos_path);
  // Replace the file a link points to, not the link.
  std::error_code ec;
  if (fs::is_symlink(host, ec)) {
    fs::path real = fs::canonical(host, ec);
    if (!ec) host = real;
  }
  struct stat st;
  mode_t mode = 0;
  bool keep_mode = false;
  if (::stat(host.c_str(), &st) == 0) {
    keep_mode = true;
    if (S_ISDIR(st.st_mode)) throw RunTimeError(error_code::path_file_access_error, std::string(dos_path));
    if (::access(host.c_str(), W_OK) != 0) throw RunTimeError(error_code::permission_denied, std::string(dos_path));
    mode = st.st_mode & 07777;
  }
  impl_->target = host;
  impl_->dos_path = std::string(dos_path);
  remove_stale_replacements(host.parent_path());
  // The new file's name is no DOS name, so DOS never sees it half written.
  for (int attempt = 0;; ++attempt) {
    fs::path temporary = host.parent_path() / replacement_name(temp_counter++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (keep_mode) ::fchmod(fd, mode);  // the replacement keeps the old file's rights
      impl_->temporary = temporary;
      impl_->out = std::make_unique<OutputBuffer>(fd, impl_->dos_path);
      break;
    }
    if (errno != EEXIST || attempt > 100) throw RunTimeError(error_code_from_errno(errno), std::string(dos_path));
  }
}

ReplacingTextOutput::~ReplacingTextOutput() = default;

void ReplacingTextOutput::write(std::string_view bytes) {
  if (impl_->committed) throw RunTimeError(error_code::bad_file_name_or_number, impl_->dos_path);
  impl_->out->write(bytes);
}
namespace {
// fsync of a host file or folder; one whose file system cannot sync counts
// as done.
bool sync_host(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}
}  // namespace

void ReplacingTextOutput::write_line(std::string_view text) {
  write(text);
  write("\r\n");
}
void ReplacingTextOutput::commit() {
  if (impl_->committed) return;
  impl_->out->sync();
  impl_->out->close();
  if (::rename(impl_->temporary.c_str(), impl_->target.c_str()) != 0)
    throw RunTimeError(error_code_from_errno(errno), impl_->dos_path);
  impl_->committed = true;
  make_folder_durable(impl_->target.parent_path());
}

bool work_in_folder(const std::filesystem::path& folder) {
  // Once per folder and process: a second call finds this process there.
  static std::mutex mutex;
  static std::set<fs::path> registered;
  {
    std::lock_guard lock(mutex);
    if (!registered.insert(folder).second) return false;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Alone when the lock can be had exclusively; then it is turned into the
  // shared one that every worker holds. The descriptor stays open, and the
  // lock held, until the process ends (a kill ends it too).
  const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  int locked;
  do {
    locked = ::flock(fd, LOCK_SH);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return false;
  }
  return alone;
}

bool make_durable(const std::filesystem::path& host_file) {
  if (!sync_host(host_file, O_RDONLY)) return false;
  return make_folder_durable(host_file.parent_path());
}

bool make_folder_durable(const std::filesystem::path& folder) {
  return sync_host(folder, O_RDONLY | O_DIRECTORY);
}

// ----------------------------------------------------------------- ByteFile

struct ByteFile::Impl {
  int fd = -1;
  bool read_only = false;
  std::string dos_path;
  // The last block read, so that a header read byte by byte costs one
  // system call; writes go through to the file and into this copy.
  static constexpr std::size_t block_size = 512;
  std::uint64_t block_start = 0;  // 0-based offset of block[0]
  std::size_t block_length = 0;   // bytes valid in block
  unsigned char block[block_size];
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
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
  struct stat st;
  if (::fstat(impl_->fd, &st) != 0) throw RunTimeError(error_code::device_io_error, impl_->dos_path);
  return static_cast<std::uint64_t>(st.st_size);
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
      n = ::pread(f.fd, f.block, Impl::block_size, static_cast<off_t>(start));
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
    n = ::pwrite(f.fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) {
    throw RunTimeError(n < 0 ? write_error_code(errno) : error_code::disk_full, f.dos_path);
  }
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
  if (::fsync(impl_->fd) != 0 && errno != EINVAL) throw RunTimeError(write_error_code(errno), impl_->dos_path);
}

void ByteFile::close() { impl_.reset(); }

}  // namespace platform
