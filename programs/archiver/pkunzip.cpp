#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "platform/unpack_folder.h"
#include "platform/zip_reader.h"
#include "programs/archiver/archiver.h"
#include "programs/archiver/archiver_files.h"
#include "programs/archiver/dos_pattern.h"

namespace archiver {
namespace {

using platform::ZipError;
using platform::ZipMember;
using platform::ZipReader;

void say(Console& console, const std::string& line) { console.write(line + "\r\n"); }

// True when `file` holds exactly the member's bytes; false on any doubt
// (a damaged member, a file that cannot be read).
bool same_content(const ZipReader& archive, const ZipMember& member, const std::filesystem::path& file) {
  platform::HostFileReader on_disk;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  if (!on_disk.open(file) || !on_disk.size_and_time(size, modified) || member.size != size) return false;
  std::unique_ptr<char[]> file_bytes(new char[1 << 16]);  // as large as the pieces read_to hands on
  std::uint64_t at = 0;
  std::size_t got = 0;
  try {
    return archive.read_to(member, [&](const char* bytes, std::size_t n) {
      const bool same = on_disk.read(at, file_bytes.get(), n, got) && got == n &&
                        std::memcmp(bytes, file_bytes.get(), n) == 0;
      at += n;
      return same;
    }) && on_disk.read(at, file_bytes.get(), 1, got) && got == 0;
  } catch (const ZipError&) {
    return false;
  }
}

// Holds the lines back and hands them on in one write before every question
// and at the end: the output is unbuffered, and a write per member costs
// more than writing the member.
class HeldConsole {
 public:
  explicit HeldConsole(Console& out) : out_(out) {
    console.write = [this](std::string_view text) { held_ += text; };
    console.read_key = [this]() {
      flush();
      return out_.read_key();
    };
  }
  ~HeldConsole() { flush(); }
  HeldConsole(const HeldConsole&) = delete;
  HeldConsole& operator=(const HeldConsole&) = delete;
  void flush() {
    if (held_.empty()) return;
    out_.write(held_);
    held_.clear();
  }
  Console console;

