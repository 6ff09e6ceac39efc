#include "platform/directory_hold.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The environment entries through which a child finds its cycle's lock
// and its hand-back (descriptor numbers).
constexpr const char* hold_variable = "KARVO_HOLD_FD";
constexpr const char* hold_back_variable = "KARVO_HOLD_BACK";

// What a child says on its hand-back: 'K' (with the locked descriptor, and
// the lock file's host path as the rest of the message) or 'R' (it let go).
constexpr char handed_keep = 'K';
constexpr char handed_released = 'R';

// This program's hold: the locked descriptor, the host path of its file,
// and whether this program took the lock itself (so that its regular end
// lets go) or took over its cycle's (whose keeper lets go). The owners are
// constant-initialised (before any call of atexit), so let_go_at_exit runs
// before their ends.
constinit UniqueFd held;
std::string held_path;
bool held_is_own = false;
// The lock this program inherited from its cycle, not taken over (yet).
constinit UniqueFd inherited;
// The socket on which this program hands a hold back to its shell.
constinit UniqueFd hand_back;
// A hold that a child handed back: kept for the cycle's next program.
constinit UniqueFd kept;
std::string kept_path;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int lock_without_waiting(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Lets go of a lock: its file removed while it is still locked (a program
// that opened the file meanwhile then finds, once it has the lock, that the
// name no longer leads to it, and opens the name again), then the lock
// undone for every copy of the descriptor, and this one closed. A lock
// that is no longer this descriptor's (another window took the file after
// a quit) is only closed.
void let_go(UniqueFd& lock, const std::string& path) {
  if (!lock) return;
  if (lock_without_waiting(lock.get(), LOCK_EX) == 0) {
    struct stat file {};
    struct stat named {};
    if (!path.empty() && ::fstat(lock.get(), &file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        same_file(file, named))
      ::unlink(path.c_str());
    ::flock(lock.get(), LOCK_UN);
  }
  lock.reset();
}

void let_go_at_exit() {
  if (held && held_is_own) let_go(held, held_path);
}

// A descriptor of ours above the standard streams, close-on-exec (a child
// inherits it only where platform says so).
UniqueFd above_standard_streams(UniqueFd fd) {
  if (fd && fd.get() < 3) fd.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (fd) ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
  return fd;
}

// The open descriptor an environment entry names, taken out of the
// environment (a grandchild gets its own from its parent).
UniqueFd descriptor_from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return UniqueFd();
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  ::unsetenv(name);
  if (end == value || *end != '\0' || number < 3 || number > 1 << 20) return UniqueFd();
  const int fd = static_cast<int>(number);
  if (::fcntl(fd, F_GETFD) < 0) return UniqueFd();
  return above_standard_streams(UniqueFd(fd));
}

// "nobody", or the number of a user without a name.
std::string user_name(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return "user " + std::to_string(uid);
}

// What a file that is no lock file of ours is, as the refusal names it.
std::string kind_of(const struct stat& file) {
  if (S_ISDIR(file.st_mode)) return "a directory";
  if (S_ISFIFO(file.st_mode)) return "a FIFO";
  if (S_ISLNK(file.st_mode)) return "a symbolic link";
  if (S_ISSOCK(file.st_mode)) return "a socket";
  if (S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode)) return "a device";
  return "not a plain file";
}

// The drive's user: the one this program runs as, or the menu
// directory's owner (a program run by root on another user's drive).
bool is_drive_users(uid_t owner, const struct stat& directory) {
  return owner == ::geteuid() || owner == directory.st_uid;
}

struct Attempt {
  enum class Result { held, in_use, again, no_locks, refused, not_this_users } result;
  std::string why;  // for refused: what the file is ("owned by nobody"); for not_this_users, the refusal
};

// The inherited lock, taken over when it is the lock of the file at `path`
// and still holds it (or takes it again: no other window has it).
bool take_over_inherited(const std::string& path) {
  if (!inherited) return false;
  struct stat file {};
  struct stat named {};
  if (::fstat(inherited.get(), &file) != 0 || !S_ISREG(file.st_mode) || ::lstat(path.c_str(), &named) != 0 ||
      !same_file(file, named) || lock_without_waiting(inherited.get(), LOCK_EX) != 0)
    return false;
  held = std::move(inherited);
  held_is_own = false;
  return true;
}

// One try at a lock of this program's own on the file at `path`.
Attempt try_to_hold(const std::string& path, const struct stat& directory) {
  // O_NONBLOCK: a FIFO put in its place must not hang the program here.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!fd) {
    const int failure = errno;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) return {Attempt::Result::no_locks, {}};  // nobody can create it
    if (!S_ISREG(named.st_mode)) return {Attempt::Result::refused, kind_of(named)};
    if (!is_drive_users(named.st_uid, directory)) return {Attempt::Result::refused, "owned by " + user_name(named.st_uid)};
    // The drive's own lock file, which another user of the machine may not
    // open: the drive is not theirs. Its removal would let them in beside
    // a window of the drive's user, so it is not what they are told.
    const std::string owner = user_name(named.st_uid);
    return {Attempt::Result::not_this_users, std::string(" cannot be opened: ") + std::strerror(failure) +
                                                 ". This drive is " + owner + "'s: start Karvo on it as " + owner + "."};
  }
  struct stat file {};
  if (::fstat(fd.get(), &file) != 0) return {Attempt::Result::no_locks, {}};
  if (!S_ISREG(file.st_mode)) return {Attempt::Result::refused, kind_of(file)};
  if (!is_drive_users(file.st_uid, directory)) return {Attempt::Result::refused, "owned by " + user_name(file.st_uid)};
  if (lock_without_waiting(fd.get(), LOCK_EX) != 0) {
    // A file system without locks: as before there were any.
    return {errno == EWOULDBLOCK ? Attempt::Result::in_use : Attempt::Result::no_locks, {}};
  }
  struct stat named {};
  // Let go by its holder meanwhile: the name leads elsewhere now.
  if (::lstat(path.c_str(), &named) != 0 || !same_file(named, file)) return {Attempt::Result::again, {}};
  // A file made readable by others (by an earlier Karvo) is made the
  // user's alone once it is held: the change is no change to a refusal.
  if ((file.st_mode & 077) != 0 && file.st_uid == ::geteuid()) ::fchmod(fd.get(), 0600);
  held = above_standard_streams(std::move(fd));
  held_is_own = true;
  return {Attempt::Result::held, {}};
}

