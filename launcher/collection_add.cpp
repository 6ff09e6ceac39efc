#include "launcher/collection_add.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "common/menu_files.h"
#include "common/readers.h"
#include "common/saves_index.h"
#include "common/zip_members.h"
#include "launcher/collection_add_commit.h"
#include "launcher/world_bytes.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/plain_file.h"
#include "platform/run_time_error.h"
#include "platform/shown_name.h"
#include "platform/zip_reader.h"
#include "zzt/world_format.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

using world_format::name_length_offset;
constexpr std::size_t longest_saved_world_name = 8;  // the menu stops at a saved game naming a longer one
// A saved game is a world with the saved-game byte set: neither can be
// larger than the largest world the game can hold.
constexpr std::uint64_t largest_world = world_format::max_world_size;
// A high-score file holds a few dozen names and scores.
constexpr std::uint64_t largest_high_scores = 64 * 1024;
// A ZIP file of worlds is read whole into memory: a larger one is no
// download of a few worlds, and is unpacked by the player first.
constexpr std::uint64_t largest_zip = std::uint64_t{256} << 20;

enum class Kind { world, saved_game, high_scores };

// One file to add: where it comes from, as the player named it, its own
// file name and its bytes.
struct Candidate {
  std::string origin;     // "town.zzt", "pack.zip: TOWN.ZZT", for the player (escaped)
  std::string file_name;  // its host file name (UTF-8)
  Kind kind = Kind::world;
  std::string bytes;
};

std::string extension_of(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  return dot == std::string::npos ? std::string() : platform::to_upper(file_name.substr(dot + 1));
}

std::string stem_of(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  return platform::to_upper(dot == std::string::npos ? file_name : file_name.substr(0, dot));
}

std::optional<Kind> kind_of(const std::string& file_name) {
  const std::string extension = extension_of(file_name);
  if (extension == "ZZT") return Kind::world;
  if (extension == "SAV") return Kind::saved_game;
  return std::nullopt;
}

const char* extension_for(Kind kind) {
  switch (kind) {
    case Kind::world: return ".ZZT";
    case Kind::saved_game: return ".SAV";
    case Kind::high_scores: return ".HI";
  }
  return "";
}

// The header name of a world or saved game (checked by fault_of).
std::string header_name(const std::string& bytes) {
  const std::size_t length = static_cast<unsigned char>(bytes[name_length_offset]);
  return bytes.substr(name_length_offset + 1, std::min(length, world_format::name_field_size));
}

// Why the bytes are no world or saved game Karvo can take, or empty: they
// are read as `karvo show` reads them, whole.
std::string fault_of(const Candidate& candidate) {
  const std::string& bytes = candidate.bytes;
  const char* what = candidate.kind == Kind::world ? "a ZZT world" : "a ZZT saved game";
  try {
    world_format::read_world(bytes);
  } catch (const world_format::FormatError& error) {
    if (!error.is_damaged_world())
      return candidate.origin + " is not " + what + " (it does not begin with a ZZT header)";
    return candidate.origin + " is " + (candidate.kind == Kind::world ? "a damaged ZZT world" : "a damaged ZZT saved game") +
           " (" + error.damage() + ")";
  }
  const std::size_t length = static_cast<unsigned char>(bytes[name_length_offset]);
  if (candidate.kind == Kind::saved_game && length > longest_saved_world_name)
    return candidate.origin + " names a world of " + std::to_string(length) +
           " characters, longer than the menu takes (8); TORMELD can give it a shorter one once it lies in the "
           "ZZT directory";
  return "";
}

// What a file named on the command line brings.
struct Brought {
  std::vector<Candidate> files;
  std::vector<std::string> left_out;  // the names of a ZIP file's other files
};

bool is_high_scores(const std::string& file_name) { return extension_of(file_name) == "HI"; }

