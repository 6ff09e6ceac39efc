/*
 * Opens host files for DOS paths and reads or writes them, turning host failures into RunTimeError
 * with a DOS code. DOS paths are resolved first, by resolve_existing for reading or
 * resolve_for_create for writing. Text input is handed out from a buffer refilled on demand, and
 * text output gathers in a buffer until that is full, synced or closed. A replacing output takes
 * effect only at commit(), while a StreamFile writes straight to its descriptor, which a child can
 * share. Failures of delayed writes surface late, so a writer must call close() to learn of them.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/durable.h"
#include "platform/fd_io.h"
#include "platform/file_opening.h"
#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "platform/unique_fd.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Both the most one read asks for and the level at which held output is written out.
constexpr std::size_t buffer_size = 64 * 1024;

// Buffered output to a host file. A write error is remembered and raised by
// the next write or by close(), so a flush from outside (before a child
// program starts, at the program's end) never throws.
class OutputBuffer {
 public:
  OutputBuffer(UniqueFd fd, std::string dos_path);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // An earlier failure is raised before the new bytes are taken in. The buffer may pass its
  // reserved size: 65,000 bytes held plus 1,000 more make 66,000, over 65,536, so all of them go
  // out in one flush, whose failure the last line raises.
  void write(std::string_view bytes) {
    raise_pending();
    if (!fd_) throw RunTimeError(error_code::bad_file_name_or_number, dos_path_);
    buffer_.append(bytes);
    if (buffer_.size() >= buffer_size) flush_quietly();
    raise_pending();
  }
  // The buffer is emptied even when the write fails, so bytes that may be partly on disk are not
  // written a second time. Only the first errno is kept, as later ones tend to follow from it.
  void flush_quietly() {
    if (!fd_ || buffer_.empty()) return;
    const HostResult written = fd_io::write_all(fd_.get(), buffer_);
    buffer_.clear();
    if (!written && !pending_errno_) pending_errno_ = written.error().value();
  }
  void flush() {
    flush_quietly();
    raise_pending();
  }
  void sync() {
    flush();
    // EINVAL means that the descriptor, such as a pipe or a device, cannot be synced at all, which
    // is no failure to write.
    if (::fsync(fd_.get()) != 0 && errno != EINVAL) throw RunTimeError(error_code_from_errno(errno), dos_path_);
  }
  // Closes the file; failures of the last writes are raised here.
  void close() {
    if (!fd_) return;
    flush_quietly();
    // The descriptor is closed even after a failed flush, and the flush's errno wins over that of
    // the close.
    if (const HostResult closed = fd_.close(); !closed && !pending_errno_) pending_errno_ = closed.error().value();
    raise_pending();
  }

 private:
  void raise_pending() {
    if (!pending_errno_) return;
    int err = pending_errno_;
    // Cleared before the throw, so that one failure is raised once and not again by a later call.
    pending_errno_ = 0;
    throw RunTimeError(write_error_code(err), dos_path_);
  }

  UniqueFd fd_;
  std::string dos_path_;
  std::string buffer_;
  int pending_errno_ = 0;
};

OutputBuffer::OutputBuffer(UniqueFd fd, std::string dos_path) : fd_(std::move(fd)), dos_path_(std::move(dos_path)) {
  buffer_.reserve(buffer_size);
}

// A destructor must not throw, so a failure of this last flush goes unreported; close() is the way
// to hear of it.
OutputBuffer::~OutputBuffer() { flush_quietly(); }

}  // namespace

UniqueFd open_host(const fs::path& host, int flags, std::string_view dos_path, mode_t mode) {
  UniqueFd fd;
  do {
    fd.reset(::open(host.c_str(), flags | O_CLOEXEC, mode));
  } while (!fd && errno == EINTR);
  if (!fd) throw RunTimeError(error_code_from_errno(errno), std::string(dos_path));
  struct stat st;
  // A directory opens without error under O_RDONLY and would fail only at the first read, so it is
  // refused here.
  if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode))
    throw RunTimeError(error_code::path_file_access_error, std::string(dos_path));
  return fd;
}

// Narrows a failed write to three codes: permission denied and device error pass through, and
// whatever else the errno maps to becomes disk full.
int write_error_code(int host_errno) {
  int code = error_code_from_errno(host_errno);
  if (code != error_code::permission_denied && code != error_code::device_io_error) code = error_code::disk_full;
  return code;
}

// ---------------------------------------------------------------- TextInput

struct TextInput::Impl {
  UniqueFd fd;
  std::string dos_path;
  // Not zeroed: read() fills what is used, and each file opened would
  // otherwise clear 64 KB first.
  std::unique_ptr<unsigned char[]> buffer{new unsigned char[buffer_size]};
  bool ended = false;  // physical end or Ctrl-Z seen

  // The number of bytes now in the buffer; 0 at the end.
  std::size_t refill() {
    // Once the end is seen, the file is not read again until seek() clears the flag. A refill
    // overwrites the buffer from its start, so it may run only when no unread byte is left.
    if (ended || !fd) return 0;
    ssize_t n;
    do {
      n = ::read(fd.get(), buffer.get(), buffer_size);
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
// The pointers stay valid because they point into the heap buffer that impl_ owns, which does not
// move with the object. The source's pointers become null, so its inline readers fall through to
// peek_slow(), which finds no impl_ and returns -1.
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
    // With "AB", a byte 26 and "C" in the buffer, end_ stops at index 2: A and B are still handed
    // out, then the next refill gives 0 and the reader gets -1. If byte 26 comes first, next_
    // equals end_ and the loop goes round once more to reach that same end.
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

// Drops the buffered bytes, since they belong to the old position, and clears the end mark, so
// reading can go on even beyond a Ctrl-Z met before. When lseek fails, the buffer and position are
// left as they were.
void TextInput::seek(std::uint64_t offset) {
  if (!impl_) throw RunTimeError(error_code::bad_file_name_or_number, "closed file");
  if (::lseek(impl_->fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
    throw RunTimeError(error_code_from_errno(errno), impl_->dos_path);
  impl_->ended = false;
  next_ = end_ = nullptr;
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
  // O_APPEND makes the host put each write at the file's current end, even if another process has
  // lengthened it meanwhile.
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
  // Taken out of the object first, so that it counts as closed even when the flush throws; a
  // second close() then does nothing.
  auto impl = std::move(impl_);
  impl->out->close();
}

// ------------------------------------------------------ ReplacingTextOutput

struct ReplacingTextOutput::Impl {
  std::string dos_path;
  HostFileReplacement replacement;
  bool committed = false;
};

ReplacingTextOutput::ReplacingTextOutput(FileSystem& fs, std::string_view dos_path)
    : impl_(std::make_unique<Impl>()) {
  impl_->dos_path = std::string(dos_path);
  const fs::path host = fs.resolve_for_create(dos_path);
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw RunTimeError(error_code::path_file_access_error, impl_->dos_path);
    // Replacing a file needs rights on its directory, not on the file itself, so a write-protected
    // file has to be refused explicitly. A file that does not exist yet skips both checks.
    if (::access(host.c_str(), W_OK) != 0) throw RunTimeError(error_code::permission_denied, impl_->dos_path);
  }
  if (const HostResult begun = impl_->replacement.begin(host); !begun)
    throw RunTimeError(error_code_from_errno(begun.error().value()), impl_->dos_path);
}

ReplacingTextOutput::~ReplacingTextOutput() = default;

void ReplacingTextOutput::write(std::string_view bytes) {
  if (impl_->committed) throw RunTimeError(error_code::bad_file_name_or_number, impl_->dos_path);
  if (const HostResult written = impl_->replacement.write(bytes.data(), bytes.size()); !written)
    throw RunTimeError(write_error_code(written.error().value()), impl_->dos_path);
}
void ReplacingTextOutput::write_line(std::string_view text) {
  write(text);
  write("\r\n");
}
void ReplacingTextOutput::commit() {
  if (impl_->committed) return;
  if (const HostResult committed = impl_->replacement.commit(); !committed)
    throw RunTimeError(write_error_code(committed.error().value()), impl_->dos_path);
  // Set only after success: from then on write() is refused and a repeated commit() does nothing.
  impl_->committed = true;
}

void sweep_stale_replacements(const FileSystem& fs, std::string_view dos_directory) {
  try {
    remove_stale_replacements(fs.resolve_existing(dos_directory));
  } catch (const RunTimeError&) {
    // Nothing to sweep where the directory cannot be reached.
  }
}

// ----------------------------------------------------------- whole files

std::string read_whole_file(FileSystem& fs, std::string_view dos_path) {
  const UniqueFd fd = open_host(fs.resolve_existing(dos_path), O_RDONLY, dos_path);
  std::string bytes;
  std::size_t length = 0;
  for (;;) {
    // Makes room for a full read behind the bytes so far; the excess is cut off at the end. With
    // full reads, a file of 70,000 bytes arrives as 65,536, then 4,464, then 0, and the string
    // shrinks from 135,536 to 70,000.
    bytes.resize(length + buffer_size);
    ssize_t n;
    do {
      n = ::read(fd.get(), bytes.data() + length, buffer_size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw RunTimeError(error_code::device_io_error, std::string(dos_path));
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  bytes.resize(length);
  return bytes;
}

// --------------------------------------------------------------- StreamFile

struct StreamFile::Impl {
  UniqueFd fd;
  std::string dos_path;
  int write_failure = 0;  // errno of the first write that failed
};

namespace {

// Only the writing modes create a missing file, and only replace empties an existing one.
int stream_flags(StreamFile::Mode mode) {
  switch (mode) {
    case StreamFile::Mode::read:
      return O_RDONLY;
    case StreamFile::Mode::replace:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case StreamFile::Mode::append:
      return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

// A descriptor above the three standard ones, so that handing it to a child
// always copies it into place: one that is there already would be closed
// at the child's start (O_CLOEXEC).
UniqueFd above_standard_streams(UniqueFd fd, std::string_view dos_path) {
  if (fd.get() > 2) return fd;
  // Takes the lowest free number from 3 up. If the program runs with standard input closed, open
  // may return 0; the copy then gets 3 or higher, and the original is closed with the parameter
  // `fd`.
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved) throw RunTimeError(error_code_from_errno(errno), std::string(dos_path));
  return moved;
}

}  // namespace

StreamFile::StreamFile() : impl_(std::make_unique<Impl>()) {}

StreamFile::StreamFile(FileSystem& fs, std::string_view dos_path, Mode mode) : StreamFile() {
  impl_->dos_path = std::string(dos_path);
  const fs::path host =
      mode == Mode::read ? fs.resolve_existing(dos_path) : fs.resolve_for_create(dos_path);
  impl_->fd = above_standard_streams(open_host(host, stream_flags(mode), dos_path), dos_path);
}

StreamFile StreamFile::null_device(Mode mode) {
  StreamFile file;
  file.impl_->dos_path = "NUL";
  // The device always exists and has no content, so replace and append need no flags of their own.
  const int flags = mode == Mode::read ? O_RDONLY : O_WRONLY;
  file.impl_->fd = above_standard_streams(open_host("/dev/null", flags, "NUL"), "NUL");
  return file;
}

StreamFile::~StreamFile() = default;
StreamFile::StreamFile(StreamFile&&) noexcept = default;
StreamFile& StreamFile::operator=(StreamFile&&) noexcept = default;

// The file keeps ownership: the number is good only until close(), and is -1 after that or after a
// move.
int StreamFile::descriptor() const { return impl_ ? impl_->fd.get() : -1; }

void StreamFile::write(std::string_view bytes) {
  // After the first failure further output is dropped, so the errno kept for close() is that of
  // the original cause.
  if (!impl_ || impl_->write_failure) return;
  if (const HostResult written = fd_io::write_all(impl_->fd.get(), bytes); !written)
    impl_->write_failure = written.error().value();
}

void StreamFile::close() {
  if (!impl_) return;
  // As in TextOutput::close(), the object is closed before anything can throw. An earlier write
  // failure takes precedence over one from closing.
  const auto impl = std::move(impl_);
  int failure = impl->write_failure;
  if (const HostResult closed = impl->fd.close(); !closed && !failure) failure = closed.error().value();
  if (failure) throw RunTimeError(write_error_code(failure), impl->dos_path);
}

}  // namespace platform
