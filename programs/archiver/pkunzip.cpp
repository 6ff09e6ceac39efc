#include <zip.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "programs/archiver/archiver.h"
#include "programs/archiver/archiver_files.h"
#include "programs/archiver/dos_pattern.h"
#include "programs/archiver/zip_archive.h"

namespace archiver {
namespace {

void say(Console& console, const std::string& line) { console.write(line + "\r\n"); }

// A member is written only under a plain name in the current directory: no
// drive, no directory part, no "." or "..".
bool is_plain_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

enum class Outcome { written, skipped, failed };

// Hands the member's bytes to `sink` in pieces and reads it to its end, so
// that libzip checks them against the member's CRC. libzip does not check
// their count, so this holds them to the size the directory gives. False,
// with `why`, when the member cannot be read or is damaged, or when the
// sink returns false (`why` left empty).
template <typename Sink>
bool read_member(zip* archive, const zip_stat_t& st, Sink&& sink, std::string& why) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(archive, st.index, 0), &zip_fclose);
  if (!in) {
    why = std::string("the member cannot be read (") + zip_strerror(archive) + ")";
    return false;
  }
  char buffer[1 << 16];
  zip_uint64_t count = 0;
  zip_int64_t n;
  while ((n = zip_fread(in.get(), buffer, sizeof buffer)) > 0) {
    count += static_cast<zip_uint64_t>(n);
    if (count > st.size) break;  // a damaged size: no more bytes are handed on
    if (!sink(buffer, static_cast<std::size_t>(n))) return false;
  }
  if (n < 0) {
    why = std::string("the member is damaged (") + zip_file_strerror(in.get()) + ")";
    return false;
  }
  if (count != st.size) {
    why = "the member is damaged (wrong length)";
    return false;
  }
  return true;
}

bool stat_member(zip* archive, unsigned long long index, zip_stat_t& st) {
  zip_stat_init(&st);
  return zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_INDEX);
}

// True when `file` holds exactly the member's bytes; false on any doubt
// (a damaged member, a file that cannot be read).
bool same_content(zip* archive, const ZipArchive::Member& member, const std::filesystem::path& file) {
  zip_stat_t st;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || !stat_member(archive, member.index, st) || st.size != size) return false;
  std::unique_ptr<std::FILE, decltype(&std::fclose)> on_disk(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!on_disk) return false;
  char file_bytes[1 << 16];
  std::string why;
  return read_member(archive, st, [&](const char* bytes, std::size_t n) {
    return std::fread(file_bytes, 1, n, on_disk.get()) == n && std::memcmp(bytes, file_bytes, n) == 0;
  }, why) && std::fgetc(on_disk.get()) == EOF;
}

Outcome extract_member(zip* archive, const ZipArchive::Member& member, const std::filesystem::path& target,
                       Console& console) {
  zip_stat_t st;
  if (!stat_member(archive, member.index, st)) {
    say(console, "PKUNZIP: (E) Cannot read " + member.name + ": " + zip_strerror(archive));
    return Outcome::failed;
  }
  say(console, std::string(st.comp_method == ZIP_CM_STORE ? "  Extracting: " : "  Inflating: ") +
                   to_upper(member.name));
  // The member goes to a new file first, so that a damaged member or a full
  // disk never leaves a half-written file or destroys the one it replaces.
  auto temp = temporary_beside(target);
  auto fail = [&](const std::string& why) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    say(console, "PKUNZIP: (E) " + to_upper(member.name) + " not extracted: " + why);
    return Outcome::failed;
  };
  std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::fopen(temp.c_str(), "wbx"), &std::fclose);
  if (!out) return fail("cannot create a file in the current directory");
  std::setvbuf(out.get(), nullptr, _IONBF, 0);  // the pieces are large already: one write each
  std::string why;
  if (!read_member(archive, st, [&](const char* bytes, std::size_t n) {
        return std::fwrite(bytes, 1, n, out.get()) == n;
      }, why))
    return fail(why.empty() ? "the disk is full or cannot be written" : why);
  if (std::fclose(out.release()) != 0) return fail("the disk is full or cannot be written");
  if (st.valid & ZIP_STAT_MTIME) {
    try {
      set_modification_time(temp, st.mtime);
    } catch (const std::exception&) {
      // The contents matter more than the date: keep going.
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) return fail(ec.message());
  return Outcome::written;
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

using Members = std::vector<ZipArchive::Member>;

// The members to write, in archive order, each once: all of them, or those
// the command's names and patterns match. A name that matches none is
// warned about and makes the run end with a warning.
std::set<unsigned long long> chosen_members(const UnzipCommand& command, const Members& members,
                                            platform::FileSystem& fs, Console& console,
                                            int& status) {
  std::set<unsigned long long> chosen;
  if (command.members.empty()) {
    for (const auto& member : members) chosen.insert(member.index);
    return chosen;
  }
  for (const auto& name : expand_names(command.members, fs)) {
    const std::string pattern = last_component(name);
    const bool wildcards = has_wildcards(pattern);
    bool matched = false;
    for (const auto& member : members) {
      bool hit = wildcards ? matches_dos_pattern(pattern, member.name) : same_name(pattern, member.name);
      if (hit) {
        matched = true;
        chosen.insert(member.index);
      }
    }
    if (!matched) {
      say(console, "PKUNZIP: (W18) Warning! file not found: " + to_upper(name));
      status = exit_status::warning;
    }
  }
  return chosen;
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
    remove_stale_temporaries(*listed.here);
  } catch (const platform::RunTimeError&) {
    listed.here.reset();
  }
  return listed;
}

