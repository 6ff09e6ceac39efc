#pragma once
// How a host call below the DOS layer reports: success, or the system's
// error (an errno, in the system category). Read like std::expected: true
// on success, error() on a failure. The code that talks to the user turns
// a failure into a RunTimeError (a DOS program, through
// error_code_from_errno) or into a message of its own (a host tool).
#include <cerrno>
#include <system_error>

namespace platform {

class [[nodiscard]] HostResult {
 public:
  HostResult() = default;  // success
  // The failure the errno `host_errno` names; 0 (a call that failed
  // without saying why) counts as EIO.
  static HostResult failure(int host_errno) {
    HostResult result;
    result.error_ = std::error_code(host_errno ? host_errno : EIO, std::system_category());
    return result;
  }
  // The failure the errno of the call just made names.
  static HostResult from_errno() { return failure(errno); }

  explicit operator bool() const { return !error_; }
  const std::error_code& error() const { return error_; }

 private:
  std::error_code error_;
};

}  // namespace platform
