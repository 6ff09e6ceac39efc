// Files of the ZZT directory kept out of a game's way: a launch moves every
// file that holds a name it is about to use (and, when the world has saved
// games, every other saved game, so that the game shows only the world's
// own), and the clean-up moves a file saved in the game under an id of the
// world. Each such file gets a free name and is written into the record
// `setaside` before it is renamed; it is given back by that record alone,
// so that no file the player named .HMB himself becomes a saved game, and a
// run cut off at any instant leaves the next start all it needs.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/readers.h"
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

std::vector<SetAsideEntry> read_record(MenuProgram& program) {
  std::vector<SetAsideEntry> entries;
  platform::TextInput record(program.fs, record_path(program));
  // Tested first: the record is empty whenever nothing is set aside.
  while (!record.at_end()) {
    std::string own_name = common::read_line(record);
    if (record.at_end()) break;  // a pair cut short names no set-aside name
    entries.push_back({std::move(own_name), common::read_line(record)});
  }
  record.close();
  return entries;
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
  for (const auto& entry : read_record(program)) taken.insert(platform::to_upper(entry.aside_name));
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
  const auto entries = read_record(program);
  if (entries.empty()) return;
  std::vector<SetAsideEntry> kept;
  // Latest first: of two files set aside from one name, the one that
  // showed under it last gets it back.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    const std::string aside = in_zzt_directory(program, entry->aside_name);
    // Given back already by a run that was cut off, or never set aside.
    if (!program.is_file_in_zzt_directory(entry->aside_name)) continue;
    // Its name is taken (a game saved under it, say): it waits for a start
    // that finds the name free.
    if (fs.exists(in_zzt_directory(program, entry->own_name))) {
      kept.insert(kept.begin(), *entry);
      continue;
    }
    try {
      fs.rename(aside, in_zzt_directory(program, entry->own_name));
    } catch (const platform::RunTimeError&) {
      kept.insert(kept.begin(), *entry);
    }
  }
  platform::ReplacingTextOutput record(fs, record_path(program));
  for (const auto& entry : kept) {
    record.write_line(entry.own_name);
    record.write_line(entry.aside_name);
  }
  record.commit();
}

}  // namespace menu