// Where a member goes in the current directory, or nothing (with a
// warning) when its name cannot be a file there.
std::optional<std::filesystem::path> member_target(const ZipArchive::Member& member,
                                                   platform::FileSystem& fs,
                                                   const CurrentDirectory& current,
                                                   Console& console) {
  const std::string name = to_upper(member.name);
  if (!is_plain_name(member.name)) {
    say(console, "PKUNZIP: (W) Warning! " + member.name +
                     " names a drive or a directory; not extracted outside the current directory.");
    return std::nullopt;
  }
  try {
    if (!current.here || !platform::is_valid_dos_name(name) || current.present_names.count(name)) {
      return fs.resolve_for_create(name);
    }
    return *current.here / name;  // what resolve_for_create gives for a name not present
  } catch (const platform::RunTimeError& e) {
    say(console, "PKUNZIP: (W) Warning! " + name + " is no valid DOS file name (" +
                     platform::error_message(e.code()) + "); not extracted.");
    return std::nullopt;
  }
}

enum class Decision { write, skip, refuse };

// Whether a member may be written where something already is: never over a
// directory; over a file when the command says so, when the user answers
// y, or not at all when the file already holds the member's bytes.
Decision decide_over_existing(zip* archive, const ZipArchive::Member& member,
                              const std::filesystem::path& target, const UnzipCommand& command,
                              Console& console) {
  const std::string name = to_upper(member.name);
  std::error_code ec;
  const auto type = std::filesystem::symlink_status(target, ec).type();
  if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none) {
    return Decision::write;
  }
  if (std::filesystem::is_directory(target, ec)) {
    say(console, "PKUNZIP: (W) Warning! " + name + " is a directory; not extracted.");
    return Decision::refuse;
  }
  if (command.overwrite) return Decision::write;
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
  if (yes) return Decision::write;
  say(console, "  Skipping: " + name + " (the existing file was kept)");
  return Decision::refuse;
}

int extract(const UnzipCommand& command, platform::FileSystem& fs, Console& console) {
  const std::string shown_archive = to_upper(command.archive);
  try {
    if (!fs.exists(command.archive) || fs.is_directory(command.archive)) {
      say(console, "PKUNZIP: (E) ZIP file not found: " + shown_archive);
      return exit_status::archive_missing;
    }
    ZipArchive archive;
    std::string error;
    if (!archive.open(fs.resolve_existing(command.archive), ZIP_RDONLY, error)) {
      say(console, "PKUNZIP: (E) " + shown_archive + " is not a usable ZIP file: " + error +
                       ". Nothing was extracted.");
      return exit_status::damaged_archive;
    }
    say(console, "Searching ZIP: " + shown_archive);
    const Members members = archive.members();
    int status = exit_status::ok;
    const auto chosen = chosen_members(command, members, fs, console, status);
    if (!command.members.empty() && chosen.empty()) return exit_status::no_files_found;
    const CurrentDirectory current = list_current_directory(fs);
    for (const auto& member : members) {
      if (!chosen.count(member.index)) continue;
      const auto target = member_target(member, fs, current, console);
      if (!target) {
        status = exit_status::warning;
        continue;
      }
      const Decision decision = decide_over_existing(archive.get(), member, *target, command, console);
      if (decision == Decision::refuse) status = exit_status::warning;
      if (decision != Decision::write) continue;
      if (extract_member(archive.get(), member, *target, console) != Outcome::written) {
        status = exit_status::file_error;
      }
    }
    return status;
  } catch (const ListFileError& e) {
    say(console, std::string("PKUNZIP: (E) ") + e.what() + ". Nothing was extracted.");
    return exit_status::list_file_error;
  } catch (const platform::RunTimeError& e) {
    say(console, "PKUNZIP: (E) " + platform::error_message(e.code()) + ": " + shown_archive);
    return exit_status::file_error;
  } catch (const std::exception& e) {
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
  } catch (const UsageError& e) {
    say(console, std::string("PKUNZIP: (E) ") + e.what());
    return exit_status::bad_options;
  }
}

}  // namespace archiver
