/*
 * Turns DOS paths into host paths and carries out file operations on them. Most operations take
 * the same road: parse makes a drive and a component list out of the text and the current
 * directories, a walk matches the components against the drive's host folder, and a host call
 * works on the path found. Failures leave as RunTimeError with a DOS code, which questions such as
 * exists and is_file turn into false. The walks share the short-name cache, and most of them the
 * folder cache, which const methods fill too. The drive map is settled by the constructor; the
 * current drive and directories change afterwards.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/fd_io.h"
#include "platform/host_file.h"
#include "platform/host_result.h"
#include "platform/host_changes.h"
#include "platform/path_walk.h"
#include "platform/run_time_error.h"
#include "platform/unique_fd.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Compares plain ASCII ranges, so a byte above 0x7F, negative where char is signed, is simply no
// letter.
bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Renames without ever replacing an entry that appeared in the meantime.
void rename_without_replacing(const fs::path& source, const fs::path& destination, const std::string& target_shown,
                              const std::string& shown) {
  note_host_change();  // a folder renamed is another folder's path now
  // With RENAME_NOREPLACE the check and the rename are one step in the kernel: a destination made
  // since the caller's lookup gives an error instead of being overwritten.
  int rc = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
  // Not every file system knows the flag (EINVAL) and not every kernel the call (ENOSYS). For
  // these two the destination is looked for first and plain rename does the work; any other error
  // goes straight to the throw at the end.
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    if (host_exists(destination)) throw RunTimeError(error_code::file_already_exists, target_shown);
    rc = ::rename(source.c_str(), destination.c_str());
  }
  if (rc != 0) throw RunTimeError(error_code_from_errno(errno), shown);
}

// Puts a backslash before each name: {KARVO, WORLDS} gives \KARVO\WORLDS. The empty list is the
// root and gives a lone backslash.
std::string dos_form(const std::vector<std::string>& names) {
  if (names.empty()) return "\\";
  std::string out;
  for (const auto& n : names) {
    out += '\\';
    out += n;
  }
  return out;
}

// The walk to the entry a path names: 53 when only its last component is
// missing, 76 when a folder on the way is.
Walk existing_walk(const fs::path& root, const DosPath& p, ShortNameCache& cache, FolderCache& folders,
                   std::string_view shown) {
  Walk w = walk(root, p.components, cache, &folders);
  if (w.complete) return w;
  // names holds the components matched so far. For \A\B\C.TXT with A and B found, 2 + 1 equals 3
  // and the code is 53; with only A found, 1 + 1 falls short and it is 76. It is also 76 when the
  // walk did not stop in a directory.
  bool only_last_missing = w.stopped_in_directory && w.names.size() + 1 == p.components.size();
  throw RunTimeError(only_last_missing ? error_code::file_not_found : error_code::path_not_found,
                     std::string(shown));
}

}  // namespace

std::string DosPath::to_string() const {
  std::string out(1, drive);
  out += ":";
  // The loop below adds a backslash only before a component, so the root needs its own here.
  if (components.empty()) return out + "\\";
  for (const auto& c : components) out += "\\" + c;
  return out;
}

FileSystem::FileSystem(std::map<char, fs::path> drives, char current)
    : current_drive_(to_upper(current)) {
  // Letters are stored in capitals, and the lookups elsewhere count on it. Every drive gets an
  // entry in current_dirs_, even at its root, so that write_state has a line for each.
  for (auto& [letter, folder] : drives) {
    char l = to_upper(letter);
    drives_[l] = normalised_folder(folder);
    current_dirs_[l] = {};
  }
}

// Works in an order that matters: the drives first, then the directory handed on for each, then
// the current drive from the host working directory, which replaces the directory handed on for
// that one drive.
FileSystem FileSystem::from_environment() {
  std::map<char, fs::path> drives;
  for (char l = 'A'; l <= 'Z'; ++l) {
    std::string name = std::string("KARVO_DRIVE_") + l;
    const char* value = std::getenv(name.c_str());
    if (value && *value) drives[l] = value;
  }
  // This looks at C: alone: with only KARVO_DRIVE_D set, C: still becomes the host's root. The
  // object made next starts out on C:, so that drive has to exist.
  if (!drives.count('C')) drives['C'] = "/";
  FileSystem f(std::move(drives), 'C');

  // Current directories handed on by a parent; one that no longer exists
  // leaves the drive at its root.
  for (const auto& [letter, root] : f.drives_) {
    std::string name = std::string("KARVO_DIR_") + letter;
    const char* value = std::getenv(name.c_str());
    if (!value || !*value) continue;
    // A malformed value makes parse throw. Caught inside the loop, it costs this drive its
    // directory and leaves the others theirs.
    try {
      std::string dir = value;
      if (dir[0] != '\\' && dir[0] != '/') dir = "\\" + dir;
      DosPath p = f.parse(std::string(1, letter) + ":" + dir);
      Walk w = walk(root, p.components, f.short_names_);
      // The DOS names the walk found are stored, not the spelling in the variable. A path that
      // leads to a file is passed over.
      if (w.complete && S_ISDIR(w.facts.st_mode)) f.current_dirs_[letter] = std::move(w.dos_names);
    } catch (const RunTimeError&) {
    }
  }

  // The current drive and its directory come from the host working
  // directory: the drive whose folder holds it, the deepest one when folders
  // nest, unless the parent named the drive (two drives can hold the same
  // folder).
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  // Without a readable working directory, for instance a deleted one, the current drive stays C:
  // and the directories handed on stand.
  if (ec) return f;
  std::optional<DosPath> here;
  if (const char* v = std::getenv("KARVO_CURRENT_DRIVE"); v && is_drive_letter(v[0])) {
    // The named drive counts only if it is mapped and its folder holds the working directory;
    // otherwise the search over all drives below decides.
    auto named = f.drives_.find(to_upper(v[0]));
    if (named != f.drives_.end()) {
      if (auto components = components_inside(named->second, normalised_folder(cwd), f.short_names_))
        here = DosPath{named->first, std::move(*components)};
    }
  }
  if (!here) here = f.to_dos(cwd);
  if (here) {
    f.current_drive_ = here->drive;
    f.current_dirs_[here->drive] = std::move(here->components);
  }
  return f;
}

void FileSystem::set_current_drive(char drive) {
  char d = to_upper(drive);
  // Checked before the assignment, so a refused letter leaves the current drive as it was.
  if (!drives_.count(d)) throw RunTimeError(error_code::path_not_found, std::string(1, d) + ":");
  current_drive_ = d;
}

// A drive that is not mapped reads as being at its root; no error is raised.
std::string FileSystem::current_directory(char drive) const {
  auto it = current_dirs_.find(to_upper(drive));
  return it == current_dirs_.end() ? "\\" : dos_form(it->second);
}

// Works on the text alone and looks at no host entry, so a path to nothing parses too. With C: at
// \KARVO, "..\A.TXT" gives the one component A.TXT, and "D:X" starts from D:'s own current
// directory.
DosPath FileSystem::parse(std::string_view dos_path) const {
  if (dos_path.empty()) throw RunTimeError(error_code::bad_file_name, "empty path");
  DosPath result;
  result.drive = current_drive_;
  std::string_view rest = dos_path;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    if (!is_drive_letter(dos_path[0])) throw RunTimeError(error_code::bad_file_name, std::string(dos_path));
    result.drive = to_upper(dos_path[0]);
    if (!drives_.count(result.drive))
      throw RunTimeError(error_code::path_not_found, std::string(dos_path));
    rest = dos_path.substr(2);
  }
  // The drive's colon is already cut off, so a further one is an error. Whether a name has the 8.3
  // form is not asked here; resolve_for_create and rename ask it of new names.
  for (char c : rest) {
    // Tested as unsigned, so that CP437 letters from 0x80 up do not compare as negative and fall
    // under the control characters.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == ':' || c == '<' || c == '>' || c == '|' || c == '"')
      throw RunTimeError(error_code::bad_file_name, std::string(dos_path));
  }
  auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  std::vector<std::string>& components = result.components;
  // Without a leading separator the path continues from the drive's current directory. "C:" alone
  // therefore names that directory, while "C:\" names the root.
  if (rest.empty() || !is_separator(rest[0])) {
    auto current = current_dirs_.find(result.drive);
    if (current != current_dirs_.end()) components = current->second;
  }
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    std::size_t start = i;
    while (i < rest.size() && !is_separator(rest[i])) ++i;
    std::string_view piece = rest.substr(start, i - start);
    // An empty piece comes from a trailing separator and adds nothing, so "\KARVO\" equals
    // "\KARVO".
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (!components.empty()) components.pop_back();  // never above the root
      continue;
    }
    // One and two dots are dealt with above, so this refuses three or more, such as "...".
    if (piece.find_first_not_of('.') == std::string_view::npos)
      throw RunTimeError(error_code::bad_file_name, std::string(dos_path));
    components.emplace_back(piece);
  }
  return result;
}

// The stored directory changes only after the walk has succeeded; a throw leaves the old one in
// place. What is stored are the DOS names found, which later relative paths start from, rather
// than the text as typed.
void FileSystem::change_directory(std::string_view dos_path) {
  DosPath p = parse(dos_path);
  Walk w = walk_to_folder(drives_.at(p.drive), p.components, short_names_, dos_path, &folders_);
  current_dirs_[p.drive] = std::move(w.dos_names);
}

fs::path FileSystem::resolve_existing(std::string_view dos_path) const {
  return existing_entry(parse(dos_path), dos_path);
}

// Takes the path already parsed, for callers such as rename that need its drive or components as
// well.
fs::path FileSystem::existing_entry(const DosPath& p, std::string_view shown) const {
  return existing_walk(drives_.at(p.drive), p, short_names_, folders_, shown).host;
}

fs::path FileSystem::resolve_for_create(std::string_view dos_path) const {
  DosPath p = parse(dos_path);
  const fs::path& root = drives_.at(p.drive);
  ParentFolder folder = parent_folder(root, std::move(p.components), short_names_, dos_path, &folders_);
  // An existing entry is returned in its host spelling: TOWN.ZZT reaches a file stored as Town.Zzt
  // instead of making a second one beside it. It may be a link, so where it leads is checked
  // against the drive's folder.
  if (auto existing = find_entry(folder.host, folder.name, short_names_)) {
    refuse_if_outside(root, folder.host / *existing);
    return folder.host / *existing;
  }
  // Only new names must meet the DOS rules; an entry found above has already been returned,
  // whatever its host name looks like.
  if (!is_valid_dos_name(folder.name)) throw RunTimeError(error_code::bad_file_name, std::string(dos_path));
  return folder.host / to_upper(folder.name);
}

// Every run-time error counts as no: a malformed path or an unmapped drive reads the same as a
// missing entry.
bool FileSystem::exists(std::string_view dos_path) const {
  try {
    const DosPath p = parse(dos_path);
    existing_walk(drives_.at(p.drive), p, short_names_, folders_, dos_path);
    return true;
  } catch (const RunTimeError&) {
    return false;
  }
}

bool FileSystem::is_directory(std::string_view dos_path) const {
  try {
    const DosPath p = parse(dos_path);
    return S_ISDIR(existing_walk(drives_.at(p.drive), p, short_names_, folders_, dos_path).facts.st_mode);
  } catch (const RunTimeError&) {
    return false;
  }
}

bool FileSystem::is_file(std::string_view dos_path) const {
  try {
    const DosPath p = parse(dos_path);
    // Anything but a directory passes, a device or a FIFO included; check_readable is the one that
    // insists on a plain file.
    return !S_ISDIR(existing_walk(drives_.at(p.drive), p, short_names_, folders_, dos_path).facts.st_mode);
  } catch (const RunTimeError&) {
    return false;
  }
}

void FileSystem::rename(std::string_view from, std::string_view to) {
  const DosPath source_path = parse(from);
  // Resolved before the target is even parsed, so a missing source is reported ahead of any fault
  // in the new name.
  const fs::path source = existing_entry(source_path, from);
  DosPath target = parse(to);
  const std::string both = std::string(from) + " -> " + std::string(to);
  // Letters are compared, not folders: two drives mapped onto one host folder still count as
  // different disks.
  if (target.drive != source_path.drive) throw RunTimeError(error_code::rename_across_disks, both);
  ParentFolder folder =
      parent_folder(drives_.at(target.drive), std::move(target.components), short_names_, to, &folders_);
  // This lookup ignores case, which the host's own check during the rename may not: a new TOWN.ZZT
  // beside an existing town.zzt has to be refused here.
  if (find_entry(folder.host, folder.name, short_names_))
    throw RunTimeError(error_code::file_already_exists, std::string(to));
  if (!is_valid_dos_name(folder.name)) throw RunTimeError(error_code::bad_file_name, std::string(to));
  rename_without_replacing(source, folder.host / to_upper(folder.name), std::string(to), both);
}

void FileSystem::remove(std::string_view dos_path) {
  const DosPath p = parse(dos_path);
  const Walk w = existing_walk(drives_.at(p.drive), p, short_names_, folders_, dos_path);
  const std::string& host = w.host;
  // Refused before the host is asked, so the code does not depend on which errno unlink gives for
  // a directory.
  if (S_ISDIR(w.facts.st_mode)) throw RunTimeError(error_code::path_file_access_error, std::string(dos_path));
  // For a link, unlink takes away the link itself and leaves the file it leads to.
  if (::unlink(host.c_str()) != 0) throw RunTimeError(error_code_from_errno(errno), std::string(dos_path));
}

std::string FileSystem::host_name(std::string_view dos_path) const {
  std::string text = utf8_to_cp437(resolve_existing(dos_path).filename().string());
  // Replaces control characters and 0x7F only; bytes from 0x80 up are CP437 characters and stay.
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

void FileSystem::keep_dos_name(std::string_view dos_path) {
  const DosPath p = parse(dos_path);
  const fs::path source = existing_entry(p, dos_path);
  // The root has no last component, and back() on an empty list is undefined.
  if (p.components.empty()) return;
  // The lookup accepted this component in any case, so castle~1.zzt as typed becomes the name
  // CASTLE~1.ZZT.
  const std::string dos_name = to_upper(p.components.back());
  if (source.filename().string() == dos_name) return;
  // The DOS name is this entry's, so no host entry carries it; should one
  // have appeared meanwhile, it is not replaced.
  const std::string shown(dos_path);
  rename_without_replacing(source, source.parent_path() / dos_name, shown, shown);
}

std::uint64_t FileSystem::check_readable(std::string_view dos_path, std::span<char> head) const {
  const DosPath p = parse(dos_path);
  const Walk w = existing_walk(drives_.at(p.drive), p, short_names_, folders_, dos_path);
  const std::string& host = w.host;
  // The errno of the walk's look at the entry, tested before the facts are used.
  if (w.facts_error) throw RunTimeError(error_code_from_errno(w.facts_error), std::string(dos_path));
  if (!S_ISREG(w.facts.st_mode))
    throw RunTimeError(error_code::path_file_access_error, std::string(dos_path) + " is no plain file");
  // Not blocking: the entry may have become a FIFO since the look above.
  const UniqueFd fd(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) throw RunTimeError(error_code_from_errno(errno), std::string(dos_path));
  std::uint64_t size = 0;
  char buffer[1 << 16];
  // A file of 100,000 bytes takes two reads, of 65,536 and 34,464 bytes when neither comes back
  // short. What lies beyond `head` is read only to learn that it can be, and is then dropped.
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunTimeError(error_code::device_io_error, std::string(dos_path));
    if (n == 0) break;
    // A read may return less than was asked, so `head` can fill over several turns: with 100 bytes
    // wanted and reads of 60 and 500, it takes 60, then 40 at offset 60.
    if (size < head.size()) {
      const std::size_t wanted = head.size() - static_cast<std::size_t>(size);
      std::memcpy(head.data() + size, buffer, std::min(wanted, static_cast<std::size_t>(n)));
    }
    size += static_cast<std::uint64_t>(n);
    // A short read that ends at the size the look above gave is the end of
    // the file: no further read is needed to hear it (a file that has grown
    // since reads on).
    if (static_cast<std::size_t>(n) < sizeof buffer && size == static_cast<std::uint64_t>(w.facts.st_size)) break;
  }
  return size;
}

bool FileSystem::is_writable(std::string_view dos_path) const {
  // AT_EACCESS asks for the effective user and group, which open goes by as well; without it the
  // real ones would be asked. A missing file throws here rather than giving false.
  return ::faccessat(AT_FDCWD, resolve_existing(dos_path).c_str(), W_OK, AT_EACCESS) == 0;
}

HostResult FileSystem::can_be_rewritten(std::string_view dos_path) const {
  const std::filesystem::path file = resolve_existing(dos_path);
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return HostResult::from_errno();
  // Replacing a file changes the entries of its folder, which takes write and search permission
  // there, whatever the file itself allows.
  if (::faccessat(AT_FDCWD, file.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0) return HostResult::from_errno();
  return {};
}

DirectoryListing FileSystem::list_directory(std::string_view dos_path) const {
  DosPath p = parse(dos_path);
  Walk w = walk_to_folder(drives_.at(p.drive), p.components, short_names_, dos_path, &folders_);
  auto entries = host_entries(w.host);
  if (!entries) throw RunTimeError(error_code_from_errno(errno, true), std::string(dos_path));
  remove_stale_replacements(w.host, *entries);  // from this listing, rather than one of its own later
  FolderNames names = folder_names(w.host, *entries, short_names_);
  DirectoryListing listing;
  // Entries are appended in the order host_by_dos gives them and no sort follows, so the listing's
  // order rests on that.
  for (const auto& [name, host] : names.host_by_dos)
    listing.entries.push_back({name, host_is_directory(fs::path(w.host) / host)});
  listing.skipped = std::move(names.shadowed);
  return listing;
}

EntryFacts FileSystem::entry_facts(std::string_view dos_path) const {
  const DosPath p = parse(dos_path);
  const Walk w = existing_walk(drives_.at(p.drive), p, short_names_, folders_, dos_path);
  // A link to nothing is an entry the walk finds but has no facts for. Its errno is raised, so
  // that unset facts are never returned as a size and time.
  if (w.facts_error) throw RunTimeError(error_code_from_errno(w.facts_error), std::string(dos_path));
  const struct stat& st = w.facts;
  return {static_cast<std::uint64_t>(st.st_size), st.st_mtime};
}

std::optional<std::uint64_t> FileSystem::free_space(std::string_view dos_path) const {
  struct statvfs disk;
  // host_path accepts components that do not exist; statvfs then fails and the answer is nothing
  // instead of a throw.
  if (::statvfs(host_path(parse(dos_path)).c_str(), &disk) != 0) return std::nullopt;
  // f_bavail is the count open to ordinary users, in units of f_frsize. It is widened before the
  // multiplication so that a large disk does not overflow; 1,000 blocks of 4,096 bytes give
  // 4,096,000.
  return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

bool FileSystem::same_file(std::string_view a, std::string_view b) const {
  try {
    struct stat first, second;
    // Inode numbers repeat between disks, so only device and inode together identify a file. stat
    // follows links, so a link and its target count as one.
    return ::stat(resolve_existing(a).c_str(), &first) == 0 &&
           ::stat(resolve_existing(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
  } catch (const RunTimeError&) {
    return false;
  }
}

std::optional<DosPath> FileSystem::to_dos(const fs::path& host) const {
  fs::path h = normalised_folder(host);
  std::optional<DosPath> best;
  std::size_t best_depth = 0;
  for (const auto& [letter, root] : drives_) {
    auto components = components_inside(root, h, short_names_);
    if (!components) continue;
    // Roots that hold the same path lie along one line of folders, so the longer text is the
    // deeper one. With C: on / and D: on /home/dos, the path /home/dos/A compares 0 with 9 and D:
    // wins. At equal depth the earlier letter stays.
    std::size_t depth = root.string() == "/" ? 0 : root.string().size();
    if (!best || depth > best_depth) {
      best = DosPath{letter, std::move(*components)};
      best_depth = depth;
    }
  }
  return best;
}

fs::path FileSystem::host_path(const DosPath& path) const {
  auto it = drives_.find(path.drive);
  if (it == drives_.end()) throw RunTimeError(error_code::path_not_found, path.to_string());
  Walk w = walk(it->second, path.components, short_names_, &folders_);
  fs::path out = w.host;
  // The components the walk did not match are added in capitals, the form resolve_for_create gives
  // new names. With only KARVO found of \KARVO\NEW\X, the result is that host folder followed by
  // NEW/X.
  for (std::size_t i = w.names.size(); i < path.components.size(); ++i) out /= to_upper(path.components[i]);
  return out;
}

// Uses the variable names and directory form that from_environment reads; a change to either side
// must be made in both.
std::map<std::string, std::string> FileSystem::child_environment() const {
  std::map<std::string, std::string> env;
  for (const auto& [letter, root] : drives_) {
    env[std::string("KARVO_DRIVE_") + letter] = root.string();
    env[std::string("KARVO_DIR_") + letter] = current_directory(letter);
  }
  env["KARVO_CURRENT_DRIVE"] = std::string(1, current_drive_);
  return env;
}

fs::path FileSystem::host_working_directory() const {
  auto current = current_dirs_.find(current_drive_);
  // A current directory deleted in the meantime still gives a path, since host_path does not need
  // it to exist.
  return host_path(DosPath{current_drive_, current == current_dirs_.end() ? std::vector<std::string>{}
                                                                           : current->second});
}

// State file: "current=C", then one "X=\DIR" line per drive.
void FileSystem::write_state(const fs::path& file) const {
  std::string text = std::string("current=") + current_drive_ + "\n";
  for (const auto& [letter, dir] : current_dirs_) text += std::string(1, letter) + "=" + dos_form(dir) + "\n";
  const std::string shown = "DOS state " + file.string();
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) throw RunTimeError(error_code_from_errno(errno), shown);
  HostResult written = fd_io::write_all(fd.get(), text);
  // A host may report a failed write only at close, so that result counts too; an earlier write
  // error is kept as the cause.
  if (HostResult closed = fd.close(); written && !closed) written = closed;
  if (written) return;
  // Half a state would send the parent to a directory the child never
  // named; an empty one leaves the parent where it is.
  if (::truncate(file.c_str(), 0) != 0) {
    // Nothing more to do: a device such as /dev/full keeps no text anyway.
  }
  throw RunTimeError(error_code_from_errno(written.error().value()), shown);
}

void FileSystem::read_state(const fs::path& file) {
  std::string text;
  (void)read_host_file(file, text);  // a state that cannot be read names no directory
  for (std::string_view rest = text; !rest.empty();) {
    // A last line without a newline makes find return npos, which min turns into the length of the
    // rest. The removal below is bounded likewise, so the loop ends with nothing left.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string line(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // "current=" is 8 characters long, so line[8] is a letter only in a longer line. An unmapped
    // letter changes nothing.
    if (line.rfind("current=", 0) == 0 && line.size() > 8) {
      char d = to_upper(line[8]);
      if (drives_.count(d)) current_drive_ = d;
      continue;
    }
    // The shortest useful line is a root, "C=\", of 3 characters.
    if (line.size() < 3 || line[1] != '=' || !is_drive_letter(line[0])) continue;
    char d = to_upper(line[0]);
    auto it = drives_.find(d);
    if (it == drives_.end()) continue;
    try {
      DosPath p = parse(std::string(1, d) + ":" + line.substr(2));
      Walk w = walk(it->second, p.components, short_names_);
      // Each line stands by itself: a directory that is gone or malformed leaves that drive where
      // it was, and the other lines still apply.
      if (w.complete && S_ISDIR(w.facts.st_mode)) current_dirs_[d] = std::move(w.dos_names);
    } catch (const RunTimeError&) {
    }
  }
}

FileSystem& dos() {
  // Built once, on the first call, even when threads make it together. Changes to the environment
  // after that are not seen.
  static FileSystem instance = FileSystem::from_environment();
  return instance;
}

}  // namespace platform