 private:
  Console& out_;
  std::string held_;
};

// The members to write, in archive order, each once: all of them, or those
// the command's names and patterns match. A plain name is looked up without
// building the whole list of members. A name that matches none is warned
// about and makes the run end with a warning.
std::vector<ZipMember> chosen_members(const UnzipCommand& command, const ZipReader& archive,
                                      platform::FileSystem& fs, Console& console, int& status) {
  if (command.members.empty()) return archive.members();
  std::map<std::size_t, ZipMember> chosen;
  for (const auto& name : expand_names(command.members, fs)) {
    const std::string pattern = last_component(name);
    bool matched = false;
    if (has_wildcards(pattern)) {
      for (const auto& member : archive.members()) {
        if (!matches_wildcard(member.name, pattern, WildcardForm::glob_per_field)) continue;
        matched = true;
        chosen.emplace(member.index, member);
      }
    } else {
      for (auto& member : archive.find(pattern)) {
        matched = true;
        chosen.emplace(member.index, std::move(member));
      }
    }
    if (!matched) {
      say(console, "PKUNZIP: (W18) Warning! file not found: " + to_upper(name));
      status = exit_status::warning;
    }
  }
  std::vector<ZipMember> members;
  members.reserve(chosen.size());
  for (auto& [index, member] : chosen) members.push_back(std::move(member));
  return members;
}

// The names (in capitals) that more than one of the chosen members bears.
// Every member of a name is chosen with it (names and patterns compare
// without regard to case), so the chosen members show them all.
std::set<std::string> repeated_names(const std::vector<ZipMember>& members) {
  std::map<std::string, int> seen;
  for (const auto& member : members) ++seen[to_upper(member.name)];
  std::set<std::string> repeated;
  for (const auto& [name, count] : seen)
    if (count > 1) repeated.insert(name);
  return repeated;
}

// One listing of the current directory tells which members meet a file
// already there; a name not in it (nor created since: its capitals form is
// checked on disk) needs no scan of the directory of its own.
struct CurrentDirectory {
  std::set<std::string> present_names;
  std::optional<std::filesystem::path> here;  // none: every name goes the long way
};

CurrentDirectory list_current_directory(platform::FileSystem& fs) {
  CurrentDirectory listed;
  try {
    const std::string current = std::string(1, fs.current_drive()) + ":" + fs.current_directory();
    for (const auto& entry : fs.list_directory(current).entries) {
      listed.present_names.insert(entry.name);
    }
    listed.here = fs.resolve_existing(current);
  } catch (const platform::RunTimeError&) {
    listed.here.reset();
  }
  return listed;
}

// Where a member goes in the current directory.
struct Target {
  std::filesystem::path path;
  bool listed_absent = false;  // no such name in the listing of the run's start
};

// Where a member goes, or nothing (with a warning) when its name cannot be
// a file there.
std::optional<Target> member_target(const ZipMember& member, platform::FileSystem& fs,
                                    const CurrentDirectory& current, Console& console) {
  const std::string name = to_upper(member.name);
  if (!platform::is_plain_member_name(member.name)) {
    const bool leaves = member.name.empty() || member.name == "." || member.name == ".." ||
                        member.name.find_first_of("\\/:") != std::string::npos;
    say(console, "PKUNZIP: (W) Warning! " + member.name +
                     (leaves ? " names a drive or a directory; not extracted outside the current directory."
                             : " is no valid DOS file name; not extracted."));
    return std::nullopt;
  }
  try {
    if (!current.here || !platform::is_valid_dos_name(name) || current.present_names.count(name)) {
      return Target{fs.resolve_for_create(name)};
    }
    return Target{*current.here / name, true};  // what resolve_for_create gives for a name not present
  } catch (const platform::RunTimeError& e) {
    say(console, "PKUNZIP: (W) Warning! " + name + " is no valid DOS file name (" +
                     platform::error_message(e.code()) + "); not extracted.");
    return std::nullopt;
  }
}

enum class Decision { write_new, write_over, skip, refuse };

// Whether a member may be written where something already is: never over a
// directory; over a file when the command says so, when the user answers
// y, or not at all when the file already holds the member's bytes.
Decision decide_over_existing(const ZipReader& archive, const ZipMember& member,
                              const platform::UnpackFolder& folder, const std::filesystem::path& target,
                              const UnzipCommand& command, Console& console) {
  const std::string name = to_upper(member.name);
  const auto entry = folder.entry(target.filename());
  if (entry == platform::UnpackFolder::Entry::none) return Decision::write_new;
  if (entry == platform::UnpackFolder::Entry::directory) {
    say(console, "PKUNZIP: (W) Warning! " + name + " is a directory; not extracted.");
    return Decision::refuse;
  }
  if (command.overwrite) return Decision::write_over;
  // A file that already holds the member's bytes (what a run cut short
  // between packing and deleting leaves) has nothing to lose: no question,
  // so no key of the program that runs next is taken.
  if (same_content(archive, member, target)) {
    say(console, "  Skipping: " + name + " (the file there is the same)");
    return Decision::skip;
  }
  console.write("PKUNZIP: (W) Warning! file " + name + " already exists.\r\nOverwrite " + name +
                " (y/n)? ");
  auto answer = console.read_key();
  bool yes = answer && (*answer == 'y' || *answer == 'Y');
  const auto shown = answer ? static_cast<unsigned char>(*answer) : 0;
  console.write(shown >= 32 && shown != 127 ? std::string(1, *answer) + "\r\n"
                                            : std::string("\r\n"));
  if (yes) return Decision::write_over;
  say(console, "  Skipping: " + name + " (the existing file was kept)");
  return Decision::refuse;
}

// The archive the command names, opened; nothing, after saying why (and
// with the run's exit status in `status`), when there is no usable one.
std::optional<ZipReader> open_archive(const UnzipCommand& command, platform::FileSystem& fs, Console& console,
                                      int& status) {
  const std::string shown_archive = to_upper(command.archive);
  // One look-up of the archive's host path (each one checks every
  // component of the path on the host).
  std::filesystem::path host_archive;
  try {
    host_archive = fs.resolve_existing(command.archive);
  } catch (const platform::RunTimeError&) {
  }
  const auto type = host_archive.empty() ? platform::HostFileStatus::Type::missing
                                         : platform::host_file_status(host_archive).type;
  if (type == platform::HostFileStatus::Type::missing || type == platform::HostFileStatus::Type::directory) {
    say(console, "PKUNZIP: (E) ZIP file not found: " + shown_archive);
    status = exit_status::archive_missing;
    return std::nullopt;
  }
  try {
    return ZipReader::open(host_archive);
  } catch (const ZipError& e) {
    say(console, "PKUNZIP: (E) " + shown_archive + " is not a usable ZIP file: " + e.what() +
                     ". Nothing was extracted.");
    status = exit_status::damaged_archive;
    return std::nullopt;
  }
}

// What every member of a run is written with.
struct Unpacking {
  const ZipReader& archive;
  const UnzipCommand& command;
  platform::FileSystem& fs;
  Console& console;
  std::set<std::string> repeated;  // names more than one chosen member bears
  CurrentDirectory current;
  platform::UnpackFolder folder;   // the current directory's, opened with the first member
};

enum class Outcome { written, skipped, refused, failed };

// Writes the member as `target` in the folder, its bytes checked before it
// takes that name: to a new file first, which takes the target's place only
// once its CRC and length have been checked, so that a damaged member or a
// full disk never leaves a half-written file or destroys the one it
// replaces. A name that was free by `decision` and is taken by the commit
// (a file made there meanwhile) is decided on again, as any file there.
Outcome extract_member(Unpacking& run, const ZipMember& member, const std::filesystem::path& target,
                       Decision decision) {
  say(run.console, std::string(member.method == 0 ? "  Extracting: " : "  Inflating: ") + to_upper(member.name));
  platform::UnpackFolder::NewFile out;
  const platform::HostResult created = run.folder.create(out);
  auto fail = [&](const std::string& why) {
    out.discard();
    say(run.console, "PKUNZIP: (E) " + to_upper(member.name) + " not extracted: " + why);
    return Outcome::failed;
  };
  if (!created) return fail("cannot create a file in the current directory");
  try {
    if (!run.archive.read_to(member, [&](const char* bytes, std::size_t n) { return static_cast<bool>(out.write(bytes, n)); }))
      return fail("the disk is full or cannot be written");
  } catch (const ZipError& e) {
    return fail(e.what());
  }
  if (!out.finish(member.modified())) return fail("the disk is full or cannot be written");
  const std::string name = target.filename().string();
  platform::HostResult committed = decision == Decision::write_over ? out.commit(name) : out.commit_as_new(name);
  if (!committed && committed.error() == std::errc::file_exists && decision == Decision::write_new) {
    decision = decide_over_existing(run.archive, member, run.folder, target, run.command, run.console);
    if (decision == Decision::skip || decision == Decision::refuse) {
      out.discard();
      return decision == Decision::skip ? Outcome::skipped : Outcome::refused;
    }
    committed = out.commit(name);
  }
  if (!committed) return fail(committed.error().message());
  return Outcome::written;
}

// Writes one chosen member, or says why not: the exit status that the run
// takes on then (a warning, a file error), nothing when all went well.
std::optional<int> unpack_member(Unpacking& run, const ZipMember& member) {
  // Members no DOS file can be made of safely: a link would point
  // anywhere, and of two members of one name nobody can tell which is
  // meant, so neither is written.
  if (member.is_link || run.repeated.count(to_upper(member.name))) {
    say(run.console, "PKUNZIP: (W) Warning! " + member.name +
                         (member.is_link ? " is a link" : " is in the archive more than once") + "; not extracted.");
    return exit_status::warning;
  }
  const auto target = member_target(member, run.fs, run.current, run.console);
  if (!target) return exit_status::warning;
  // Every target lies in the current directory: its folder is opened once.
  if (run.folder.path() != target->path.parent_path() && !run.folder.open(target->path.parent_path())) {
    say(run.console, "PKUNZIP: (E) " + to_upper(member.name) +
                         " not extracted: cannot create a file in the current directory");
    return exit_status::file_error;
  }
  // A name the listing did not hold needs no look of its own: the commit
  // takes it only while it is free.
  const Decision decision = target->listed_absent ? Decision::write_new
                                                  : decide_over_existing(run.archive, member, run.folder, target->path,
                                                                         run.command, run.console);
  if (decision == Decision::refuse) return exit_status::warning;
  if (decision == Decision::skip) return std::nullopt;
  switch (extract_member(run, member, target->path, decision)) {
    case Outcome::written:
    case Outcome::skipped:
      return std::nullopt;
    case Outcome::refused:
      return exit_status::warning;
    case Outcome::failed:
      break;
  }
  return exit_status::file_error;
}

int extract(const UnzipCommand& command, platform::FileSystem& fs, Console& console) {
  try {
    int status = exit_status::ok;
    const std::optional<ZipReader> archive = open_archive(command, fs, console, status);
    if (!archive) return status;
    say(console, "Searching ZIP: " + to_upper(command.archive));
    const auto chosen = chosen_members(command, *archive, fs, console, status);
    if (!command.members.empty() && chosen.empty()) return exit_status::no_files_found;
    Unpacking run{*archive, command, fs, console, repeated_names(chosen), list_current_directory(fs), {}};
    for (const auto& member : chosen) {
      if (const auto changed = unpack_member(run, member)) status = *changed;
    }
    return status;
  } catch (const ListFileError& e) {
    say(console, std::string("PKUNZIP: (E) ") + e.what() + ". Nothing was extracted.");
    return exit_status::list_file_error;
  } catch (const platform::RunTimeError& e) {
    say(console, "PKUNZIP: (E) " + platform::error_message(e.code()) + ": " + to_upper(command.archive));
    return exit_status::file_error;
  } catch (const std::exception& e) {
    // The one place where what went wrong deep inside the run (out of
    // memory, say) becomes the program's own report.
    say(console, std::string("PKUNZIP: (E) ") + e.what());
    return exit_status::file_error;
  }
}

}  // namespace

int run_pkunzip(const UnzipCommand& command, platform::FileSystem& fs, Console& console) {
  HeldConsole held(console);
  return extract(command, fs, held.console);
}

int pkunzip_main(std::string_view command_tail, platform::FileSystem& fs, Console& console) {
  try {
    return run_pkunzip(parse_unzip_command(command_tail), fs, console);
  } catch (const platform::UsageError& e) {
    say(console, std::string("PKUNZIP: (E) ") + e.what());
    return exit_status::bad_options;
  }
}

}  // namespace archiver