// The worlds and saved games of the ZIP file `argument`, and the high
// scores of its worlds: a .HI file named after a world's header name (as
// the game names it) or after the world's file.
Brought packed_files(const std::string& argument, const std::string& shown) {
  std::string bytes = read_named_file(argument, shown, largest_zip, "Karvo takes in one ZIP file");
  common::ZipMembers members;
  try {
    members = common::read_zip_members(
        std::move(bytes), [](const std::string& member) { return kind_of(member).has_value() || is_high_scores(member); },
        largest_world);
  } catch (const common::ZipMemberError& why) {
    throw Refusal(shown + ": " + why.what());
  }
  Brought brought;
  brought.left_out = std::move(members.left_out);
  std::vector<common::ZipMember> high_scores;
  for (common::ZipMember& member : members.taken) {
    if (is_high_scores(member.file_name)) {
      high_scores.push_back(std::move(member));
      continue;
    }
    brought.files.push_back({shown + ": " + member.name, platform::cp437_to_utf8(member.file_name),
                             *kind_of(member.file_name), std::move(member.bytes)});
  }
  if (brought.files.empty()) throw Refusal(shown + " holds no world (.ZZT) and no saved game (.SAV)");
  for (common::ZipMember& member : high_scores) {
    if (member.bytes.size() > largest_high_scores) {
      brought.left_out.push_back(member.name);
      continue;
    }
    brought.files.push_back(
        {shown + ": " + member.name, platform::cp437_to_utf8(member.file_name), Kind::high_scores, std::move(member.bytes)});
  }
  return brought;
}

// The files that a file named on the command line brings: the file itself,
// or the members of a ZIP file; a Refusal when any of them cannot be taken.
Brought brought_by(const std::string& argument) {
  const fs::path file = argument;
  const std::string name = file.filename().string();
  const std::string shown = platform::shown_host_name(argument);
  Brought brought;
  if (extension_of(name) == "ZIP") {
    brought = packed_files(argument, shown);
  } else if (auto kind = kind_of(name)) {
    brought.files.push_back({shown, name, *kind, read_named_file(file, shown, largest_world, "any ZZT world")});
  } else {
    throw Refusal(shown + " is not a world (.ZZT), a saved game (.SAV) or a ZIP file (.ZIP)");
  }
  for (const Candidate& candidate : brought.files) {
    if (candidate.kind == Kind::high_scores) continue;
    if (std::string fault = fault_of(candidate); !fault.empty()) throw Refusal(fault);
  }
  return brought;
}

// The names that are taken: those of the ZZT directory's files, the worlds
// the menu keeps (a world of a name already in the list would be shown as
// a duplicate and never indexed) and the names it passes over, and the
// savegame names of the saved games it keeps (their names come back beside
// the new one at a launch).
struct TakenNames {
  std::vector<std::string> host_files;                  // the ZZT directory's host names
  std::map<std::string, std::string> host_by_dos;       // its DOS names (NAME.EXT) and their host names
  std::set<std::string> worlds;                         // world list entries and names given, in capitals
  std::set<std::string> excluded;                       // exclusion list entries, in capitals
  std::set<std::string> saved_games;                    // savegame names, in capitals

  bool has_file(const std::string& dos_name) const { return host_by_dos.count(dos_name) > 0; }

  // Why `base` with the kind's extension cannot be used, or empty.
  std::string taken(const std::string& base, Kind kind) const {
    // DOS opens a device under these names, whatever the extension.
    static const std::set<std::string> devices = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",  "COM3",
                                                  "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    if (devices.count(base)) return base + " is the name of a DOS device";
    const std::string file = base + extension_for(kind);
    if (has_file(file)) return file + " is in the ZZT directory already";
    if (kind == Kind::world && worlds.count(base)) return "the menu has a world " + base + " already";
    if (kind == Kind::world && excluded.count(base)) return "the menu passes over a world named " + base;
    // While a world is out, the other saved games of the directory carry
    // ".HMB" and get ".SAV" back afterwards.
    if (kind == Kind::saved_game && has_file(base + ".HMB")) return base + ".HMB is in the ZZT directory";
    if (kind == Kind::saved_game && saved_games.count(base)) return "Karvo keeps a saved game " + base + " already";
    return "";
  }

  // A host file name added to the folder (written by this run).
  void add_host_file(const std::string& host_name) {
    host_files.push_back(host_name);
    host_by_dos = platform::dos_names_of(host_files).host_by_dos;
  }
};

std::set<std::string> items_in_capitals(SetUpDrive& drive, const char* list) {
  std::set<std::string> items;
  // Lists that are missing or empty hold no names (the menu complains of them itself).
  try {
    platform::TextInput in(drive.dos, list);
    while (!in.at_end()) items.insert(platform::to_upper(common::read_item(in)));
  } catch (const platform::RunTimeError&) {
  }
  return items;
}

