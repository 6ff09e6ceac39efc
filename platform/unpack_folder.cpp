#include "platform/unpack_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

UnpackFolder::~UnpackFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool UnpackFolder::open(const std::filesystem::path& folder) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  path_ = fd_ >= 0 ? folder : std::filesystem::path();
  return fd_ >= 0;
}

UnpackFolder::Entry UnpackFolder::entry(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Entry::none;
  if (S_ISLNK(st.st_mode) && ::fstatat(fd_, name.c_str(), &st, 0) != 0) return Entry::file;
  return S_ISDIR(st.st_mode) ? Entry::directory : Entry::file;
}

int UnpackFolder::create(const std::string& name) const {
  return ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool UnpackFolder::write(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool UnpackFolder::finish(int fd, std::time_t modified) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
  ::futimens(fd, times);
  return ::close(fd) == 0;
}

bool UnpackFolder::rename(const std::string& from, const std::string& to) const {
  return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0;
}

void UnpackFolder::remove(const std::string& name) const { ::unlinkat(fd_, name.c_str(), 0); }

}  // namespace platform
