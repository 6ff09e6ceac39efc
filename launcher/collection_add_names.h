#pragma once
// The names new files of `karvo add` come in under: the names the ZZT
// directory and the menu's lists take already, and the plan of each file,
// under its own long name or a free DOS name. Internal to the add.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/collection_add_candidates.h"
#include "launcher/set_up_drive.h"

namespace launcher::adding {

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
  std::string taken(const std::string& base, Kind kind) const;

  // A host file name added to the folder (written by this run).
  void add_host_file(const std::string& host_name);
};

// A Refusal when the ZZT directory cannot be listed.
TakenNames read_taken_names(SetUpDrive& drive);

// One file as it is to come in.
struct Planned {
  Candidate candidate;
  std::string host_name;   // its name in the ZZT directory
  std::string dos_name;    // as DOS sees it there, NAME.EXT
  std::string menu_name;   // a world's name in the menu, a saved game's DOS base name
  std::string why_renamed; // empty: under its own name
};

// A file whose name is no DOS name of its own (`Castle Weavia 2.1.zzt`)
// keeps it in the ZZT directory, as if copied in by hand: DOS sees it under
// a short name, and the menu gives the world its long name as its title.
// Nothing when a file of that name is there already, or when the name is
// not one to keep: it then comes in under a DOS name.
std::optional<Planned> plan_under_long_name(const Candidate& candidate, TakenNames& names);

// The world or saved game under a free DOS name. A Refusal when none is left.
Planned plan_under_dos_name(const Candidate& candidate, TakenNames& names);

}  // namespace launcher::adding
