/*
 * Loops over the raw read and write calls so that callers see a whole write or a single byte,
 * never EINTR or a partial count.
 */
#include "platform/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace platform::fd_io {

HostResult write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HostResult::from_errno();
    if (n == 0) return HostResult::failure(ENOSPC);  // no progress: never wait on it
    // A short write is no error: if 4 of 10 bytes are taken, the next turn offers the other 6.
    done += static_cast<std::size_t>(n);
  }
  return {};
}

int read_one_byte(int fd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

}  // namespace platform::fd_io