// "C:\KARVO\INUSE": the lock file as DOS names it.
std::string dos_name_of_hold_file(const FileSystem& fs, std::string_view dos_directory) {
  std::string directory;
  try {
    directory = fs.parse(dos_directory).to_string();
  } catch (const RunTimeError&) {
    directory = std::string(dos_directory);
  }
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  return to_upper(directory) + hold_file_name;
}

// Sends the one byte `what` on the hand-back, with `fd` and `text` when fd
// is not -1.
void hand_back_message(char what, int fd, const std::string& text) {
  std::string bytes(1, what);
  bytes += text;
  iovec part{bytes.data(), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  std::memset(control, 0, sizeof control);
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  ssize_t sent;
  do {
    sent = ::sendmsg(hand_back.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
}

}  // namespace

void take_inherited_hold() {
  inherited = descriptor_from_environment(hold_variable);
  hand_back = descriptor_from_environment(hold_back_variable);
  struct stat socket_facts {};
  if (hand_back && (::fstat(hand_back.get(), &socket_facts) != 0 || !S_ISSOCK(socket_facts.st_mode))) hand_back.reset();
}

DirectoryHold hold_directory(const FileSystem& fs, std::string_view dos_directory) {
  if (held) return {};
  std::filesystem::path folder;
  try {
    folder = fs.resolve_existing(dos_directory);
  } catch (const RunTimeError&) {
    return {};
  }
  struct stat directory {};
  if (::stat(folder.c_str(), &directory) != 0 || !S_ISDIR(directory.st_mode)) return {};
  const std::string path = (folder / hold_file_name).string();
  if (take_over_inherited(path)) {
    held_path = path;
    return {};
  }
  // A few tries: one whose file was just removed by its holder's end is
  // followed by another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Attempt tried = try_to_hold(path, directory);
    switch (tried.result) {
      case Attempt::Result::again:
        continue;
      case Attempt::Result::in_use:
        return {HoldOutcome::in_use, {}};
      case Attempt::Result::refused:
        return {HoldOutcome::not_own_lock_file, dos_name_of_hold_file(fs, dos_directory) +
                                                    " is not this drive's own lock file (" + tried.why +
                                                    "); remove it."};
      case Attempt::Result::not_this_users:
        return {HoldOutcome::not_this_users, dos_name_of_hold_file(fs, dos_directory) + tried.why};
      case Attempt::Result::no_locks:
        return {};
      case Attempt::Result::held:
        break;
    }
    held_path = path;
    static const bool registered = std::atexit(let_go_at_exit) == 0;
    (void)registered;
    return {};
  }
  return {HoldOutcome::in_use, {}};
}

void keep_hold_for_next_program() {
  if (!held || !hand_back) return;
  hand_back_message(handed_keep, held.get(), held_path);
  // The descriptor in flight keeps the lock until the shell takes it.
  held.reset();
}

void let_go_of_hold() {
  if (!held) return;
  let_go(held, held_path);
  if (hand_back) hand_back_message(handed_released, -1, {});
}

void let_go_of_kept_hold() { let_go(kept, kept_path); }

int hold_for_children() {
  if (held) return held.get();
  if (kept) return kept.get();
  return inherited.get();
}

void take_handed_back_hold(int parent_end) {
  for (;;) {
    char bytes[4096];
    iovec part{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do {
      n = ::recvmsg(parent_end, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return;
    UniqueFd given;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      int fd = -1;
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      if (fd >= 0) given.reset(fd);
    }
    struct stat file {};
    if (bytes[0] == handed_keep && given && ::fstat(given.get(), &file) == 0 && S_ISREG(file.st_mode)) {
      kept = above_standard_streams(std::move(given));
      kept_path.assign(bytes + 1, static_cast<std::size_t>(n - 1));
    } else if (bytes[0] == handed_released) {
      // The child has undone the lock; the copy kept here holds nothing.
      kept.reset();
      kept_path.clear();
    }
  }
}

}  // namespace platform