// A Refusal when the ZZT directory cannot be listed.
TakenNames read_taken_names(SetUpDrive& drive) {
  TakenNames names;
  std::error_code error;
  names.host_files = platform::host_folder_names(drive.zzt_folder, error);
  if (error) throw Refusal("cannot list the ZZT directory " + drive.zzt_directory + ": " + error.message());
  names.host_by_dos = platform::dos_names_of(names.host_files).host_by_dos;
  names.worlds = items_in_capitals(drive, common::menu_file::worlds);
  names.excluded = items_in_capitals(drive, common::menu_file::exclude);
  try {
    platform::TextInput in(drive.dos, common::menu_file::saves);
    while (!in.at_end()) names.saved_games.insert(platform::to_upper(common::read_saves_record(in).savegame));
  } catch (const platform::RunTimeError&) {
  }
  return names;
}

// A DOS base name from a file's name (UTF-8): in capitals, blanks
// dropped, what DOS does not allow in a name, and every character outside
// ASCII, made "_", at most eight characters.
std::string dos_base_name(const std::string& file_name, Kind kind) {
  std::string stem = fs::path(file_name).stem().string();
  std::string base;
  for (char c : platform::to_upper(stem)) {
    if (base.size() == 8) break;
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || (byte >= 0x80 && byte < 0xC0)) continue;  // a blank, the rest of a UTF-8 character
    const bool allowed = byte > 32 && byte < 127 && std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
    base += allowed ? c : '_';
  }
  if (base.empty()) base = kind == Kind::world ? "WORLD" : "SAVED";
  return base;
}

// `base` when it is free, else the first free of BASE2, BASE3, ... (cut to
// leave room for the number within eight characters); `why` says why
// `base` was not free.
std::optional<std::string> free_name(const std::string& base, Kind kind, const TakenNames& names, std::string& why) {
  why = names.taken(base, kind);
  if (why.empty()) return base;
  for (int n = 2; n < 10000; ++n) {
    const std::string number = std::to_string(n);
    std::string name = base.substr(0, 8 - number.size()) + number;
    if (names.taken(name, kind).empty()) return name;
  }
  return std::nullopt;
}

// One file as it is to come in.
struct Planned {
  Candidate candidate;
  std::string host_name;   // its name in the ZZT directory
  std::string dos_name;    // as DOS sees it there, NAME.EXT
  std::string menu_name;   // a world's name in the menu, a saved game's DOS base name
  std::string why_renamed; // empty: under its own name
};

std::string dos_path(const SetUpDrive& drive, const std::string& dos_name) {
  return drive.zzt_directory + (drive.zzt_directory.back() == '\\' ? "" : "\\") + dos_name;
}

// The name the menu lists a world under that is found under the short
// name `base` DOS gives a long host name: that name, or, when a world of
// the list has it, the next free one of its form, as the menu's indexing
// gives it.
std::string menu_name_of_short_name(const std::string& base, const TakenNames& names, std::string& why) {
  if (!names.worlds.count(base)) return base;
  why = "the menu has a world " + base + " already";
  for (int n = 1;; ++n) {
    const std::string name = platform::numbered_base_name(base, n);
    if (!names.worlds.count(name) && !names.excluded.count(name) && !names.has_file(name + ".ZZT")) return name;
  }
}

// A file whose name is no DOS name of its own (`Castle Weavia 2.1.zzt`)
// keeps it in the ZZT directory, as if copied in by hand: DOS sees it under
// a short name, and the menu gives the world its long name as its title.
// Nothing when a file of that name is there already, or when the name is
// not one to keep: it then comes in under a DOS name.
std::optional<Planned> plan_under_long_name(const Candidate& candidate, TakenNames& names) {
  const std::string& name = candidate.file_name;
  if (candidate.kind == Kind::high_scores || platform::shows_as_itself(name) || name.empty() || name.front() == '.' ||
      platform::shown_host_name(name) != name)
    return std::nullopt;
  for (const std::string& host : names.host_files) {
    if (host == name) return std::nullopt;
  }
  names.add_host_file(name);
  Planned planned{candidate, name, "", "", ""};
  for (const auto& [dos, host] : names.host_by_dos) {
    if (host == name) planned.dos_name = dos;
  }
  if (candidate.kind == Kind::world) {
    planned.menu_name = menu_name_of_short_name(stem_of(planned.dos_name), names, planned.why_renamed);
    names.worlds.insert(planned.menu_name);
  } else {
    planned.menu_name = stem_of(planned.dos_name);
  }
  return planned;
}

