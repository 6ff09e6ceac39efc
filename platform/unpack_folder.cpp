#include "platform/unpack_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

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

UnpackFolder::NewFile& UnpackFolder::NewFile::operator=(NewFile&& other) noexcept {
  if (this == &other) return *this;
  discard();
  folder_ = std::exchange(other.folder_, -1);
  fd_ = std::move(other.fd_);
  name_ = std::move(other.name_);
  other.name_.clear();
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
  return fd_.close();
}

HostResult UnpackFolder::NewFile::commit(const std::string& target) {
  if (fd_ || name_.empty()) return HostResult::failure(EBADF);  // not finished, or given up
  if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return HostResult::from_errno();
  name_.clear();  // it is the target now
  return {};
}

void UnpackFolder::NewFile::discard() {
  fd_.reset();
  if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  name_.clear();
}

}  // namespace platform
