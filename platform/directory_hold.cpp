#include "platform/directory_hold.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "platform/unique_fd.h"

namespace platform {

namespace {

// The file of the directory that the lock is on, not the directory itself,
// which other programs may lock for their own ends.
constexpr const char* hold_file_name = "INUSE";

// This program's hold: the locked descriptor of the hold file, kept for
// the rest of the run, its host path, and the directory (which names the
// holder's socket). Its owner is constant-initialised (before any call of
// atexit), so let_go_at_exit runs before the owner's end.
constinit UniqueFd held;
std::string held_path;
struct stat held_directory {};
// Once a holder keeps the hold, this program's end must leave it alone.
bool kept_by_holder = false;

// At a regular end the file goes too, while it is still locked: a program
// that opened it meanwhile finds, once it has the lock, that the name no
// longer leads to it, and opens the name again. A kill leaves the file,
// which is no lock by itself: the next program locks it and removes it.
void let_go_at_exit() {
  if (!held || kept_by_holder) return;
  ::unlink(held_path.c_str());
  held.reset();
}

// The holder's answers: 'Y' comes with the locked descriptor.
constexpr char answer_given = 'Y';
constexpr char answer_declined = 'N';
// An asker names at most this many of its ancestors, parent first.
constexpr std::size_t max_ancestors = 64;

struct HolderAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// An abstract socket (no file: it goes with the last descriptor of it),
// one per directory.
HolderAddress holder_address(const struct stat& directory) {
  HolderAddress holder;
  holder.address.sun_family = AF_UNIX;
  char name[96];
  const int size = std::snprintf(name, sizeof name, "karvo-hold/%llx/%llx",
                                 static_cast<unsigned long long>(directory.st_dev),
                                 static_cast<unsigned long long>(directory.st_ino));
  const std::size_t used = std::min(static_cast<std::size_t>(size), sizeof holder.address.sun_path - 1);
  std::memcpy(holder.address.sun_path + 1, name, used);  // sun_path[0] stays NUL: abstract
  holder.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + used);
  return holder;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool is_file(int fd, const struct stat& file) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && same_file(st, file);
}

// This process's ancestors, parent first, as /proc gives them (only the
// parent where there is no /proc).
std::vector<pid_t> ancestors() {
  std::vector<pid_t> chain;
  pid_t pid = ::getppid();
  while (pid > 1 && chain.size() < max_ancestors) {
    chain.push_back(pid);
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat_file, line)) break;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) break;
    std::istringstream rest(line.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0;
    if (!(rest >> state >> parent)) break;
    pid = parent;
  }
  return chain;
}

enum class HolderAnswer { given, declined, none };

