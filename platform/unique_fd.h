#pragma once
// The one owner of a host file descriptor: it closes the descriptor when it
// goes, so no path (an exception, an early return) leaves one open, and no
// descriptor is closed twice. A descriptor kept on purpose past its owner
// (for the rest of the run, or for a child) leaves it by release(), which
// says so where it happens. Internal to platform/.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/host_result.h"

namespace platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the held descriptor (a failure unseen) and holds `fd`. Safe in
  // a forked child (close is async-signal-safe).
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes it where a failed close matters (the last writes of a file
  // reach the disk). An interrupted close has closed the descriptor all the
  // same.
  HostResult close() {
    if (fd_ < 0) return {};
    const int fd = release();
    return ::close(fd) == 0 || errno == EINTR ? HostResult() : HostResult::from_errno();
  }

 private:
  int fd_ = -1;
};

// Closes the descriptors from `from` to `last` (~0U: to the end) that
// nothing owns: those a forked helper inherited and must not keep.
// close_range, else one by one (up to the open-file limit, at most 65536,
// when the range has no end). Async-signal-safe.
inline void close_unowned_descriptors(unsigned int from, unsigned int last) {
  if (from > last || ::syscall(SYS_close_range, from, last, 0) == 0) return;
  rlim_t end = static_cast<rlim_t>(last) + 1;
  if (last == ~0U) {
    rlimit limit{};
    end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    if (end > 65536) end = 65536;
  }
  for (rlim_t fd = from; fd < end; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace platform
