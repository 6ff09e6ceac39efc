#include "launcher/collection_add.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

#include "common/menu_files.h"
#include "common/readers.h"
#include "common/saves_index.h"
#include "launcher/zip_members.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/host_result.h"
#include "platform/run_time_error.h"
#include "zzt/world_format.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The game's files begin with a header (world_format) whose first word is
// the world type, -1.
using world_format::header_size;
using world_format::name_length_offset;
constexpr std::size_t longest_saved_world_name = 8;  // the menu stops at a saved game naming a longer one
// Far above the largest world the game can hold (101 boards): a bigger
// file is no world, and is not read into memory.
constexpr std::uintmax_t largest_download = 16u << 20;

enum class Kind { world, saved_game };

// One world or saved game to add: where it comes from, as the player
// named it, its own file name and its bytes.
struct Candidate {
  std::string origin;  // "town.zzt", "pack.zip: TOWN.ZZT"
  std::string file_name;
  Kind kind = Kind::world;
  std::string bytes;
};

std::string extension_of(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  return dot == std::string::npos ? std::string() : platform::to_upper(file_name.substr(dot + 1));
}

std::optional<Kind> kind_of(const std::string& file_name) {
  const std::string extension = extension_of(file_name);
  if (extension == "ZZT") return Kind::world;
  if (extension == "SAV") return Kind::saved_game;
  return std::nullopt;
}

// Why the bytes are no world or saved game Karvo can take, or empty.
std::string fault_of(const Candidate& candidate) {
  const std::string& bytes = candidate.bytes;
  const char* what = candidate.kind == Kind::world ? "a ZZT world" : "a ZZT saved game";
  if (bytes.size() < header_size || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFF)
    return candidate.origin + " is not " + what + " (it does not begin with a ZZT header)";
  const std::size_t length = static_cast<unsigned char>(bytes[name_length_offset]);
  if (candidate.kind == Kind::saved_game && length > longest_saved_world_name)
    return candidate.origin + " names a world of " + std::to_string(length) +
           " characters, longer than the menu takes (8); TORMELD can give it a shorter one once it lies in the "
           "ZZT directory";
  return "";
}

// The file's bytes; a Refusal when it cannot be read or is too large.
std::string read_whole_file(const fs::path& file, const std::string& shown) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) throw Refusal(shown + " is a folder, not a file: name the files in it");
  const auto size = fs::file_size(file, ec);
  if (!ec && size > largest_download)
    throw Refusal(shown + " is larger than any ZZT world (" + std::to_string(size) + " bytes)");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Refusal(shown + " cannot be read (" + std::strerror(errno) + ")");
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw Refusal(shown + " cannot be read (" + std::strerror(errno) + ")");
  return bytes;
}

// The worlds and saved games of the ZIP file `argument`.
std::vector<Candidate> packed_candidates(const std::string& argument) {
  std::vector<ZipMember> members;
  try {
    members = read_zip_members(argument, [](const std::string& member) { return kind_of(member).has_value(); },
                               largest_download);
  } catch (const Refusal& why) {
    throw Refusal(argument + ": " + why.what());
  }
  if (members.empty()) throw Refusal(argument + " holds no world (.ZZT) and no saved game (.SAV)");
  std::vector<Candidate> found;
  for (ZipMember& member : members)
    found.push_back({argument + ": " + member.name, platform::cp437_to_utf8(member.file_name),
                     *kind_of(member.file_name), std::move(member.bytes)});
  return found;
}

// The worlds and saved games a file named on the command line brings: the
// file itself, or the members of a ZIP file; a Refusal when any of them
// cannot be taken.
std::vector<Candidate> candidates_of(const std::string& argument) {
  const fs::path file = argument;
  const std::string name = file.filename().string();
  std::vector<Candidate> found;
  if (extension_of(name) == "ZIP") {
    found = packed_candidates(argument);
  } else if (auto kind = kind_of(name)) {
    found.push_back({argument, name, *kind, read_whole_file(file, argument)});
  } else {
    throw Refusal(argument + " is not a world (.ZZT), a saved game (.SAV) or a ZIP file (.ZIP)");
  }
  for (const Candidate& candidate : found) {
    if (std::string fault = fault_of(candidate); !fault.empty()) throw Refusal(fault);
  }
  return found;
}

// The names that are taken: those of the ZZT directory's files, the worlds
// the menu keeps (a world of a name already in the list would be shown as
// a duplicate and never indexed) and the savegame names of the saved games
// it keeps (their names come back beside the new one at a launch).
struct TakenNames {
  std::set<std::string> files;        // DOS names in the ZZT directory, NAME.EXT
  std::set<std::string> worlds;       // world list entries, in capitals
  std::set<std::string> saved_games;  // savegame names, in capitals

  // Why `base` with the kind's extension cannot be used, or empty.
  std::string taken(const std::string& base, Kind kind) const {
    // DOS opens a device under these names, whatever the extension.
    static const std::set<std::string> devices = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",  "COM3",
                                                  "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    if (devices.count(base)) return base + " is the name of a DOS device";
    const std::string file = base + (kind == Kind::world ? ".ZZT" : ".SAV");
    if (files.count(file)) return file + " is in the ZZT directory already";
    if (kind == Kind::world && worlds.count(base)) return "the menu has a world " + base + " already";
    // While a world is out, the other saved games of the directory carry
    // ".HMB" and get ".SAV" back afterwards.
    if (kind == Kind::saved_game && files.count(base + ".HMB")) return base + ".HMB is in the ZZT directory";
    if (kind == Kind::saved_game && saved_games.count(base)) return "Karvo keeps a saved game " + base + " already";
    return "";
  }
};