// The holder's one-byte answer on `asker`, and the descriptor that came
// with it, if one did. False: no answer.
bool receive_answer(int asker, char& answer, UniqueFd& descriptor) {
  iovec part{&answer, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(asker, &message, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  for (cmsghdr* c = n == 1 ? CMSG_FIRSTHDR(&message) : nullptr; c; c = CMSG_NXTHDR(&message, c)) {
    int fd = -1;
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    if (fd >= 0) descriptor.reset(fd);
  }
  return n == 1;
}

// Asks the directory's holder, if there is one, for its locked descriptor
// of the hold file `hold_file`.
HolderAnswer ask_holder(const struct stat& directory, const struct stat& hold_file, UniqueFd& given) {
  const UniqueFd asker(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!asker) return HolderAnswer::none;
  const HolderAddress holder = holder_address(directory);
  if (::connect(asker.get(), reinterpret_cast<const sockaddr*>(&holder.address), holder.length) != 0)
    return HolderAnswer::none;
  const timeval patience{5, 0};
  ::setsockopt(asker.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(asker.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  const std::vector<pid_t> chain = ancestors();
  if (::send(asker.get(), chain.data(), chain.size() * sizeof(pid_t), MSG_NOSIGNAL) < 0) return HolderAnswer::none;
  char answer = 0;
  UniqueFd descriptor;
  if (!receive_answer(asker.get(), answer, descriptor)) return HolderAnswer::none;
  if (answer == answer_given && descriptor && is_file(descriptor.get(), hold_file)) {
    given = std::move(descriptor);
    return HolderAnswer::given;
  }
  return answer == answer_declined ? HolderAnswer::declined : HolderAnswer::none;
}

// One try at the hold file at `path`: locked here, or given by the
// directory's holder (held); refused by the holder (declined); to be tried
// again (its name leads elsewhere now, or the holder went meanwhile); or
// not to be held at all (no_locks: a folder nobody can write, a file system
// without locks).
enum class HoldAttempt { held, declined, again, no_locks };

HoldAttempt try_to_hold(const std::string& path, const struct stat& directory) {
  // Read-only is enough for the lock, also on a file another user made.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) return HoldAttempt::no_locks;  // a folder nobody can write: nothing to keep apart
  struct stat file {};
  if (::fstat(fd.get(), &file) != 0) return HoldAttempt::no_locks;
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    struct stat named {};
    // Let go by its holder meanwhile: the name leads elsewhere now.
    if (::stat(path.c_str(), &named) != 0 || !same_file(named, file)) return HoldAttempt::again;
    held = std::move(fd);
    return HoldAttempt::held;
  }
  if (errno != EWOULDBLOCK) return HoldAttempt::no_locks;  // a file system without locks: as before there were any
  UniqueFd given;
  switch (ask_holder(directory, file, given)) {
    case HolderAnswer::declined:
      return HoldAttempt::declined;
    case HolderAnswer::none:
      return HoldAttempt::again;
    case HolderAnswer::given:
      break;
  }
  held = std::move(given);
  return HoldAttempt::held;
}

// --- The holder. It is a fork of a program that may have other threads,
// so only async-signal-safe system calls from here on (no allocation).

bool shell_has_ended(int shell_fd, pid_t shell) {
  if (shell_fd >= 0) {
    pollfd ended{shell_fd, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
  }
  return ::kill(shell, 0) != 0 && errno == ESRCH;
}

// Closes every descriptor but the (at most three) kept ones.
void close_all_but(int a, int b, int c) {
  int kept[3] = {a, b, c};
  std::sort(kept, kept + 3);
  unsigned int from = 3;
  for (int fd : kept) {
    if (fd < static_cast<int>(from)) continue;
    if (static_cast<unsigned int>(fd) > from) close_unowned_descriptors(from, static_cast<unsigned int>(fd) - 1);
    from = static_cast<unsigned int>(fd) + 1;
  }
  close_unowned_descriptors(from, ~0U);
}

// Whether the process at the other end of `asker` is one that the shell
// `shell` started (it names the shell among its ancestors) and runs as
// our user.
bool asker_is_ours(int asker, pid_t shell, bool shell_ended) {
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  bool ours = ::getsockopt(asker, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) == 0 && peer.uid == ::getuid();
  if (ours && !shell_ended) {
    const timeval patience{2, 0};
    ::setsockopt(asker, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    pid_t chain[max_ancestors];
    const ssize_t n = ::recv(asker, chain, sizeof chain, 0);
    ours = false;
    for (ssize_t i = 0; n > 0 && i < n / static_cast<ssize_t>(sizeof(pid_t)); ++i) {
      if (chain[i] == shell) ours = true;
    }
  }
  return ours;
}

// Sends the answer "given" with a copy of `fd` (SCM_RIGHTS).
void send_descriptor(int asker, int fd) {
  char given = answer_given;
  iovec part{&given, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  std::memset(control, 0, sizeof control);
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&message);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  ::sendmsg(asker, &message, MSG_NOSIGNAL);
}

// Answers one asker. Returns only when the lock stays here.
void answer_asker(UniqueFd asker, UniqueFd& lock, UniqueFd& listener, pid_t shell, bool shell_ended) {
  if (!asker_is_ours(asker.get(), shell, shell_ended)) {
    const char declined = answer_declined;
    ::send(asker.get(), &declined, 1, MSG_NOSIGNAL);
    return;
  }
  // No second asker may find a holder once the lock is on its way.
  listener.reset();
  send_descriptor(asker.get(), lock.get());
  // Given, or the asker is gone: either way this holder's part is over.
  lock.reset();
  asker.reset();
  ::_exit(0);
}

// Points the standard streams at /dev/null.
void streams_to_null() {
  UniqueFd null(::open("/dev/null", O_RDWR));
  if (!null) return;
  for (int stream = 0; stream < 3; ++stream) ::dup2(null.get(), stream);
  if (null.get() <= 2) null.release();  // it is one of the standard streams now
}

// The holder owns the lock, the listening socket and the shell's pidfd
// (-1: none) from here on.
[[noreturn]] void run_holder(UniqueFd lock, const char* lock_path, UniqueFd listener, UniqueFd shell_fd, pid_t shell) {
  // Out of the window's session: no Ctrl-C or hang-up of the terminal is
  // meant for it, and it keeps no stream of the window open.
  ::setsid();
  streams_to_null();
  close_all_but(lock.get(), listener.get(), shell_fd.get());
  for (;;) {
    pollfd watched[2] = {{listener.get(), POLLIN, 0}, {shell_fd.get(), POLLIN, 0}};
    const int n = ::poll(watched, shell_fd ? 2 : 1, shell_fd ? -1 : 500);
    if (n < 0 && errno != EINTR) break;
    const bool shell_ended = shell_has_ended(shell_fd.get(), shell);
    if (n > 0 && (watched[0].revents & POLLIN)) {
      UniqueFd asker(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (asker) answer_asker(std::move(asker), lock, listener, shell, shell_ended);
      continue;
    }
    if (shell_ended) break;
  }
  // The lock goes first (its file before it, see let_go_at_exit): an asker
  // that then finds no holder finds the directory free at its next try.
  ::unlink(lock_path);
  lock.reset();
  listener.reset();
  ::_exit(0);
}

}  // namespace

bool hold_directory(const FileSystem& fs, std::string_view dos_directory) {
  if (held) return true;
  std::filesystem::path folder;
  try {
    folder = fs.resolve_existing(dos_directory);
  } catch (const RunTimeError&) {
    return true;
  }
  struct stat directory {};
  if (::stat(folder.c_str(), &directory) != 0 || !S_ISDIR(directory.st_mode)) return true;
  const std::string path = (folder / hold_file_name).string();
  // A few tries: one whose file was just removed by its holder's end, or
  // whose holder ended between the refused lock and the question, is
  // followed by another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    switch (try_to_hold(path, directory)) {
      case HoldAttempt::again:
        continue;
      case HoldAttempt::declined:
        return false;
      case HoldAttempt::no_locks:
        return true;
      case HoldAttempt::held:
        break;
    }
    held_path = path;
    held_directory = directory;
    static const bool registered = std::atexit(let_go_at_exit) == 0;
    (void)registered;
    return true;
  }
  return false;
}

void keep_hold_for_next_program() {
  if (!held || kept_by_holder) return;
  const pid_t shell = ::getppid();
  if (shell <= 1) return;  // no parent: nobody to keep it for
  UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!listener) return;
  const HolderAddress holder = holder_address(held_directory);
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&holder.address), holder.length) != 0 ||
      ::listen(listener.get(), 8) != 0)
    return;
  // Ready before the fork, so that the shell's next program always finds
  // the holder listening. Without pidfds the holder looks every half second.
  UniqueFd shell_fd(static_cast<int>(::syscall(SYS_pidfd_open, shell, 0)));
  const pid_t pid = ::fork();
  if (pid == 0) run_holder(std::move(held), held_path.c_str(), std::move(listener), std::move(shell_fd), shell);
  // Here the listener and the pidfd close: the holder has its own.
  if (pid > 0) kept_by_holder = true;
}

}  // namespace platform
