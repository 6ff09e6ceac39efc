#pragma once
// The names of the files of the menu directory, in one place for every
// program of the suite. DOS file names are not case-sensitive; these are the
// names the programs use.
namespace common::menu_file {

// Configuration and the start batch file, written by the setup program.
inline constexpr char karvo_cfg[] = "karvo.cfg";
inline constexpr char karvo_bat[] = "karvo.bat";
// The batch file karvo.bat runs after the menu program (guard, farewell or
// launch form).
inline constexpr char cont_bat[] = "cont.bat";

// Lists.
inline constexpr char exclude[] = "exclude";    // exclusion list
inline constexpr char lastsg[] = "lastsg";      // saved-game counter
inline constexpr char worlds[] = "worlds";      // world list
inline constexpr char desc[] = "desc";          // titles
inline constexpr char saves[] = "saves";        // saves index (not the saves archive)
inline constexpr char modnames[] = "modnames";  // header-name repair log

// Work files.
inline constexpr char zztlist[] = "zztlist";  // bare listing of the ZZT directory
inline constexpr char temp[] = "temp";
inline constexpr char zztzip[] = "zztzip";  // pkzip list of new worlds
inline constexpr char savzip[] = "savzip";  // pkzip list of new saved games
inline constexpr char sorted[] = "sorted";  // the world list on its way through sort

// The launch record.
inline constexpr char cleanup[] = "cleanup";  // launch marker, also a pkzip list
inline constexpr char forext[] = "forext";    // ids of the launched saved games
inline constexpr char realname[] = "realname";  // their savegame names, line for line
// Beside the launch record: the files of the ZZT directory kept out of a
// game's way (pairs of lines: the file's own name, the name it carries
// meanwhile), each written before the file is renamed; and the mark that a
// launch is complete, so that the game may have run and saved since.
inline constexpr char set_aside[] = "setaside";
inline constexpr char played[] = "played";

// The archives, as the archiver is given them (world.zip, saves.zip), and
// the extension they are delivered with before setup renames them.
inline constexpr char world_archive[] = "world";
inline constexpr char saves_archive[] = "saves";
inline constexpr char delivered_archives[] = "*.war";
inline constexpr char archives[] = "*.zip";

}  // namespace common::menu_file

namespace common::zzt_file {

// The game's configuration in the ZZT directory: line 1 names the world to load.
inline constexpr char zzt_cfg[] = "zzt.cfg";

}  // namespace common::zzt_file