// The world or saved game under a free DOS name. A Refusal when none is left.
Planned plan_under_dos_name(const Candidate& candidate, TakenNames& names) {
  const std::string base = dos_base_name(candidate.file_name, candidate.kind);
  std::string why;
  const auto name = free_name(base, candidate.kind, names, why);
  if (!name)
    throw Refusal(candidate.origin + ": no free name like " + base + extension_for(candidate.kind) +
                  " is left in the ZZT directory");
  const std::string file = *name + extension_for(candidate.kind);
  names.add_host_file(file);
  if (candidate.kind == Kind::world) names.worlds.insert(*name);
  if (candidate.kind == Kind::saved_game) names.saved_games.insert(*name);
  return Planned{candidate, file, file, *name, why};
}

// Whether two worlds or saved games have the same bytes outside the header
// name.
bool same_apart_from_name(std::string_view a, std::string_view b) {
  constexpr std::size_t name_end = name_length_offset + 1 + world_format::name_field_size;
  if (a.size() != b.size() || a.size() < name_end) return false;
  return a.substr(0, name_length_offset) == b.substr(0, name_length_offset) && a.substr(name_end) == b.substr(name_end);
}

// The header names the menu's indexing repaired, by the name each world
// got (the repair log modnames: pairs of lines, the stored name and the
// new one), in capitals.
std::map<std::string, std::set<std::string>> repaired_names(SetUpDrive& drive) {
  std::map<std::string, std::set<std::string>> repaired;
  try {
    if (!drive.dos.exists(drive.config.menu_directory_slash + common::menu_file::modnames)) return repaired;
    platform::TextInput in(drive.dos, drive.config.menu_directory_slash + common::menu_file::modnames);
    while (!in.at_end()) {
      const std::string stored = common::read_line(in);
      if (in.at_end()) break;
      repaired[platform::to_upper(common::read_line(in))].insert(platform::to_upper(stored));
    }
  } catch (const platform::RunTimeError&) {
  }
  return repaired;
}

// Where bytes already are in the collection: the worlds of world.zip, the
// saved games of saves.zip and the worlds and saved games of the ZZT
// directory, by their size, each with the name the player knows it by.
// Bytes of the same size are compared whole, only when a file of that
// size comes. A world the menu has indexed may carry another header name
// than the file it came from (the repair gives it its menu name): it
// holds the file's bytes too when the rest is the same and the repair log
// names the file's header name as the one it had.
class CollectionBytes {
 public:
  explicit CollectionBytes(SetUpDrive& drive) : repaired_(repaired_names(drive)) {
    add_archive(drive, common::menu_file::world_archive, [](const std::string& stem) { return stem; });
    for (auto& [size, entry] : entries_) {
      const auto found = repaired_.find(entry.name);
      if (found != repaired_.end()) entry.old_names = found->second;
    }
    std::map<std::string, std::string> savegame_of;  // id -> savegame name
    try {
      platform::TextInput in(drive.dos, common::menu_file::saves);
      while (!in.at_end()) {
        const common::SavesRecord record = common::read_saves_record(in);
        savegame_of[platform::to_upper(record.id)] = platform::to_upper(record.savegame);
      }
    } catch (const platform::RunTimeError&) {
    }
    add_archive(drive, common::menu_file::saves_archive, [savegame_of](const std::string& id) {
      const auto found = savegame_of.find(id);
      return found == savegame_of.end() ? id : found->second + " (" + id + ")";
    });
  }

  void add_folder(const fs::path& folder, const TakenNames& names) {
    for (const auto& [dos, host] : names.host_by_dos) {
      if (!kind_of(dos)) continue;
      const platform::HostFileStatus status = platform::host_file_status(folder / host);
      if (status.is_file()) entries_.emplace(status.size, Entry{stem_of(dos), folder / host, nullptr, {}, {}, {}});
    }
  }

  void add_bytes(const std::string& bytes, const std::string& name) {
    entries_.emplace(bytes.size(), Entry{name, {}, nullptr, {}, bytes, {}});
  }

  // The name of what holds `bytes` already, or nothing.
  std::optional<std::string> holder_of(const std::string& bytes) const {
    const auto [from, to] = entries_.equal_range(bytes.size());
    for (auto it = from; it != to; ++it) {
      if (it->second.holds(bytes)) return it->second.name;
    }
    return std::nullopt;
  }

 private:
  struct Entry {
    std::string name;
    fs::path file;                                    // a file of the ZZT directory, or
    std::shared_ptr<platform::ZipReader> archive;     // an archive's member, or
    platform::ZipMember member;
    std::string bytes;                                // bytes of this run
    std::set<std::string> old_names;                  // the header names the repair gave it its name for

