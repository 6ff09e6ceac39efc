#include "launcher/collection_add_names.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/menu_files.h"
#include "common/readers.h"
#include "common/saves_index.h"
#include "launcher/refusal.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "platform/shown_name.h"

namespace launcher::adding {

namespace fs = std::filesystem;

std::string TakenNames::taken(const std::string& base, Kind kind) const {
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

void TakenNames::add_host_file(const std::string& host_name) {
  host_files.push_back(host_name);
  host_by_dos = platform::dos_names_of(host_files).host_by_dos;
}

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace launcher::adding
