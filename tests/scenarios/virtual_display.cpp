#include "tests/scenarios/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace scenarios {

namespace {

constexpr const char* xvfb_program = "/usr/bin/Xvfb";

// Whether an X server could listen at display `n`: no socket file, and its
// abstract twin free to take (taken and given back at once).
bool display_number_free(int n) {
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
  if (std::filesystem::exists(socket)) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, socket.data(), socket.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socket.size());
  const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

}  // namespace

std::string gone_display() {
  for (int n = 800; n < 900; ++n) {
    if (display_number_free(n)) return ":" + std::to_string(n);
  }
  throw std::runtime_error("no free X display number between 800 and 899");
}

bool VirtualDisplay::available() { return ::access(xvfb_program, X_OK) == 0; }

VirtualDisplay::VirtualDisplay() {
  // Xvfb writes the display number it took to the descriptor of -displayfd
  // once it accepts connections.
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe for Xvfb");
  const std::string fd = std::to_string(ready[1]);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork for Xvfb");
  if (pid_ == 0) {
    ::close(ready[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // -noreset: SDL opens the display once to see that it is there and
    // closes it again; a server left without clients would reset then and
    // refuse the window that SDL opens next, which no desktop does.
    ::execl(xvfb_program, xvfb_program, "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string number;
  pollfd p{ready[0], POLLIN, 0};
  while (::poll(&p, 1, 20000) == 1) {
    char c;
    if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(ready[0]);
  if (number.empty()) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace scenarios