    bool holds(const std::string& wanted) const {
      try {
        if (archive) {
          const std::string packed = archive->read(member, largest_world);
          return packed == wanted || (same_apart_from_name(packed, wanted) &&
                                      old_names.count(platform::to_upper(header_name(wanted))));
        }
        if (!file.empty()) {
          const platform::PlainFileRead read = platform::read_plain_file(file, largest_world);
          return read && read.bytes == wanted;
        }
      } catch (const platform::ZipError&) {
        return false;  // a damaged member holds nothing that can be compared
      }
      return bytes == wanted;
    }
  };

  template <typename NameOf>
  void add_archive(SetUpDrive& drive, const char* archive_name, NameOf name_of) {
    const std::string dos_path = drive.config.menu_directory_slash + archive_name + ".zip";
    try {
      if (!drive.dos.exists(dos_path)) return;
      const fs::path host = drive.dos.resolve_existing(dos_path);
      if (!platform::host_file_status(host).is_file()) return;
      auto archive = std::make_shared<platform::ZipReader>(platform::ZipReader::open(host));
      for (const platform::ZipMember& member : archive->members()) {
        if (member.is_directory || member.is_link) continue;
        const std::string stored = platform::to_upper(member.name);
        entries_.emplace(member.size, Entry{name_of(stem_of(stored)), {}, archive, member, {}, {}});
      }
    } catch (const platform::RunTimeError&) {
    } catch (const platform::ZipError&) {
      // An archive that cannot be read is the menu's to report; nothing in it is compared.
    }
  }

  std::map<std::string, std::set<std::string>> repaired_;
  std::multimap<std::uint64_t, Entry> entries_;
};

// A world of a ZIP file and the name it has in the collection: the name it
// comes in under, or the name of the world that holds its bytes already.
struct NamedWorld {
  const Candidate* world;
  std::string name;
};

// The name of the world whose high scores `high_scores` holds: the world
// whose header name (as the game names the file) or file name it is named
// after. Nothing when no world of the ZIP file is.
std::optional<std::string> world_of_high_scores(const Candidate& high_scores, const std::vector<NamedWorld>& worlds) {
  const std::string stem = stem_of(high_scores.file_name);
  for (const NamedWorld& named : worlds) {
    if (platform::to_upper(header_name(named.world->bytes)) == stem || stem_of(named.world->file_name) == stem)
      return named.name;
  }
  return std::nullopt;
}

struct Outcome {
  std::vector<Planned> added;
  std::vector<std::string> already;  // lines: what is in the collection already
  std::vector<std::string> not_copied;
};

// Adds the files that the file named `argument` brings, all or none.
Outcome add_file(SetUpDrive& drive, const std::string& argument, TakenNames& names, CollectionBytes& collection,
                 std::vector<std::string>& left_out) {
  Brought brought = brought_by(argument);
  Outcome outcome;
  std::vector<Planned> planned;
  TakenNames planning = names;  // taken over only when the files are in
  std::vector<Candidate> high_scores;
  std::vector<std::pair<std::size_t, std::string>> already_held;  // file, the name of what holds it
  for (std::size_t i = 0; i < brought.files.size(); ++i) {
    Candidate& candidate = brought.files[i];
    if (candidate.kind == Kind::high_scores) {
      high_scores.push_back(std::move(candidate));
      continue;
    }
    if (const auto holder = collection.holder_of(candidate.bytes)) {
      outcome.already.push_back(candidate.origin + " is already in your collection as " + *holder + ".");
      if (candidate.kind == Kind::world) already_held.emplace_back(i, *holder);
      continue;
    }
    auto plan = plan_under_long_name(candidate, planning);
    planned.push_back(plan ? std::move(*plan) : plan_under_dos_name(candidate, planning));
  }
  // The worlds by their final names, for their high scores.
  std::vector<NamedWorld> worlds;
  for (const Planned& world : planned) {
    if (world.candidate.kind == Kind::world) worlds.push_back({&world.candidate, world.menu_name});
  }
  for (const auto& [i, holder] : already_held) worlds.push_back({&brought.files[i], holder});
  std::vector<Planned> scores;
  for (Candidate& candidate : high_scores) {
    const auto world = world_of_high_scores(candidate, worlds);
    if (!world) {
      left_out.push_back(candidate.origin.substr(candidate.origin.find(": ") + 2));
      continue;
    }
    const std::string file = *world + ".HI";
    if (planning.has_file(file)) {
      outcome.not_copied.push_back(candidate.origin + " was not copied: " + file +
                                   " is in the ZZT directory already, and it is kept");
      continue;
    }
    planning.add_host_file(file);
    scores.push_back(Planned{std::move(candidate), file, file, *world, ""});
  }
  for (Planned& file : scores) planned.push_back(std::move(file));
  for (const std::string& name : brought.left_out) left_out.push_back(name);
  if (planned.empty()) return outcome;

  std::vector<FileToCommit> files;
  for (const Planned& file : planned) files.push_back({file.host_name, file.candidate.bytes});
  try {
    commit_files(drive.zzt_folder, files);
  } catch (const Refusal& why) {
    throw Refusal(brought.files.size() == 1 && planned.size() == 1 ? planned.front().candidate.origin + ": " + why.what()
                                                                   : platform::shown_host_name(argument) + ": " + why.what());
  }
  names = std::move(planning);
  for (const Planned& file : planned) {
    if (file.candidate.kind != Kind::high_scores) collection.add_bytes(file.candidate.bytes, file.menu_name);
  }
  outcome.added = std::move(planned);
  return outcome;
}

