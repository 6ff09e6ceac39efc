/*
 * Ties the numeric run-time error codes to their message texts and to host errno values. A
 * RunTimeError joins message and detail into its what() text, while code() and detail() still give
 * the two parts on their own. The errno mapping only returns a code; throwing is left to the
 * caller.
 */
#include "platform/run_time_error.h"

#include <cerrno>
#include <utility>

namespace platform {

std::string error_message(int code) {
  switch (code) {
    case 5: return "Illegal function call";
    case 7: return "Out of memory";
    case 14: return "Out of string space";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

namespace {
// Code 53 with the detail "A.TXT" gives "File not found (A.TXT)"; an empty detail leaves the bare
// message.
std::string what_text(int code, const std::string& detail) {
  std::string text = error_message(code);
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}
}  // namespace

// The base class is initialised before the members, so what_text reads `detail` before it is moved
// from.
RunTimeError::RunTimeError(int code, std::string detail)
    : std::runtime_error(what_text(code, detail)), code_(code), detail_(std::move(detail)) {}

int error_code_from_errno(int host_errno, bool is_directory_part) {
  switch (host_errno) {
    case ENOTDIR:  // a part of the path on the way is no directory
      return error_code::path_not_found;
    case ENOENT:
      return is_directory_part ? error_code::path_not_found : error_code::file_not_found;
    case EEXIST:
      return error_code::file_already_exists;
    case ENOSPC:
#ifdef EDQUOT
    // Guarded because not every host defines EDQUOT.
    case EDQUOT:
#endif
    case EFBIG:
      return error_code::disk_full;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return error_code::permission_denied;
    case ENAMETOOLONG:
    case EINVAL:
      return error_code::bad_file_name;
    case EMFILE:
    case ENFILE:
      return error_code::too_many_files;
    case EIO:
      return error_code::device_io_error;
    case ENOMEM:
      return error_code::out_of_memory;
    default:
      // An errno not listed above, 0 included, becomes code 75.
      return error_code::path_file_access_error;
  }
}

}  // namespace platform
