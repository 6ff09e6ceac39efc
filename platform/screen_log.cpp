/*
 * Formats the shown page of a Screen as text and appends it to a log file. The file is opened anew
 * for each entry, so no descriptor is held between calls. Failures are reported to the user, not
 * returned to the caller.
 */
#include "platform/screen_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd_io.h"
#include "platform/unique_fd.h"

namespace platform {

std::string screen_log_entry(const Screen& screen) {
  const int page = screen.shown_page();
  std::string entry = "--- screen page=" + std::to_string(page) + " cursor=" +
                      std::to_string(screen.cursor_row()) + "," + std::to_string(screen.cursor_column()) + "\n";
  entry += screen.text_snapshot(page);
  entry += "--- attributes\n";
  entry += screen.attribute_snapshot(page);
  return entry;
}

void append_screen_log(const std::string& file, const Screen& screen) {
  static bool warned = false;
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  // A failed open becomes a HostResult at once, while errno still holds its cause.
  const HostResult written = fd ? fd_io::write_all(fd.get(), screen_log_entry(screen)) : HostResult::from_errno();
  if (written || warned) return;
  warned = true;
  // Standard error refusing too leaves nothing more to do.
  (void)fd_io::write_all(2, "Cannot write the screen log " + file + ": " + std::strerror(written.error().value()) +
                                ". Check KARVO_SCREEN_LOG names a file that can be written.\n");
}

}  // namespace platform