bool is_zip(const std::string& argument) { return extension_of(fs::path(argument).filename().string()) == "ZIP"; }

void say_added(const SetUpDrive& drive, const Planned& done, std::ostream& out) {
  if (done.candidate.kind == Kind::high_scores) {
    out << "Copied " << done.candidate.origin << " as " << platform::cp437_to_utf8(dos_path(drive, done.dos_name))
        << ", the high scores of " << done.menu_name << ".\n";
    return;
  }
  out << "Added " << done.candidate.origin << " as " << platform::cp437_to_utf8(dos_path(drive, done.dos_name));
  if (done.candidate.kind == Kind::world && done.menu_name != stem_of(done.dos_name)) {
    out << "; the menu lists it as " << done.menu_name << " (" << done.why_renamed << ").\n";
    return;
  }
  if (!done.why_renamed.empty()) out << " (" << done.why_renamed << ")";
  out << ".\n";
}

}  // namespace

void finish_cut_short_add(const fs::path& drive_root, std::ostream& out) {
  try {
    const SetUpDrive drive = open_set_up_drive(drive_root);
    finish_cut_short_commits(drive.zzt_folder, out);
  } catch (const Refusal&) {
    // A drive not set up has no add to finish.
  }
}

int add_to_collection(SetUpDrive& drive, const std::vector<std::string>& files, std::ostream& out,
                      std::ostream& errors) {
  finish_cut_short_commits(drive.zzt_folder, out);
  TakenNames names;
  try {
    names = read_taken_names(drive);
  } catch (const Refusal& refusal) {
    report(errors, refusal.what() + std::string("; nothing was added."));
    return 1;
  }
  CollectionBytes collection(drive);
  collection.add_folder(drive.zzt_folder, names);
  bool all_added = true, any_added = false;
  for (const std::string& argument : files) {
    Outcome outcome;
    std::vector<std::string> left_out;
    try {
      outcome = add_file(drive, argument, names, collection, left_out);
    } catch (const Refusal& refusal) {
      // A ZIP file comes in whole or not at all.
      report(errors, refusal.what() + std::string(is_zip(argument) ? "; nothing of it was added." : "; not added."));
      all_added = false;
      continue;
    }
    for (const Planned& done : outcome.added) say_added(drive, done, out);
    for (const std::string& line : outcome.not_copied) out << line << ".\n";
    if (!left_out.empty()) {
      out << "Left out of " << platform::shown_host_name(argument) << " (no worlds, saved games or their high scores): ";
      for (std::size_t i = 0; i < left_out.size(); ++i) out << (i ? ", " : "") << left_out[i];
      out << ".\n";
    }
    if (outcome.added.empty()) {
      // Nothing of it came in: each of its files is in the collection already.
      for (const std::string& line : outcome.already) report(errors, line);
      all_added = false;
    } else {
      for (const std::string& line : outcome.already) out << line << "\n";
      for (const Planned& done : outcome.added) any_added = any_added || done.candidate.kind != Kind::high_scores;
    }
  }
  if (any_added) out << "The next start of karvo indexes them and packs them away.\n";
  out << std::flush;
  return all_added ? 0 : 1;
}

}  // namespace launcher
