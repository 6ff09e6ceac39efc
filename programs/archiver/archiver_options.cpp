/*
 * Turns the command tails of pkzip and pkunzip into command structs, and the text of a list file
 * into names. Both parsers walk the words once: the first word without a dash is the archive,
 * later ones are files or members. No list file is opened here; an "@" word is only marked as a
 * list, for expand_names to read.
 */
#include "programs/archiver/archiver_options.h"

#include "platform/words.h"
#include "programs/archiver/dos_pattern.h"

namespace archiver {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

FileName file_name_of(const std::string& word) {
  // A lone "@" names no list and stays a plain name; "@LIST" gives {true, "LIST"}.
  if (word.size() > 1 && word[0] == '@') return {true, word.substr(1)};
  return {false, word};
}

}  // namespace

std::string with_zip_extension(std::string_view archive) {
  // Only the last component counts, so a dot in a directory is no extension: "A.B\WORLD" becomes
  // "A.B\WORLD.ZIP".
  if (last_component(archive).find('.') != std::string::npos) return std::string(archive);
  return std::string(archive) + ".ZIP";
}

ZipCommand parse_zip_command(std::string_view tail) {
  ZipCommand command;
  bool have_archive = false;
  for (const auto& word : platform::split_words(tail, platform::WordBreaks::blanks)) {
    if (word[0] != '-') {
      if (!have_archive) {
        command.archive = with_zip_extension(word);
        have_archive = true;
      } else {
        command.files.push_back(file_name_of(word));
      }
      continue;
    }
    std::string option = to_upper(word.substr(1));
    if (option == "M") {
      command.move = true;
    } else if (option == "D") {
      command.delete_members = true;
    } else if (option == "EX") {
      // The level options share one field, so the last one given wins: "-ex -es" leaves 1.
      command.level = 9;
    } else if (option == "EN") {
      command.level = 0;
    } else if (option == "EF") {
      command.level = 3;
    } else if (option == "ES") {
      command.level = 1;
    } else if (option == "E0") {
      command.level = -1;
    } else if (option.size() > 1 && option[0] == 'X') {
      // The pattern keeps the case it was given in; matching ignores case anyway.
      command.exclusions.push_back(file_name_of(word.substr(2)));
    } else {
      // A bare "-" and a "-x" without a pattern end here too.
      throw platform::UsageError("Unknown option: " + word);
    }
  }
  if (!have_archive) throw platform::UsageError("No ZIP file name given. Usage: PKZIP zipfile [-m] [-ex] [-d] [-xPATTERN] [@list] [files...]");
  return command;
}

UnzipCommand parse_unzip_command(std::string_view tail) {
  UnzipCommand command;
  bool have_archive = false;
  for (const auto& word : platform::split_words(tail, platform::WordBreaks::blanks)) {
    if (word[0] != '-') {
      if (!have_archive) {
        command.archive = with_zip_extension(word);
        have_archive = true;
      } else {
        command.members.push_back(file_name_of(word));
      }
      continue;
    }
    if (to_upper(word) == "-O") {
      command.overwrite = true;
    } else {
      throw platform::UsageError("Unknown option: " + word);
    }
  }
  if (!have_archive) throw platform::UsageError("No ZIP file name given. Usage: PKUNZIP zipfile [-o] [@list] [files...]");
  return command;
}

std::vector<std::string> parse_list_file(std::string_view content) {
  std::vector<std::string> names;
  for (std::string_view line : platform::dos_text_lines(content)) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    // Blanks inside a name stay, and a leading "@" is kept as part of it, so lists do not nest.
    if (!line.empty()) names.emplace_back(line);
  }
  return names;
}

}  // namespace archiver
