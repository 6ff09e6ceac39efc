#include "platform/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/durable.h"

namespace platform {

namespace {

constexpr std::size_t read_block = 64 * 1024;
// Held writes go out in pieces of about this size: few system calls, and
// little memory even for an archive of hundreds of megabytes.
constexpr std::size_t write_piece = 1024 * 1024;

bool pwrite_all(int fd, const char* bytes, std::size_t length, std::uint64_t offset) {
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, bytes, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;  // a write that takes nothing: the disk has no room
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// rename(2) that fails with EEXIST instead of replacing `to`. Where the
// file system has no such rename, a hard link does the same and the
// temporary name goes.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

ssize_t pread_some(int fd, void* out, std::size_t length, std::uint64_t offset) {
  ssize_t n;
  do {
    n = ::pread(fd, out, length, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n;
}

constexpr std::string_view replacement_prefix = ".karvo-";
constexpr std::string_view replacement_suffix = ".new";

std::string replacement_name() {
  static std::atomic<unsigned> counter{0};
  return std::string(replacement_prefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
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

}  // namespace

bool is_replacement_file(std::string_view name) { return replacement_maker(name) > 0; }

namespace {

// True the first time the folder is looked at in this process.
bool first_look_at(const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::set<std::string> looked_at;
  std::lock_guard lock(mutex);
  return looked_at.insert(folder.native()).second;
}

bool is_stale_replacement(const char* name) {
  const pid_t maker = replacement_maker(name);
  return maker > 0 && maker != ::getpid() && process_is_gone(maker);
}

}  // namespace

void remove_stale_replacements(const std::filesystem::path& folder) {
  if (!first_look_at(folder)) return;
  // The C library's listing, not std::filesystem's, and the names alone: this
  // runs in every program that unpacks or replaces a file, where the
  // iterator's code and a path made of every entry cost more than the
  // listing itself (3% of unpacking a world); a path is made only for one
  // to remove.
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (is_stale_replacement(entry->d_name)) ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

void remove_stale_replacements(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  if (!first_look_at(folder)) return;
  for (const auto& name : names) {
    if (is_stale_replacement(name.c_str())) ::unlink((folder / name).c_str());
  }
}

std::string new_replacement_name(const std::filesystem::path& folder) {
  remove_stale_replacements(folder);
  return replacement_name();
}

HostResult rename_as_new(const std::filesystem::path& from, const std::filesystem::path& to) {
  return rename_without_replacing(from, to) ? HostResult() : HostResult::from_errno();
}

HostResult create_file_in_place(const std::filesystem::path& target, std::string_view bytes) {
  int fd;
  do {
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return HostResult::from_errno();
  UniqueFd file(fd);
  HostResult result;
  if (!pwrite_all(fd, bytes.data(), bytes.size(), 0) || (::fsync(fd) != 0 && errno != EINVAL))
    result = HostResult::from_errno();
  if (HostResult closed = file.close(); result && !closed) result = closed;
  if (!result) ::unlink(target.c_str());
  return result;
}

// ------------------------------------------------------------ HostFileReader

HostFileReader::~HostFileReader() { close(); }

HostResult HostFileReader::open(const std::filesystem::path& file) {
  close();
  fd_.reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd_) return HostResult::from_errno();
  if (!block_) block_.reset(new char[read_block]);  // filled by reads alone
  block_length_ = 0;
  return {};
}

void HostFileReader::close() {
  fd_.reset();
  block_length_ = 0;
}

HostResult HostFileReader::size_and_time(std::uint64_t& size, std::int64_t& mtime) {
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) return HostResult::from_errno();
  size = static_cast<std::uint64_t>(st.st_size);
  mtime = static_cast<std::int64_t>(st.st_mtime);
  return {};
}

HostResult HostFileReader::read(std::uint64_t offset, void* out, std::size_t length, std::size_t& got) {
  got = 0;
  auto* to = static_cast<char*>(out);
  std::size_t done = 0;
  while (done < length) {
    const std::uint64_t at = offset + done;
    if (at >= block_start_ && at < block_start_ + block_length_) {
      const std::size_t from = static_cast<std::size_t>(at - block_start_);
      const std::size_t n = std::min(length - done, block_length_ - from);
      std::memcpy(to + done, block_.get() + from, n);
      done += n;
      continue;
    }
    ssize_t n;
    if (length - done >= read_block) {  // a large read goes straight to its place
      n = pread_some(fd_.get(), to + done, length - done, at);
      if (n > 0) done += static_cast<std::size_t>(n);
    } else {
      n = pread_some(fd_.get(), block_.get(), read_block, at);
      block_start_ = at;
      block_length_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (n < 0) return HostResult::from_errno();
    if (n == 0) break;  // the end of the file
  }
  got = done;
  return {};
}

HostResult HostFileReader::read_all(std::string& out, std::uint64_t limit) {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  out.clear();
  if (const HostResult looked = size_and_time(size, mtime); !looked) return looked;
  // Room for one byte more than the file is said to hold: a read that
  // takes nothing there shows that it ends as said.
  const std::uint64_t most = limit == UINT64_MAX ? limit : limit + 1;
  out.resize(static_cast<std::size_t>(std::min(size, limit) + 1));
  std::size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      if (done >= most) break;
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, done * 2)));
    }
    const ssize_t n = pread_some(fd_.get(), out.data() + done, out.size() - done, done);
    if (n < 0) {
      out.clear();
      return HostResult::from_errno();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > limit) {
    out.clear();
    return HostResult::failure(EFBIG);
  }
  out.resize(done);
  return {};
}

HostResult read_host_file(const std::filesystem::path& file, std::string& out, std::uint64_t limit) {
  out.clear();
  HostFileReader reader;
  if (const HostResult opened = reader.open(file); !opened) return opened;
  return reader.read_all(out, limit);
}

// ------------------------------------------------------- HostFileReplacement

HostFileReplacement::~HostFileReplacement() { discard(); }

HostResult HostFileReplacement::fail(int error) { return HostResult::failure(error); }

HostResult HostFileReplacement::begin(const std::filesystem::path& target) {
  discard();
  std::error_code ec;
  target_ = target;
  if (std::filesystem::is_symlink(target, ec)) {
    const auto real = std::filesystem::canonical(target, ec);
    if (!ec) target_ = real;
  }
  // The new file gets the old one's rights, or those a newly created file
  // gets.
  struct stat st;
  mode_t mode = 0666;
  if (::stat(target_.c_str(), &st) == 0) mode = st.st_mode & 07777;
  const auto folder = target_.parent_path();
  remove_stale_replacements(folder);
  for (int attempt = 0;; ++attempt) {
    temporary_ = folder / replacement_name();
    fd_.reset(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd_) break;
    temporary_.clear();
    if (errno != EEXIST || attempt > 100) return fail(errno);
  }
  // Exactly the old file's rights, whatever the umask takes from them.
  if (::stat(target_.c_str(), &st) == 0 && ::fchmod(fd_.get(), mode) != 0) {
    const int error = errno;
    discard();
    return fail(error);
  }
  held_.clear();
  held_.reserve(write_piece + 64 * 1024);
  held_start_ = position_ = written_end_ = 0;
  return {};
}

HostResult HostFileReplacement::flush() {
  if (!held_.empty()) {
    if (!pwrite_all(fd_.get(), held_.data(), held_.size(), held_start_)) return fail(errno);
    written_end_ = std::max(written_end_, held_start_ + held_.size());
    held_.clear();
  }
  held_start_ = position_;
  return {};
}

HostResult HostFileReplacement::write(const void* bytes, std::size_t length) {
  if (!fd_) return fail(EBADF);
  // A write that does not continue or overwrite the held bytes (the
  // position moved away) sends them out first.
  if (position_ < held_start_ || position_ > held_start_ + held_.size()) {
    if (HostResult flushed = flush(); !flushed) return flushed;
  }
  const auto* from = static_cast<const char*>(bytes);
  const std::size_t at = static_cast<std::size_t>(position_ - held_start_);
  const std::size_t overlap = std::min(length, held_.size() - at);
  std::memcpy(held_.data() + at, from, overlap);
  held_.append(from + overlap, length - overlap);
  position_ += length;
  if (held_.size() >= write_piece && position_ == held_start_ + held_.size()) return flush();
  return {};
}

void HostFileReplacement::seek(std::uint64_t position) { position_ = position; }

std::uint64_t HostFileReplacement::size() const {
  return std::max(written_end_, held_.empty() ? 0 : held_start_ + held_.size());
}

HostResult HostFileReplacement::commit() { return finish(true); }

HostResult HostFileReplacement::commit_as_new() { return finish(false); }

HostResult HostFileReplacement::finish(bool replace) {
  if (!fd_) return fail(EBADF);
  if (HostResult flushed = flush(); !flushed) return flushed;
  if (::fsync(fd_.get()) != 0 && errno != EINVAL) return fail(errno);
  if (HostResult closed = fd_.close(); !closed) {
    ::unlink(temporary_.c_str());
    return fail(closed.error().value());
  }
  if (replace ? ::rename(temporary_.c_str(), target_.c_str()) != 0 : !rename_without_replacing(temporary_, target_)) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return fail(error);
  }
  temporary_.clear();
  // The bytes are on disk; the rename reaches it with the folder.
  if (HostResult durable = make_folder_durable(target_.parent_path()); !durable)
    return fail(durable.error().value());
  return {};
}

void HostFileReplacement::discard() {
  fd_.reset();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  held_.clear();
}

namespace {

HostResult write_whole(const std::filesystem::path& target, std::string_view bytes, bool replace) {
  HostFileReplacement file;
  HostResult result = file.begin(target);
  if (result) result = file.write(bytes.data(), bytes.size());
  if (result) result = replace ? file.commit() : file.commit_as_new();
  return result;
}

}  // namespace

HostResult replace_file(const std::filesystem::path& target, std::string_view bytes) {
  return write_whole(target, bytes, true);
}

HostResult create_file(const std::filesystem::path& target, std::string_view bytes) {
  return write_whole(target, bytes, false);
}

// ------------------------------------------------------ entries by their path

bool HostFileStatus::is_same_entry(const HostFileStatus& other) const {
  return type != Type::missing && other.type != Type::missing && device == other.device && inode == other.inode;
}

HostFileStatus host_file_status(const std::filesystem::path& path) {
  HostFileStatus status;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return status;
  status.type = S_ISREG(st.st_mode)   ? HostFileStatus::Type::file
                : S_ISDIR(st.st_mode) ? HostFileStatus::Type::directory
                                      : HostFileStatus::Type::other;
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.modified = static_cast<std::int64_t>(st.st_mtime);
  status.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  return status;
}

std::error_code remove_host_file(const std::filesystem::path& file) {
  if (::unlink(file.c_str()) == 0 || errno == ENOENT) return {};
  return {errno, std::generic_category()};
}

std::vector<std::string> host_folder_names(const std::filesystem::path& folder, std::error_code& error) {
  std::vector<std::string> names;
  error.clear();
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) {
    error.assign(errno, std::generic_category());
    return names;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) error.assign(errno, std::generic_category());
  return names;
}

}  // namespace platform
