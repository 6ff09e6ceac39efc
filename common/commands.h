#pragma once
// Builders of the command lines the suite hands to the command shell. Every
// name that goes into a line is checked, so that no name can change what the
// command does: a name holding a blank or one of < > | (redirection, pipe,
// separator) is refused with run-time error 64 before anything runs, and a
// line over 124 characters is run-time error 5.
#include <string>
#include <string_view>

namespace common {

inline constexpr std::size_t max_command_line = 124;

// Checks one name (a directory, a file or member name, a pattern); returns
// it unchanged or throws RunTimeError(64).
std::string_view checked_name(std::string_view name);

// Whether the archiver takes a file or member name given after the archive
// name as that name: one that begins with "@" it reads as a list file, one
// that begins with "-" as an option. The builders of member commands refuse
// any other name with run-time error 64, and detection leaves such a world
// unindexed, so that no world is kept that could never be launched.
bool archiver_takes_literally(std::string_view name);

// Throws RunTimeError(5) for a line over 124 characters; returns it.
std::string checked_line(std::string line);

// X\pkzip ARGS -ex : the packing of run_archiver (args are the caller's,
// built from checked names with the functions below).
std::string pkzip_pack(std::string_view archiver_dir, std::string_view args);
// Argument text of run_archiver: MENU\ + archive + " @" + MENU\ + list +
// (options.empty() ? "" : " " + options), e.g. "C:\KARVO\world @C:\KARVO\zztzip -m".
std::string archiver_list_arguments(std::string_view menu_dir_slash, std::string_view archive,
                                    std::string_view list_file, std::string_view options);
// X\pkunzip MENU\saves @MENU\forext
std::string pkunzip_list(std::string_view archiver_dir, std::string_view menu_dir_slash,
                         std::string_view archive, std::string_view list_file);
// X\pkunzip MENU\world NAME.ZZT (member already with its extension)
std::string pkunzip_member_from(std::string_view archiver_dir, std::string_view menu_dir_slash,
                                std::string_view archive, std::string_view member);
// X\pkunzip ARCHIVE MEMBER  and  X\pkzip ARCHIVE MEMBER -d  (archive and
// member as "saves SG0012.sav", the removal utilities' text T).
std::string pkunzip_member(std::string_view archiver_dir, std::string_view archive_and_member);
std::string pkzip_delete(std::string_view archiver_dir, std::string_view archive_and_member);
// ren OLD NEW
std::string ren(std::string_view from, std::string_view to);
// copy A B  with an optional suffix that is part of the fixed text of the
// command (" /y", ">nul", " /y>nul").
std::string copy(std::string_view from, std::string_view to, std::string_view suffix = {});
// dir ZZT /b /-p >MENU\zztlist
std::string dir_listing(std::string_view directory, std::string_view output_file);
// sort <MENU\worlds>MENU\sorted
std::string sort_file(std::string_view input_file, std::string_view output_file);

}  // namespace common
