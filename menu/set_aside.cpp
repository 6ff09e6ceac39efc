// Files of the ZZT directory kept out of a game's way: a launch moves every
// file that holds a name it is about to use (and, when the world has saved
// games, every other saved game, so that the game shows only the world's
// own), and the clean-up moves a file saved in the game under an id of the
// world. Each such file gets a free name and is written into the record
// `setaside` before it is renamed; it is given back by that record alone,
// so that no file the player named .HMB himself becomes a saved game, and a
// run cut off at any instant leaves the next start all it needs.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_reports.h"
#include "common/menu_files.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/run_time_error.h"

namespace menu {

namespace {

struct SetAsideEntry {
  std::string own_name;    // the file's name in the ZZT directory
  std::string aside_name;  // the name it carries while it is set aside
};

std::string record_path(const MenuProgram& program) {
  return program.config.menu_directory_slash + common::menu_file::set_aside;
}

std::string in_zzt_directory(const MenuProgram& program, const std::string& name) {
  return program.config.zzt_directory + "\\" + name;
}

// The set-aside name `aside` is one that free_aside_name gives `own_name`.
bool is_aside_name_of(std::string_view own_name, std::string_view aside) {
  const std::string_view base = own_name.substr(0, own_name.find('.'));
  if (aside.size() != base.size() + 4 || !platform::equals_ignoring_case(aside.substr(0, base.size()), base))
    return false;
  const std::string extension = platform::to_upper(aside.substr(base.size()));
  if (extension == ".HMB") return true;
  return extension[0] == '.' && extension[1] == 'H' && std::isdigit(static_cast<unsigned char>(extension[2])) &&
         std::isdigit(static_cast<unsigned char>(extension[3])) && extension != ".H00";
}

// The record as read: its pairs of names, and those that are no pair the
// set-aside makes (a record edited by hand or damaged), which are passed
// over, so that no name of it reaches a file outside the ZZT directory.
struct RecordRead {
  std::vector<SetAsideEntry> entries;
  std::vector<SetAsideEntry> passed_over;
  std::vector<SetAsideEntry> whole_pairs;  // when cut: both kinds, in order
  bool cut = false;  // it ends in a pair cut short as it was written
};

// Read whole and split once, so that the time grows with the size alone.
RecordRead read_record(MenuProgram& program) {
  RecordRead read;
  const std::string bytes = platform::read_whole_file(program.fs, record_path(program));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const auto end = bytes.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.emplace_back(bytes.data() + start, end - start);
    start = end + 2;
  }
  // A line without its line end, or a name without its set-aside name: the
  // pair was cut as it was written, and its file was never renamed (the
  // record is on disk before any rename).
  read.cut = start != bytes.size() || lines.size() % 2 != 0;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    SetAsideEntry entry{std::string(lines[i]), std::string(lines[i + 1])};
    if (read.cut) read.whole_pairs.push_back(entry);
    if (is_plain_zzt_file_name(entry.own_name) && is_aside_name_of(entry.own_name, entry.aside_name)) {
      read.entries.push_back(std::move(entry));
    } else {
      read.passed_over.push_back(std::move(entry));
    }
  }
  return read;
}

void write_record(MenuProgram& program, const std::vector<SetAsideEntry>& entries) {
  platform::ReplacingTextOutput record(program.fs, record_path(program));
  for (const auto& entry : entries) {
    record.write_line(entry.own_name);
    record.write_line(entry.aside_name);
  }
  record.commit();
}

// A name of the record as the screen shows it: a damaged record may hold
// lines of any length.
std::string shown_name(const std::string& name) {
  return name.size() <= 24 ? name : name.substr(0, 21) + "...";
}

