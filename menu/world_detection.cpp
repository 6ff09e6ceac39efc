// New world detection: world files in the ZZT directory that are neither
// excluded nor in the world list are appended to it, their header name is
// made equal to their file name (saved games are tied to their world by that
// name), the list is sorted and the new files are moved into the world
// archive.
//
// A file whose DOS name nobody chose (a short name for a long host name, or
// a host name in other letters than capitals) and that collides with an
// indexed world is a new world all the same, brought in under the next free
// name of the same form; a world found under a long host name gets that
// name as its title. When a repair renames a world, its high-score file
// is copied to the new name. Every indexed file is given its DOS name as its host
// name before it goes into the list, so that a file of the ZZT directory
// whose name is still made up is never one of the listed worlds.
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/commands.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/number_forms.h"
#include "common/readers.h"
#include "common/titles_file.h"
#include "common/world_name.h"
#include "menu/menu_program.h"
#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/run_time_error.h"
#include "platform/zip_reader.h"

namespace menu {
namespace {

bool is_in_world_list(platform::FileSystem& fs, const std::string& name) {
  platform::TextInput worlds(fs, common::menu_file::worlds);
  do {
    if (common::read_item(worlds) == name) return true;
  } while (!worlds.at_end());
  return false;
}

// The member names of the world archive, in capitals; nothing when it
// cannot be read (then no listed world counts as missing from it).
std::optional<std::set<std::string>> world_archive_members(MenuProgram& program) {
  try {
    const auto reader = platform::ZipReader::open(
        program.fs.resolve_existing(program.config.menu_directory_slash + common::menu_file::world_archive + ".zip"));
    std::set<std::string> names;
    for (const auto& member : reader.members()) names.insert(platform::to_upper(member.name));
    return names;
  } catch (const platform::ZipError&) {
  } catch (const platform::RunTimeError&) {
  }
  return std::nullopt;
}

// The world list's names in capitals, for finding a free name.
std::set<std::string> world_list_in_capitals(platform::FileSystem& fs) {
  std::set<std::string> names;
  platform::TextInput worlds(fs, common::menu_file::worlds);
  do {
    names.insert(platform::to_upper(common::read_item(worlds)));
  } while (!worlds.at_end());
  return names;
}

// What indexing needs of a new world beside its name.
struct NewWorld {
  std::string listed;  // its file's DOS name as listed (CASTLE~1.ZZT)
  std::string title;   // its long host name without extension, or empty
};
using NewWorlds = std::map<std::string, NewWorld>;  // by world name

// The game keeps a world's high scores beside it in a file named after the
// world name in its header: when the repair renames OLD to NEW, OLD.HI is
// copied to NEW.HI (when NEW.HI is not there yet), so that the scores
// follow the world. OLD.HI stays; high-score files are never packed.
void copy_high_scores(MenuProgram& program, const std::string& stored, const std::string& name) {
  const std::string old_scores = stored + ".HI", new_scores = name + ".HI";
  if (!platform::is_valid_dos_name(old_scores)) return;  // no DOS game could have made it
  const std::string zzt = program.config.zzt_directory + "\\";
  if (!program.is_file_in_zzt_directory(old_scores) || program.fs.exists(zzt + new_scores)) return;
  program.show("Copying the high scores " + platform::to_upper(old_scores) + " to " + new_scores + "...");
  // Whole or not at all: a new file that replaces nothing until complete.
  platform::ReplacingTextOutput copy(program.fs, zzt + new_scores);
  copy.write(platform::read_whole_file(program.fs, zzt + old_scores));
  copy.commit();
}

// The world's header is given its name, its high scores copied to follow
// it, and the change logged in modnames.
void repair_header(MenuProgram& program, const std::string& name, const std::string& stored) {
  auto& fs = program.fs;
  copy_high_scores(program, stored, name);
  {
    platform::TextOutput modnames(fs, program.config.menu_directory_slash + common::menu_file::modnames,
                                  platform::TextOutput::Mode::append);
    modnames.write_line(stored);
    modnames.write_line(name);
    modnames.close();
  }
  program.show("Repairing ZZT world...");
  platform::ByteFile file(fs, program.config.zzt_directory + "\\" + name + ".ZZT");
  common::write_world_name(file, name);
  file.close();
}

// Appends the new worlds of `temp` to the world list and repairs their
// header names. Before a world goes into the list, its title is in desc
// and its file carries its name on the host too: a run cut off before the
// list holds it leaves a file that the next start indexes again under the
// same name, and one cut off later leaves a listed world whose file no
// made-up name can be taken for a new one.
void index_new_worlds(MenuProgram& program, const NewWorlds& new_worlds) {
  auto& fs = program.fs;
  auto& screen = program.screen();
  const auto& config = program.config;
  platform::TextOutput worlds(fs, common::menu_file::worlds, platform::TextOutput::Mode::append);
  platform::TextInput temp(fs, common::menu_file::temp);
  do {
    const std::string name = common::read_item(temp);
    const std::string world_file = config.zzt_directory + "\\" + name + ".ZZT";
    if (const auto found = new_worlds.find(name); found != new_worlds.end()) {
      const NewWorld& world = found->second;
      if (!world.title.empty()) common::write_title(fs, name, world.title);
      if (world.listed != name + ".ZZT") {
        fs.rename(config.zzt_directory + "\\" + world.listed, world_file);
      } else {
        try {
          fs.keep_dos_name(world_file);
        } catch (const platform::RunTimeError&) {
          // A ZZT directory this program may not change: the world is
          // indexed and packed under the name it was listed with all the
          // same, as it always was.
        }
      }
    }
    worlds.write_line(name);
    screen.print_piece("=-");
    screen.print_piece(name);
    screen.print_piece("-====");
    std::string stored;
    {
      // A file too short for the name it declares is "Input past end of
      // file" here, before anything is written into it.
      platform::ByteFile file(fs, world_file);
      stored = common::read_world_name(file);
      file.close();
    }
    screen.print_piece(stored);
    screen.next_zone();
    screen.print_piece(common::number_form(static_cast<double>(stored.size())));
    screen.new_line();
    if (platform::to_upper(stored) == platform::to_upper(name)) continue;
    repair_header(program, name, stored);
  } while (!temp.at_end());
  worlds.close();
  temp.close();
}

void show_world_not_added(MenuProgram& program, const std::string& file_name, const std::string& why,
                          const std::string& what_to_do) {
  program.show("Warning! World file not added:" + file_name);
  program.show(why);
  program.show(what_to_do);
  program.show("Push a key...");
  program.wait_key();
}

// A name the archiver would take for something else: indexed, the world
// would be packed but never unpacked again for a game.
void show_name_not_taken_literally(MenuProgram& program, const std::string& file_name) {
  show_world_not_added(program, file_name,
                       file_name.front() == '@' ? "The archiver reads a name beginning with @ as a list file."
                                                : "The archiver reads a name beginning with - as an option.",
                       "Rename the file and run Karvo again.");
}

// The world name stored in a world file that can be indexed: one that can
// be read whole and holds the name field it declares. Otherwise the file
// is named in a warning and nothing: indexing it would stop the start
// after the list already holds it.
std::optional<std::string> readable_world_name(MenuProgram& program, const std::string& file_name) {
  const std::string path = program.config.zzt_directory + "\\" + file_name;
  const std::string elsewhere = "move it out of " + program.config.zzt_directory + ", and run Karvo again.";
  std::uint64_t size = 0;
  // The header comes with the check that the file reads whole: one read.
  std::array<char, common::world_header_size> head;
  try {
    size = program.fs.check_readable(path, head);
    if (auto stored = common::world_name_in({head.data(), head.size()}, size))
      return stored;
  } catch (const platform::RunTimeError& error) {
    show_world_not_added(program, file_name, "It cannot be read (" + platform::error_message(error.code()) + ").",
                         "Make it readable or " + elsewhere);
    return std::nullopt;
  }
  show_world_not_added(program, file_name,
                       "It is too short for a world (" + std::to_string(size) + " bytes).",
                       "Put a whole copy in its place or " + elsewhere);
  return std::nullopt;
}

// The next name of the form of `taken` (CASTLE~2 for CASTLE~1, TOWN~1 for
// TOWN) that no world, exclusion or file of the ZZT directory has and that
// this run has not given.
std::string free_world_name(MenuProgram& program, const std::string& taken, const std::set<std::string>& given) {
  const std::set<std::string> listed = world_list_in_capitals(program.fs);
  for (int n = 1;; ++n) {
    const std::string name = platform::numbered_base_name(taken, n);
    if (listed.count(name) || given.count(name) || program.is_excluded(name) ||
        program.fs.exists(program.config.zzt_directory + "\\" + name + ".ZZT")) {
      continue;
    }
    return name;
  }
}

// The title a world found under a long host name gets: that name without
// its extension. None for a host name that is the DOS name in any case.
std::string title_of_host_name(const std::string& host_name, const std::string& file_name) {
  if (platform::equals_ignoring_case(host_name, file_name)) return {};
  const auto dot = host_name.rfind('.');
  return host_name.substr(0, dot);
}

// The name a new world of the listed file `line` is indexed under: its own
// `name` when the world list lacks it, else one of its own for a file whose
// DOS name nobody chose. Nothing, after a warning, for a file the player
// named so (a duplicate) or one that cannot be renamed.
std::optional<std::string> name_to_index_under(MenuProgram& program, const std::string& line,
                                               const std::string& name, const std::string& host_name,
                                               const std::set<std::string>& given) {
  if (!is_in_world_list(program.fs, name)) return name;
  if (host_name == line) {
    // Named so by the player: which of the two is meant is theirs to say.
    program.show("Warning! Duplicate file found" + name);
    program.show("If it is another world, rename " + program.config.zzt_directory + "\\" + line +
                 " and run Karvo again.");
    program.show("Push a key...");
    program.wait_key();
    return std::nullopt;
  }
  // A name DOS made up for a new file: the file gets one of its own.
  std::string own_name = free_world_name(program, name, given);
  if (!program.fs.is_writable(program.config.zzt_directory)) {
    show_world_not_added(program, line,
                         "It needs the name " + own_name + ", but " + program.config.zzt_directory +
                             " cannot be written.",
                         "Rename it yourself and run Karvo again.");
    return std::nullopt;
  }
  return own_name;
}

// Whether the header of the listed file `line` holds `name` or can be given
// it; a warning when it cannot.
bool header_can_hold(MenuProgram& program, const std::string& line, const std::string& stored,
                     const std::string& name) {
  if (platform::equals_ignoring_case(stored, name) ||
      program.fs.is_writable(program.config.zzt_directory + "\\" + line)) {
    return true;
  }
  show_world_not_added(program, line, "Its header must be given the name " + name + ", but it cannot be written.",
                       "Make it writable or move it out of " + program.config.zzt_directory +
                           ", and run Karvo again.");
  return false;
}

// A listed world whose file is still in the ZZT directory while the world
// archive lacks it, and the name its header holds.
struct UnfinishedWorld {
  std::string name;
  std::string stored;
};

struct ListedWorlds {
  bool new_worlds = false;
  std::vector<UnfinishedWorld> unfinished;
};

// One pass over `zztlist`: the .ZZT files of the ZZT directory that are
// neither excluded nor in the world list go into `zztzip` and `temp`, which
// are created at the first new world only: a run without one leaves the
// work files of an earlier run as they were. A listed world that the world
// archive lacks goes into `zztzip` alone. A file that cannot be indexed
// whole is passed over with a warning. `new_worlds` gets what indexing
// needs of each new world.
ListedWorlds list_new_worlds(MenuProgram& program, NewWorlds& new_worlds) {
  auto& fs = program.fs;
  const std::string zzt = program.config.zzt_directory + "\\";
  platform::TextInput listing(fs, common::menu_file::zztlist);
  std::optional<platform::TextOutput> zztzip;
  std::optional<platform::TextOutput> temp;
  std::set<std::string> given;
  ListedWorlds listed;
  std::optional<std::optional<std::set<std::string>>> archived;  // read at the first listed world
  do {
    const std::string line = platform::to_upper(common::read_line(listing));
    if (!line.ends_with(".ZZT")) continue;
    if (!program.is_file_in_zzt_directory(line)) continue;
    const std::string listed_name = line.substr(0, line.size() - 4);
    program.screen().print_piece(".");
    if (program.is_excluded(listed_name)) continue;
    if (!common::archiver_takes_literally(line)) {
      show_name_not_taken_literally(program, line);
      continue;
    }
    const auto stored = readable_world_name(program, line);
    if (!stored) continue;
    const std::string host_name = fs.host_name(zzt + line);
    if (host_name == line && is_in_world_list(fs, listed_name)) {
      if (!archived) archived = world_archive_members(program);
      if (*archived && !(*archived)->count(line)) {
        // Listed, yet not in the archive: its indexing was cut off (a sort
        // that stopped the start, say) before it was packed. Packed now.
        listed.unfinished.push_back({listed_name, *stored});
        if (!zztzip) zztzip.emplace(fs, common::menu_file::zztzip, platform::TextOutput::Mode::replace);
        zztzip->write_line(line);
        continue;
      }
    }
    const auto name = name_to_index_under(program, line, listed_name, host_name, given);
    if (!name || !header_can_hold(program, line, *stored, *name)) continue;
    given.insert(*name);
    new_worlds[*name] = NewWorld{line, title_of_host_name(host_name, line)};
    if (!zztzip) zztzip.emplace(fs, common::menu_file::zztzip, platform::TextOutput::Mode::replace);
    if (!temp) temp.emplace(fs, common::menu_file::temp, platform::TextOutput::Mode::replace);
    zztzip->write_line(*name + ".ZZT");
    temp->write_line(*name);
  } while (!listing.at_end());
  listing.close();
  listed.new_worlds = temp.has_value();
  if (zztzip) zztzip->close();
  if (temp) temp->close();
  return listed;
}

}  // namespace

bool world_archive_holds(MenuProgram& program, const std::string& file_name) {
  const auto members = world_archive_members(program);
  return !members || members->count(platform::to_upper(file_name)) > 0;
}

void detect_new_worlds(MenuProgram& program) {
  const common::Place place("detect_new_worlds");
  auto& fs = program.fs;
  const auto& config = program.config;
  const std::string& menu = config.menu_directory_slash;

  program.show("Reading ZZT directory...");
  program.error_report_armed = true;
  platform::run_shell_command(program.console, fs,
                              common::dir_listing(config.zzt_directory, menu + common::menu_file::zztlist));
  program.show("Auto-detecting new files...");
  program.show("Looking for new ZZT games...");

  NewWorlds new_worlds;
  const ListedWorlds listed = list_new_worlds(program, new_worlds);
  // Worlds listed by a start cut off before it packed them: the header
  // repair that start may not have reached, then the packing below.
  for (const auto& world : listed.unfinished) {
    if (platform::to_upper(world.stored) != platform::to_upper(world.name)) repair_header(program, world.name, world.stored);
  }
  if (!listed.new_worlds) {
    program.show("No new ZZT games were found.");
    if (listed.unfinished.empty()) return;
  } else {
    program.show("New ZZT games found!");
    program.show("Push a key...");
    program.wait_key();
    program.show("Indexing new games...");
    index_new_worlds(program, new_worlds);

    program.show("Sorting games...");
    // Compared with case: only the word in capitals switches sorting off.
    if (config.sort_directory != "NONE") sort_world_list(program);
  }
  program.show("Compressing games...");
  run_archiver(program, common::archiver_list_arguments(menu, common::menu_file::world_archive,
                                                       common::menu_file::zztzip, "-m"));
}

}  // namespace menu
