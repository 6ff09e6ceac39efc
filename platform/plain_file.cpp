#include "platform/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/unique_fd.h"

namespace platform {

namespace {

std::string what_it_is(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

PlainFileRead failed(int error) {
  PlainFileRead result;
  result.outcome = PlainFileRead::Outcome::failed;
  result.error = std::error_code(error ? error : EIO, std::system_category());
  return result;
}

PlainFileRead not_a_file(mode_t mode) {
  PlainFileRead result;
  result.outcome = PlainFileRead::Outcome::not_a_file;
  result.what_it_is = what_it_is(mode);
  return result;
}

PlainFileRead too_large(std::uint64_t size) {
  PlainFileRead result;
  result.outcome = PlainFileRead::Outcome::too_large;
  result.size = size;
  return result;
}

}  // namespace

PlainFileRead read_plain_file(const std::filesystem::path& file, std::uint64_t limit) {
  // A look by name first, so that a device is not even opened (opening
  // some has effects of its own); the descriptor's look below decides.
  struct stat by_name {};
  if (::stat(file.c_str(), &by_name) == 0 && !S_ISREG(by_name.st_mode)) return not_a_file(by_name.st_mode);
  // O_NONBLOCK: a FIFO put in the file's place meanwhile opens at once
  // instead of waiting for a writer; the look through the descriptor then
  // refuses it.
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  const UniqueFd held(fd);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return failed(errno);
  if (!S_ISREG(opened.st_mode)) return not_a_file(opened.st_mode);
  if (static_cast<std::uint64_t>(opened.st_size) > limit) return too_large(static_cast<std::uint64_t>(opened.st_size));

  PlainFileRead result;
  // Room for one byte past the limit: a file grown beyond it is seen so.
  const std::uint64_t most = limit + 1;
  std::size_t length = 0;
  result.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, static_cast<std::uint64_t>(opened.st_size) + 1)));
  for (;;) {
    if (length == result.bytes.size()) {
      if (length >= most) return too_large(length);
      result.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, std::uint64_t{length} * 2 + 4096)));
    }
    const ssize_t n = ::read(fd, result.bytes.data() + length, result.bytes.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  if (length > limit) return too_large(length);
  result.bytes.resize(length);
  return result;
}

}  // namespace platform
