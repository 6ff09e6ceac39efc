// New saved-game detection: .SAV files in the ZZT directory that are not
// yet managed are tied to their world by the name in their header,
// numbered from the counter, entered in the saves index, renamed to their
// ids and moved into the saves archive. The counter is written back before
// the first record goes into the index: a run that stops before that
// numbers the same saved games again next time, and one that stops later
// never leaves an id in use at or above the counter.
//
// An id is given only when no file of the ZZT directory and no record
// carries it. A file whose DOS name nobody chose (a short name for a long
// host name, or a host name in other letters than capitals) and that the
// index holds already is a saved game of its own, brought in under the
// next free savegame name of the same form. A file that cannot be read
// whole is passed over with a warning. A saved game that records the name
// a listed world's header held before its repair is filed under that world.
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/collection.h"
#include "common/commands.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/number_forms.h"
#include "common/readers.h"
#include "common/saves_index.h"
#include "common/world_name.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/run_time_error.h"

namespace menu {
namespace {

constexpr std::size_t longest_recorded_world_name = 8;

// The recorded world name of a saved game of `size` bytes whose first
// bytes are `head`, or nothing when the file is a bad saved game: a length
// above 8, a file too short to hold its length byte or the name it
// declares, or a name the index cannot hold.
std::optional<std::string> recorded_world_name(std::string_view head, std::uint64_t size) {
  auto name = common::world_name_in(head, size);
  if (!name || name->size() > longest_recorded_world_name) return std::nullopt;
  // The name goes into `temp` and `saves` as a line and is read back as an item.
  if (!common::reads_back_as_one_item(*name)) return std::nullopt;
  return name;
}

enum class IndexEntry {
  none,
  // The index holds the file's name for the same world: a duplicate, or a
  // saved game indexed at an earlier start that stopped before its rename.
  by_name,
  // The file is named by an id that the index holds for the same world:
  // indexed and renamed at an earlier start that stopped before packing
  // it, or a new saved game whose savegame name happens to be that id.
  by_id,
};

struct IndexMatch {
  IndexEntry entry = IndexEntry::none;
  std::string id;  // of the record found by name
};

// One pass over the index; a record by name wins over one by id wherever
// the two stand. Both comparisons are exact, case included.
IndexMatch index_entry(platform::FileSystem& fs, const std::string& recorded, const std::string& savegame) {
  platform::TextInput saves(fs, common::menu_file::saves);
  bool by_id = false;
  do {
    const common::SavesRecord record = common::read_saves_record(saves);
    if (record.world != recorded) continue;
    if (record.savegame == savegame) return {IndexEntry::by_name, record.id};
    if (record.id == savegame) by_id = true;
  } while (!saves.at_end());
  return {by_id ? IndexEntry::by_id : IndexEntry::none, {}};
}

// Whether the saves archive holds the saved game `id`. The menu reads no
// archive itself: the member is unpacked into the menu directory, looked
// for and deleted again. When a file of that name is in the menu directory
// already, nothing is unpacked and the answer is yes, the answer that can
// lose nothing: a file that could replace the archived copy is then
// indexed as a saved game of its own (or left as a duplicate).
bool saves_archive_holds(MenuProgram& program, const std::string& id) {
  auto& fs = program.fs;
  const std::string member = id + ".SAV";
  if (fs.exists(member)) return true;
  const auto& config = program.config;
  platform::run_shell_command(
      program.console, fs,
      common::checked_line(common::pkunzip_member_from(config.archiver_directory, config.menu_directory_slash,
                                                       common::menu_file::saves_archive, member) +
                           ">nul"));
  // Its output goes nowhere, so debug mode has nothing to pause for.
  if (!fs.exists(member)) return false;
  fs.remove(member);
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void show_bad_saved_game(MenuProgram& program, const std::string& file_name) {
  program.show("Bad saved game file:" + file_name);
  program.show("Rename or delete it and run Karvo again.");
  program.show("(This error might happen sometimes on good save files.");
  program.show("If it does, run TORMELD.)");
}

void show_unreadable_saved_game(MenuProgram& program, const std::string& file_name,
                                const platform::RunTimeError& error) {
  program.show("Warning! Saved game file not read:" + file_name);
  program.show("It cannot be read (" + platform::error_message(error.code()) + ").");
  program.show("Make it readable or move it out of " + program.config.zzt_directory + ", and run Karvo again.");
  program.show("Push a key...");
  program.wait_key();
}

void show_duplicate(MenuProgram& program, const std::string& file_name, const std::string& savegame) {
  program.show("Warning! Duplicate savegame file found:" + savegame);
  program.show("If it is another saved game, rename " + program.config.zzt_directory + "\\" + file_name +
               " and run Karvo again.");
  program.show("Push a key...");
  program.wait_key();
}

// The ids and savegame names (in capitals) that the index holds, whatever
// their world. Read at the first question only: the index is not read for
// a listing whose saved games are all excluded.
class IndexNames {
 public:
  explicit IndexNames(platform::FileSystem& fs) : fs_(fs) {}
  bool has_id(const std::string& id) { return load().ids.count(id) > 0; }
  bool has_savegame(const std::string& name) { return load().savegames.count(name) > 0; }

 private:
  struct Names {
    std::set<std::string> ids;
    std::set<std::string> savegames;
  };
  const Names& load() {
    if (names_) return *names_;
    Names names;
    platform::TextInput saves(fs_, common::menu_file::saves);
    do {
      const common::SavesRecord record = common::read_saves_record(saves);
      names.ids.insert(platform::to_upper(record.id));
      names.savegames.insert(platform::to_upper(record.savegame));
    } while (!saves.at_end());
    saves.close();
    return names_.emplace(std::move(names));
  }
  platform::FileSystem& fs_;
  std::optional<Names> names_;
};

// The next savegame name of the form of `taken` (OLDSAV~2 for OLDSAV~1)
// that no record, no .SAV file of the ZZT directory and no saved game of
// this run has.
std::string free_savegame_name(MenuProgram& program, IndexNames& index, const std::string& taken,
                               const std::set<std::string>& given) {
  for (int n = 1;; ++n) {
    const std::string name = platform::numbered_base_name(taken, n);
    if (index.has_savegame(name) || given.count(name) ||
        program.fs.exists(program.config.zzt_directory + "\\" + name + ".SAV")) {
      continue;
    }
    return name;
  }
}

// Moves the counter past the numbers whose ids a record or a file of the
// ZZT directory carries (a game saved in the game as "SG0009" while the
// counter is 9): the rename to the id must find its target free, and the
// archive must not have a saved game replaced.
void skip_taken_ids(MenuProgram& program, IndexNames& index) {
  while (program.saved_game_counter >= 0 && program.saved_game_counter <= common::highest_saved_game_number) {
    const std::string id = common::saved_game_id(program.saved_game_counter);
    if (!index.has_id(id) && !program.fs.exists(program.config.zzt_directory + "\\" + id + ".SAV")) return;
    ++program.saved_game_counter;
  }
}

void show_out_of_numbers(MenuProgram& program, const std::string& file_name) {
  program.show("Saved game " + file_name + " was not indexed: saved-game ids have four digits,");
  program.show("and the counter in lastsg is" + common::number_form(static_cast<double>(program.saved_game_counter)) +
               "(0 to 9999 can be given).");
  program.show("The file stays in the ZZT directory under its own name.");
  program.show("Push a key...");
  program.wait_key();
}

// The files of saved games brought in under a savegame name of their own,
// by that name: the name they were listed under (OLDSAV~1.SAV).
using BroughtIn = std::map<std::string, std::string>;

void index_new_saved_games(MenuProgram& program, const BroughtIn& brought_in) {
  auto& fs = program.fs;
  auto& screen = program.screen();
  const auto& zzt = program.config.zzt_directory;
  platform::TextOutput saves(fs, common::menu_file::saves, platform::TextOutput::Mode::append);
  platform::TextInput temp(fs, common::menu_file::temp);
  do {
    // `temp` holds the index record with the id's four digits alone.
    common::SavesRecord record = common::read_saves_record(temp);
    record.id = "SG" + record.id;
    // Under its own savegame name before its record is written: a run cut
    // off after the record finds the file by that name, as any other.
    if (const auto found = brought_in.find(record.savegame); found != brought_in.end()) {
      fs.rename(zzt + "\\" + found->second, zzt + "\\" + record.savegame + ".SAV");
    }
    common::write_saves_record(saves, record);
    // On disk before the rename: a kill at any instant leaves the file
    // under its own name without a record, or the record with the file
    // under either name, and the next start recognises both.
    saves.sync();
    screen.print_piece("World:" + record.world);
    program.show("  Name:" + record.savegame);
    // Direct rename, no shell: a target that exists already is an error
    // (58), not a silent skip. The record written above stays in the index.
    fs.rename(zzt + "\\" + record.savegame + ".SAV", zzt + "\\" + record.id + ".SAV");
  } while (!temp.at_end());
  saves.close();
  temp.close();
}

// The work files of the new saved games: `savzip` for the archiver and
// `temp` for indexing. Created at the first new saved game only: a run
// without one leaves those of an earlier run as they were.
class NewSavedGameLists {
 public:
  explicit NewSavedGameLists(platform::FileSystem& fs) : fs_(fs) {}
  bool any() const { return savzip_.has_value(); }

  // Numbers the saved game from the counter and lists it.
  void add(MenuProgram& program, const std::string& recorded, const std::string& savegame) {
    if (!any()) {
      savzip_.emplace(fs_, common::menu_file::savzip, platform::TextOutput::Mode::replace);
      temp_.emplace(fs_, common::menu_file::temp, platform::TextOutput::Mode::replace);
    }
    const std::string number = common::saved_game_digits(program.saved_game_counter);
    program.show(number);
    ++program.saved_game_counter;
    savzip_->write_line("sg" + number + ".sav");
    temp_->write_line(recorded);
    temp_->write_line(number);
    temp_->write_line(savegame);
  }

  void close() {
    if (savzip_) savzip_->close();
    if (temp_) temp_->close();
  }

 private:
  platform::FileSystem& fs_;
  std::optional<platform::TextOutput> savzip_;
  std::optional<platform::TextOutput> temp_;
};

// The world an index record takes for a saved game: the world name it
// records, or, when no listed world has that name but the repair log
// `modnames` names it as the header name of exactly one listed world, that
// world. A world copied in while the menu was open and played through the
// game's own world list before its header was repaired leaves such saved
// games (TOUR for TOUR30); filed as recorded, no launch would offer them.
class WorldFiling {
 public:
  explicit WorldFiling(MenuProgram& program) : program_(program) {}

  std::string world_for(const std::string& recorded) {
    load();
    if (listed_.count(platform::to_upper(recorded))) return recorded;
    const auto repaired = renamed_to_.find(recorded);
    if (repaired == renamed_to_.end() || repaired->second.size() != 1) return recorded;
    return *repaired->second.begin();
  }

 private:
  void load() {
    if (loaded_) return;
    loaded_ = true;
    for (const std::string& world : common::read_world_list(program_.fs)) listed_.insert(platform::to_upper(world));
    const std::string log = program_.config.menu_directory_slash + common::menu_file::modnames;
    if (!program_.fs.exists(log)) return;
    // Pairs of lines: the name the header held, as stored, then the name
    // written in its place (the world's list entry).
    platform::TextInput in(program_.fs, log);
    while (!in.at_end()) {
      std::string stored = common::read_line(in);
      if (in.at_end()) break;
      std::string name = common::read_line(in);
      if (listed_.count(platform::to_upper(name))) renamed_to_[std::move(stored)].insert(std::move(name));
    }
    in.close();
  }

  MenuProgram& program_;
  bool loaded_ = false;
  std::set<std::string> listed_;                                 // in capitals
  std::map<std::string, std::set<std::string>> renamed_to_;  // stored name -> listed worlds
};

// What the pass over the listing found.
struct SavedGameFindings {
  bool found = false;                      // new saved games were numbered and listed
  std::vector<std::string> left_unpacked;  // ids indexed at an earlier start
  BroughtIn brought_in;
};

// The world name a listed saved game records, or nothing after a warning
// when the file cannot be read, and nothing without one when the listed
// name is no file (a folder, or gone). A bad saved game ends the program.
std::optional<std::string> listed_world_name(MenuProgram& program, const std::string& file_name) {
  const std::string path = program.config.zzt_directory + "\\" + file_name;
  // The header comes with the check that the file reads whole: one read.
  std::array<char, common::world_header_size> head;
  std::uint64_t size = 0;
  try {
    size = program.fs.check_readable(path, head);
  } catch (const platform::RunTimeError& error) {
    // Looked for only here: whatever reads whole is a file.
    if (!program.is_file_in_zzt_directory(file_name)) return std::nullopt;
    // Left by another user, a link to nothing, a link loop: none of it
    // is a saved game the index can take, and none keeps the others out.
    show_unreadable_saved_game(program, file_name, error);
    return std::nullopt;
  }
  auto recorded = recorded_world_name({head.data(), head.size()}, size);
  if (!recorded) {
    show_bad_saved_game(program, file_name);
    end_program(program, ExitCondition::error);
  }
  return recorded;
}

// The savegame name under which a listed saved game of the world
// `recorded` is new, or nothing when the index holds it already: then it
// is left for the player (a duplicate) or, when an earlier start indexed
// it but did not pack it, its id goes into `left_unpacked`.
std::optional<std::string> savegame_name_if_new(MenuProgram& program, IndexNames& index,
                                                const std::set<std::string>& given,
                                                std::vector<std::string>& left_unpacked,
                                                const std::string& file_name, const std::string& recorded) {
  auto& fs = program.fs;
  const std::string zzt = program.config.zzt_directory + "\\";
  std::string savegame = file_name.substr(0, file_name.size() - 4);
  const IndexMatch match = index_entry(fs, recorded, savegame);
  if (match.entry == IndexEntry::by_name) {
    if (!fs.exists(zzt + match.id + ".SAV") && !saves_archive_holds(program, match.id)) {
      // Indexed at an earlier start that stopped before the rename: the
      // record keeps its savegame name; the rename and the packing are
      // done now.
      fs.rename(zzt + file_name, zzt + match.id + ".SAV");
      left_unpacked.push_back(match.id);
      return std::nullopt;
    }
    if (fs.host_name(zzt + file_name) == file_name) {
      // Named so by the player: which of the two is meant is theirs to say.
      show_duplicate(program, file_name, savegame);
      return std::nullopt;
    }
    // A name DOS made up for a new file: the saved game gets one of its own.
    savegame = free_savegame_name(program, index, savegame, given);
  }
  // Only a saved game the archive lacks is one that an earlier start
  // renamed but did not pack; packed now, it must not replace the
  // archived saved game of that id.
  if (match.entry == IndexEntry::by_id && !saves_archive_holds(program, savegame)) {
    left_unpacked.push_back(savegame);
    return std::nullopt;
  }
  return savegame;
}

// Whether the counter, moved past the ids in use, gives the saved game
// `file_name` an id of four digits.
bool counter_gives_an_id(MenuProgram& program, IndexNames& index, const std::string& file_name) {
  skip_taken_ids(program, index);
  if (program.saved_game_counter >= 0 && program.saved_game_counter <= common::highest_saved_game_number) {
    return true;
  }
  // A fifth digit would make an id that no other step expects; the file
  // is left alone, as an excluded one is.
  show_out_of_numbers(program, file_name);
  return false;
}

// One pass over `zztlist`: each .SAV file of the ZZT directory is checked
// against the exclusions and the index and, when new, numbered. A bad saved
// game ends the program.
SavedGameFindings scan_listing(MenuProgram& program) {
  auto& fs = program.fs;
  SavedGameFindings findings;
  IndexNames index(fs);
  WorldFiling filing(program);
  std::set<std::string> given;  // savegame names of this run's new saved games
  platform::TextInput listing(fs, common::menu_file::zztlist);
  NewSavedGameLists lists(fs);
  do {
    const std::string file_name = platform::to_upper(common::read_line(listing));
    if (!file_name.ends_with(".SAV")) continue;
    const auto recorded = listed_world_name(program, file_name);
    if (!recorded || program.is_excluded(*recorded)) continue;
    const std::string world = filing.world_for(*recorded);
    const auto savegame = savegame_name_if_new(program, index, given, findings.left_unpacked, file_name, world);
    if (!savegame || !counter_gives_an_id(program, index, file_name)) continue;
    if (*savegame + ".SAV" != file_name) findings.brought_in[*savegame] = file_name;
    given.insert(*savegame);
    lists.add(program, world, *savegame);
    if (world != *recorded) {
      program.show("Saved game " + file_name + " is filed under " + world + ":");
      program.show("it records " + *recorded + ", the name " + world + " had before its header was repaired.");
    }
  } while (!listing.at_end());
  listing.close();
  findings.found = lists.any();
  lists.close();
  return findings;
}

// Before the first record and rename: whatever stops the run from here on,
// every id given is below the counter, so none is given twice. Put in place
// only when complete: a failed write leaves the old counter, and nothing is
// indexed.
void write_saved_game_counter(MenuProgram& program) {
  platform::ReplacingTextOutput lastsg(program.fs, common::menu_file::lastsg);
  lastsg.write_line(common::number_form(static_cast<double>(program.saved_game_counter)));
  lastsg.commit();
}

}  // namespace

void detect_new_saved_games(MenuProgram& program) {
  const common::Place place("detect_new_saved_games");
  auto& fs = program.fs;

  program.show("Looking for new save games...");
  const SavedGameFindings findings = scan_listing(program);

  if (!findings.left_unpacked.empty()) {
    platform::TextOutput savzip(fs, common::menu_file::savzip,
                                findings.found ? platform::TextOutput::Mode::append
                                               : platform::TextOutput::Mode::replace);
    for (const auto& id : findings.left_unpacked) savzip.write_line(lower(id) + ".sav");
    savzip.close();
  }
  if (findings.found) {
    program.show("New saved games found!");
    program.show("Push a key...");
    program.wait_key();
    program.show("Indexing new saved games...");
    write_saved_game_counter(program);
    index_new_saved_games(program, findings.brought_in);
  } else {
    program.show("No new saved games were found.");
  }
  if (findings.found || !findings.left_unpacked.empty()) {
    program.show("Compressing save games...");
    run_archiver(program, common::archiver_list_arguments(program.config.menu_directory_slash,
                                                         common::menu_file::saves_archive,
                                                         common::menu_file::savzip, "-m"));
  }
  program.screen().clear_window();
}

}  // namespace menu