void warn_of_passed_over(MenuProgram& program, const std::vector<SetAsideEntry>& passed_over) {
  constexpr std::size_t named = 5;
  program.show("Warning! Passed over in the set-aside record (no file of the ZZT directory):");
  for (std::size_t i = 0; i < passed_over.size() && i < named; ++i) {
    program.show(shown_name(passed_over[i].own_name) + " set aside as " + shown_name(passed_over[i].aside_name));
  }
  if (passed_over.size() > named) program.show("and " + std::to_string(passed_over.size() - named) + " more.");
  program.show("Push a key...");
  program.wait_key();
}

// NAME.HMB, the extension the unmanaged saved games have always carried
// during a game, else NAME.H01 to NAME.H99: a name no file has, none of the
// record's and none given in this pass. No .SAV or .ZZT name, so neither
// the game, the detection nor the archiver's lists take it for theirs.
std::optional<std::string> free_aside_name(MenuProgram& program, const std::string& own_name,
                                           const std::set<std::string>& taken) {
  const std::string base = own_name.substr(0, own_name.find('.'));
  for (int n = 0; n < 100; ++n) {
    char extension[8];
    std::snprintf(extension, sizeof extension, n == 0 ? ".HMB" : ".H%02d", n);
    const std::string candidate = base + extension;
    if (taken.count(candidate) || program.fs.exists(in_zzt_directory(program, candidate))) continue;
    return candidate;
  }
  return std::nullopt;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return platform::equals_ignoring_case(n, name); });
}

bool holds(const std::vector<SetAsideFailure>& failures, const std::string& name) {
  return std::any_of(failures.begin(), failures.end(),
                     [&](const SetAsideFailure& f) { return platform::equals_ignoring_case(f.name, name); });
}

// The set-aside names of the record, in capitals. The record is created
// first, even when nothing is to be set aside: from the first launch on it
// exists, which tells the clean-up that it alone says what was set aside.
std::set<std::string> recorded_aside_names(MenuProgram& program) {
  std::set<std::string> taken;
  {
    platform::TextOutput create(program.fs, record_path(program), platform::TextOutput::Mode::append);
    create.close();
  }
  RecordRead read = read_record(program);
  // A pair cut short goes before new ones are appended behind it.
  if (read.cut) write_record(program, read.whole_pairs);
  for (const auto& entry : read.entries) taken.insert(platform::to_upper(entry.aside_name));
  return taken;
}

// The files of the ZZT directory to set aside in this round: those of
// `names` and, with `every_saved_game`, every saved game, once each and
// none refused already.
std::vector<std::string> files_due(MenuProgram& program, const std::vector<std::string>& names,
                                   bool every_saved_game, const std::vector<SetAsideFailure>& refused) {
  std::vector<std::string> due;
  auto add = [&](const std::string& name) {
    if (!holds(due, name) && !holds(refused, name) && program.is_file_in_zzt_directory(name)) due.push_back(name);
  };
  for (const auto& name : names) add(platform::to_upper(name));
  if (every_saved_game) {
    for (const auto& entry : program.fs.list_directory(program.config.zzt_directory).entries) {
      if (!entry.is_directory && entry.name.ends_with(".SAV")) add(entry.name);
    }
  }
  return due;
}

// A free set-aside name for each file due; one without is refused.
std::vector<SetAsideEntry> give_aside_names(MenuProgram& program, const std::vector<std::string>& due,
                                            std::set<std::string>& taken, std::vector<SetAsideFailure>& refused) {
  std::vector<SetAsideEntry> entries;
  for (const auto& name : due) {
    const auto aside_name = free_aside_name(program, name, taken);
    if (!aside_name) {
      refused.push_back({name, "no free name to set it aside under"});
      continue;
    }
    taken.insert(*aside_name);
    entries.push_back({name, *aside_name});
  }
  return entries;
}

