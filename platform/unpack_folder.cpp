#include "platform/unpack_folder.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/host_file.h"

namespace platform {

namespace {

// A file without a name is made only where it can be given one in any
// case: by its descriptor (AT_EMPTY_PATH, which older kernels allow
// only to a process with CAP_DAC_READ_SEARCH), else through /proc/self/fd,
// with /proc mounted (asked of /proc itself: a look-up of /proc/self/fd
// costs a third of the whole link).
bool unnamed_files_can_be_named() {
  static const bool can = [] {
    struct statfs proc {};
    return ::statfs("/proc", &proc) == 0 && proc.f_type == PROC_SUPER_MAGIC;
  }();
  return can;
}

std::atomic<bool> link_by_descriptor_refused{false};

}  // namespace

HostResult UnpackFolder::open(const std::filesystem::path& folder) {
  fd_.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const HostResult opened = fd_ ? HostResult() : HostResult::from_errno();
  path_ = fd_ ? folder : std::filesystem::path();
  return opened;
}

UnpackFolder::Entry UnpackFolder::entry(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Entry::none;
  if (S_ISLNK(st.st_mode) && ::fstatat(fd_.get(), name.c_str(), &st, 0) != 0) return Entry::file;
  return S_ISDIR(st.st_mode) ? Entry::directory : Entry::file;
}

HostResult UnpackFolder::create(const std::string& name, NewFile& file) const {
  file = NewFile();
  file.fd_.reset(::openat(fd_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.fd_) return HostResult::from_errno();
  file.folder_ = fd_.get();
  file.name_ = name;
  return {};
}

HostResult UnpackFolder::create(NewFile& file) const {
  remove_stale_replacements(path_);
  file = NewFile();
  if (unnamed_files_can_be_named()) {
    file.fd_.reset(::openat(fd_.get(), ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666));
    if (file.fd_) {
      file.folder_ = fd_.get();
      file.folder_path_ = &path_;
      return {};
    }
  }
  // A file system without such files (or that refuses this one): a name
  // of its own, which the next run here removes should this one be killed.
  for (int attempt = 0;; ++attempt) {
    const HostResult created = create(new_replacement_name(path_), file);
    if (created || created.error() != std::errc::file_exists || attempt >= 100) return created;
  }
}

UnpackFolder::NewFile& UnpackFolder::NewFile::operator=(NewFile&& other) noexcept {
  if (this == &other) return *this;
  discard();
  folder_ = std::exchange(other.folder_, -1);
  folder_path_ = std::exchange(other.folder_path_, nullptr);
  fd_ = std::move(other.fd_);
  name_ = std::move(other.name_);
  other.name_.clear();
  finished_ = std::exchange(other.finished_, false);
  return *this;
}

HostResult UnpackFolder::NewFile::write(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd_.get(), bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return HostResult::from_errno();
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return {};
}

HostResult UnpackFolder::NewFile::finish(std::time_t modified) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
  ::futimens(fd_.get(), times);
  finished_ = true;
  if (is_unnamed()) return {};
  return fd_.close();
}

HostResult UnpackFolder::NewFile::link_as(const std::string& name) {
  if (!link_by_descriptor_refused.load(std::memory_order_relaxed)) {
    if (::linkat(fd_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return {};
    if (errno != ENOENT) return HostResult::from_errno();
    link_by_descriptor_refused = true;  // (or the folder is gone, and the way below fails alike)
  }
  char own[32];
  std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd_.get());
  if (::linkat(AT_FDCWD, own, folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
  return HostResult::from_errno();
}

// The last writes may fail only now (on some file systems): the name just
// given goes again, so that no one reads a file that was not written whole.
HostResult UnpackFolder::NewFile::close_after_link(const std::string& name) {
  const HostResult closed = fd_.close();
  if (!closed) ::unlinkat(folder_, name.c_str(), 0);
  return closed;
}

HostResult UnpackFolder::NewFile::commit(const std::string& target) {
  if (!finished_ || (!fd_ && name_.empty())) return HostResult::failure(EBADF);  // not finished, or given up
  if (is_unnamed()) {
    // A link cannot replace: a name of its own first, then the rename.
    for (int attempt = 0;; ++attempt) {
      std::string name = new_replacement_name(*folder_path_);
      const HostResult linked = link_as(name);
      if (linked) {
        name_ = std::move(name);
        break;
      }
      if (linked.error() != std::errc::file_exists || attempt >= 100) return linked;
    }
    if (HostResult closed = fd_.close(); !closed) return closed;  // discard() removes it
  }
  if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return HostResult::from_errno();
  name_.clear();  // it is the target now
  return {};
}

HostResult UnpackFolder::NewFile::commit_as_new(const std::string& target) {
  if (!finished_ || (!fd_ && name_.empty())) return HostResult::failure(EBADF);  // not finished, or given up
  if (is_unnamed()) {
    if (HostResult linked = link_as(target); !linked) return linked;
    return close_after_link(target);
  }
  if (::renameat2(folder_, name_.c_str(), folder_, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return HostResult::from_errno();
    // A file system without that rename: a link does the same.
    if (::linkat(folder_, name_.c_str(), folder_, target.c_str(), 0) != 0) return HostResult::from_errno();
    ::unlinkat(folder_, name_.c_str(), 0);
  }
  name_.clear();  // it is the target now
  return {};
}

void UnpackFolder::NewFile::discard() {
  fd_.reset();
  if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  name_.clear();
  finished_ = false;
}

}  // namespace platform
