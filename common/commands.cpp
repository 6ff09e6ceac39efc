/*
 * Assembles shell command lines from pieces of text. The builders pass names through checked_name
 * or checked_member, glue the pieces with joined and measure the finished line with checked_line,
 * so a refused name or an overlong line throws before the caller has a string to run. Two pieces
 * go in as given and must be sound already: the args of pkzip_pack and the suffix of copy.
 */
#include "common/commands.h"

#include "platform/run_time_error.h"

namespace common {

namespace {

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (auto piece : pieces) line += piece;
  return line;
}

// A member name after the archive name, checked as a name and as one the
// archiver takes literally.
std::string_view checked_member(std::string_view member) {
  // Tested before checked_name, so "-a b" is reported as an option, not as a name with a blank;
  // both are error 64.
  if (!archiver_takes_literally(member)) {
    throw platform::RunTimeError(platform::error_code::bad_file_name,
                                 "member name the archiver would read as a list or an option: " +
                                     std::string(member));
  }
  return checked_name(member);
}

// "saves SG0012.sav": the archive and the member, each a name of its own.
void check_archive_and_member(std::string_view text) {
  // Only the first blank splits the text. In "saves A.SAV B.SAV" the member part is "A.SAV B.SAV",
  // whose own blank makes checked_member refuse it. Text without a blank is checked as one name.
  auto blank = text.find(' ');
  if (blank == std::string_view::npos) {
    checked_name(text);
    return;
  }
  checked_name(text.substr(0, blank));
  checked_member(text.substr(blank + 1));
}

}  // namespace

// Backslash and colon pass, so whole paths can be checked too. The result is a view of the
// caller's text, valid only as long as that text is.
std::string_view checked_name(std::string_view name) {
  // A blank would split the name into two arguments, and < > | would
  // redirect or pipe the command: either lets a name change what runs.
  if (name.find_first_of(" \t<>|") != std::string_view::npos) {
    throw platform::RunTimeError(platform::error_code::bad_file_name,
                                 "name not usable in a command line: " + std::string(name));
  }
  return name;
}

bool archiver_takes_literally(std::string_view name) {
  // The empty test comes first because front() on an empty view is undefined.
  return name.empty() || (name.front() != '@' && name.front() != '-');
}

std::string checked_line(std::string line) {
  // The limit itself is allowed: 124 characters pass, 125 throw.
  if (line.size() > max_command_line) {
    throw platform::RunTimeError(platform::error_code::illegal_function_call,
                                 "command line over 124 characters: " + line);
  }
  return line;
}

std::string pkzip_pack(std::string_view archiver_dir, std::string_view args) {
  return checked_line(joined({checked_name(archiver_dir), "\\pkzip ", args, " -ex"}));
}

// The result holds blanks by design, so it can't go through checked_name again. Its length isn't
// measured here: pkzip_pack measures it together with the archiver's path and " -ex".
std::string archiver_list_arguments(std::string_view menu_dir_slash, std::string_view archive,
                                    std::string_view list_file, std::string_view options) {
  checked_name(menu_dir_slash);
  std::string args = joined({menu_dir_slash, checked_name(archive), " @", menu_dir_slash,
                             checked_name(list_file)});
  if (!options.empty()) args += joined({" ", options});
  return args;
}

std::string pkunzip_list(std::string_view archiver_dir, std::string_view menu_dir_slash,
                         std::string_view archive, std::string_view list_file) {
  // Checked once up front because the directory goes into the line twice.
  checked_name(menu_dir_slash);
  return checked_line(joined({checked_name(archiver_dir), "\\pkunzip ", menu_dir_slash,
                              checked_name(archive), " @", menu_dir_slash,
                              checked_name(list_file)}));
}

std::string pkunzip_member_from(std::string_view archiver_dir, std::string_view menu_dir_slash,
                                std::string_view archive, std::string_view member) {
  checked_name(menu_dir_slash);
  return checked_line(joined({checked_name(archiver_dir), "\\pkunzip ", menu_dir_slash,
                              checked_name(archive), " ", checked_member(member)}));
}

std::string pkunzip_member(std::string_view archiver_dir, std::string_view archive_and_member) {
  check_archive_and_member(archive_and_member);
  return checked_line(joined({checked_name(archiver_dir), "\\pkunzip ", archive_and_member}));
}

std::string pkzip_delete(std::string_view archiver_dir, std::string_view archive_and_member) {
  check_archive_and_member(archive_and_member);
  return checked_line(joined({checked_name(archiver_dir), "\\pkzip ", archive_and_member, " -d"}));
}

std::string ren(std::string_view from, std::string_view to) {
  return checked_line(joined({"ren ", checked_name(from), " ", checked_name(to)}));
}

// The suffix may hold ">" as in ">nul", which checked_name would refuse, so it must never carry a
// name from outside. It still counts towards the 124 characters.
std::string copy(std::string_view from, std::string_view to, std::string_view suffix) {
  return checked_line(joined({"copy ", checked_name(from), " ", checked_name(to), suffix}));
}

std::string dir_listing(std::string_view directory, std::string_view output_file) {
  return checked_line(
      joined({"dir ", checked_name(directory), " /b /-p >", checked_name(output_file)}));
}

std::string sort_file(std::string_view input_file, std::string_view output_file) {
  return checked_line(joined({"sort <", checked_name(input_file), ">", checked_name(output_file)}));
}

}  // namespace common