void read_taken_names(SetUpDrive& drive, TakenNames& names) {
  names.files.clear();
  for (const auto& entry : drive.dos.list_directory(drive.zzt_directory).entries) names.files.insert(entry.name);
  // Lists that are missing or empty hold no names (the menu complains of them itself).
  try {
    platform::TextInput in(drive.dos, common::menu_file::worlds);
    while (!in.at_end()) names.worlds.insert(platform::to_upper(common::read_item(in)));
  } catch (const platform::RunTimeError&) {
  }
  try {
    platform::TextInput in(drive.dos, common::menu_file::saves);
    while (!in.at_end()) names.saved_games.insert(platform::to_upper(common::read_saves_record(in).savegame));
  } catch (const platform::RunTimeError&) {
  }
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

struct Added {
  std::string origin;
  std::string dos_path;  // C:\ZZT\TOWN.ZZT
  fs::path host;
  std::string why_renamed;  // empty: under its own name
};

// A file whose name is no DOS name of its own (`Castle Weavia 2.1.zzt`)
// keeps it in the ZZT directory, as if copied in by hand: DOS sees it under
// a short name, and the menu gives the world its long name as its title.
// Nothing when a file of that name is there already (or it cannot be
// written so): it then comes in under a DOS name.
std::optional<Added> write_under_long_name(SetUpDrive& drive, const Candidate& candidate) {
  if (platform::shows_as_itself(candidate.file_name) || candidate.file_name.empty() ||
      candidate.file_name.front() == '.')
    return std::nullopt;
  const fs::path host = drive.zzt_folder / candidate.file_name;
  if (!platform::create_file(host, candidate.bytes)) return std::nullopt;
  const auto dos_path = drive.dos.to_dos(host);
  return Added{candidate.origin, dos_path ? dos_path->to_string() : candidate.file_name, host, ""};
}

// Writes the candidate under a free name, through a new file that takes
// the name only when whole and only when nothing has it by then. A Refusal
// when it cannot be written.
Added write_candidate(SetUpDrive& drive, const Candidate& candidate, TakenNames& names) {
  if (auto kept = write_under_long_name(drive, candidate)) {
    read_taken_names(drive, names);
    return *kept;
  }
  const std::string base = dos_base_name(candidate.file_name, candidate.kind);
  const char* extension = candidate.kind == Kind::world ? ".ZZT" : ".SAV";
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string why;
    const auto name = free_name(base, candidate.kind, names, why);
    if (!name)
      throw Refusal(candidate.origin + ": no free name like " + base + extension + " is left in the ZZT directory");
    const fs::path host = drive.zzt_folder / (*name + extension);
    const platform::HostResult written = platform::create_file(host, candidate.bytes);
    if (written) {
      names.files.insert(*name + extension);
      return Added{candidate.origin, drive.zzt_directory + (drive.zzt_directory.back() == '\\' ? "" : "\\") + *name +
                                         extension,
                   host, why};
    }
    if (written.error().value() != EEXIST)
      throw Refusal(candidate.origin + " could not be written into " + drive.zzt_directory + " (" +
                    std::strerror(written.error().value()) + ")");
    read_taken_names(drive, names);  // someone else took the name meanwhile
  }
  throw Refusal(candidate.origin + ": the names in " + drive.zzt_directory + " keep changing; try again");
}

// Adds the worlds and saved games that the file named `argument` brings,
// all or none: on a Refusal, what came of it is taken back.
std::vector<Added> add_file(SetUpDrive& drive, const std::string& argument, TakenNames& names) {
  std::vector<Added> added;
  try {
    for (const Candidate& candidate : candidates_of(argument)) added.push_back(write_candidate(drive, candidate, names));
  } catch (const Refusal&) {
    for (const Added& done : added) {
      std::error_code ignored;
      fs::remove(done.host, ignored);
    }
    throw;
  }
  return added;
}

}  // namespace

int add_to_collection(SetUpDrive& drive, const std::vector<std::string>& files, std::ostream& out,
                      std::ostream& errors) {
  TakenNames names;
  try {
    read_taken_names(drive, names);
  } catch (const platform::RunTimeError& error) {
    errors << "karvo: cannot list the ZZT directory " << drive.zzt_directory << ": "
           << platform::error_message(error.code()) << "; nothing was added.\n";
    return 1;
  }
  bool all_added = true, any_added = false;
  for (const std::string& argument : files) {
    std::vector<Added> added;
    try {
      added = add_file(drive, argument, names);
    } catch (const Refusal& refusal) {
      // A ZIP file comes in whole or not at all.
      errors << "karvo: " << refusal.what()
             << (extension_of(fs::path(argument).filename().string()) == "ZIP" ? "; nothing of it was added.\n"
                                                                               : "; not added.\n");
      all_added = false;
      continue;
    }
    for (const Added& done : added) {
      out << "Added " << done.origin << " as " << platform::cp437_to_utf8(done.dos_path);
      if (!done.why_renamed.empty()) out << " (" << done.why_renamed << ")";
      out << ".\n";
    }
    any_added = any_added || !added.empty();
  }
  if (any_added) out << "The next start of karvo indexes them and packs them away.\n";
  out << std::flush;
  return all_added ? 0 : 1;
}

}  // namespace launcher
