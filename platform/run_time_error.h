#pragma once
// Run-time errors of the DOS stand-in: every failure of a file, directory,
// keyboard, screen or shell operation carries the DOS run-time error code
// and message that the programs of the suite report.
#include <stdexcept>
#include <string>

namespace platform {

namespace error_code {
inline constexpr int illegal_function_call = 5;
inline constexpr int out_of_memory = 7;
inline constexpr int out_of_string_space = 14;
inline constexpr int bad_file_name_or_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int file_already_open = 55;
inline constexpr int device_io_error = 57;
inline constexpr int file_already_exists = 58;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end_of_file = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int disk_media_error = 72;
// A rename onto another drive, which DOS cannot do. The error table has no
// message for it: reported as "Unprintable error".
inline constexpr int rename_across_disks = 74;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;
}  // namespace error_code

// The message of a code, as the error table gives it; "Unprintable error"
// for a code without a message of its own.
std::string error_message(int code);

class RunTimeError : public std::runtime_error {
 public:
  // `detail` says what failed (a path, a command) for logs and tests; the
  // user-facing text is always error_message(code).
  explicit RunTimeError(int code, std::string detail = {});
  int code() const noexcept { return code_; }
  const std::string& detail() const noexcept { return detail_; }

 private:
  int code_;
  std::string detail_;
};

// Maps a host errno to the run-time error code DOS would give for the same
// failure; `is_directory_part` picks 76 over 53 for a missing directory.
int error_code_from_errno(int host_errno, bool is_directory_part = false);

}  // namespace platform