// Writes the entries into the record, on disk before any of them is
// renamed, then renames each; a rename that fails is refused.
void record_and_rename(MenuProgram& program, const std::vector<SetAsideEntry>& entries,
                       std::vector<SetAsideFailure>& refused) {
  platform::TextOutput record(program.fs, record_path(program), platform::TextOutput::Mode::append);
  for (const auto& entry : entries) {
    record.write_line(entry.own_name);
    record.write_line(entry.aside_name);
  }
  record.sync();
  record.close();
  for (const auto& entry : entries) {
    try {
      program.fs.rename(in_zzt_directory(program, entry.own_name), in_zzt_directory(program, entry.aside_name));
    } catch (const platform::RunTimeError& error) {
      refused.push_back({entry.own_name, platform::error_message(error.code())});
    }
  }
}

}  // namespace

bool is_plain_zzt_file_name(std::string_view name) {
  return platform::is_valid_dos_name(name) && !platform::is_device_name(name);
}

std::vector<SetAsideFailure> set_aside_in_zzt_directory(MenuProgram& program, const std::vector<std::string>& names,
                                                        bool every_saved_game) {
  const common::Place place("set_aside_in_zzt_directory");
  std::set<std::string> taken = recorded_aside_names(program);
  std::vector<SetAsideFailure> refused;
  // Rounds: a file that another one hid (two host names that differ only
  // in case) shows under the name once the first is set aside.
  for (int round = 0; round < 8; ++round) {
    const std::vector<std::string> due = files_due(program, names, every_saved_game, refused);
    if (due.empty()) break;
    const std::vector<SetAsideEntry> entries = give_aside_names(program, due, taken, refused);
    record_and_rename(program, entries, refused);
  }
  std::vector<SetAsideFailure> in_the_way;
  for (const auto& failure : refused) {
    if (holds(names, failure.name)) in_the_way.push_back(failure);
  }
  return in_the_way;
}

void give_back_set_aside_files(MenuProgram& program) {
  const common::Place place("give_back_set_aside_files");
  auto& fs = program.fs;
  if (!fs.exists(record_path(program))) return;
  const RecordRead read = read_record(program);
  if (!read.passed_over.empty()) warn_of_passed_over(program, read.passed_over);
  if (read.entries.empty() && read.passed_over.empty() && !read.cut) return;
  // One listing of the ZZT directory, kept up to date by every rename
  // below: an entry of the record costs no look at the disk unless its
  // file is there.
  std::set<std::string> files;
  std::set<std::string> names;
  for (const auto& entry : fs.list_directory(program.config.zzt_directory).entries) {
    names.insert(entry.name);
    if (!entry.is_directory) files.insert(entry.name);
  }
  std::set<std::string> handled;
  std::vector<SetAsideEntry> kept;
  // Latest first: of two files set aside from one name, the one that
  // showed under it last gets it back.
  for (auto entry = read.entries.rbegin(); entry != read.entries.rend(); ++entry) {
    const std::string aside_name = platform::to_upper(entry->aside_name);
    const std::string own_name = platform::to_upper(entry->own_name);
    // Given back already by a run that was cut off, or never set aside.
    if (!files.count(aside_name) || !handled.insert(aside_name).second ||
        !program.is_file_in_zzt_directory(aside_name)) {
      continue;
    }
    // Its name is taken (a game saved under it, say): it waits for a start
    // that finds the name free.
    if (names.count(own_name)) {
      kept.push_back(*entry);
      continue;
    }
    try {
      fs.rename(in_zzt_directory(program, aside_name), in_zzt_directory(program, own_name));
    } catch (const platform::RunTimeError&) {
      kept.push_back(*entry);
      continue;
    }
    files.erase(aside_name);
    names.erase(aside_name);
    files.insert(own_name);
    names.insert(own_name);
    // A file of a host name in other letters, which the renamed one hid,
    // now shows under the set-aside name.
    if (fs.exists(in_zzt_directory(program, aside_name))) {
      names.insert(aside_name);
      files.insert(aside_name);
      handled.erase(aside_name);
    }
  }
  std::reverse(kept.begin(), kept.end());
  write_record(program, kept);
}

}  // namespace menu
