/*
 * Cuts command lines and paths into pieces by scanning them from left to right, without looking at
 * a disk. Results are new strings, so they stay valid after the caller's line has gone. Odd input
 * is not an error here: it comes back as an empty word, a flag or a dropped piece, and the caller
 * decides what to say.
 */
#include "programs/shell/command_text.h"

#include "platform/dos_names.h"
#include "platform/run_time_error.h"
#include "platform/words.h"

namespace shell {
namespace {

bool is_word_end(char c) {
  return is_blank(c) || c == '/' || c == ',' || c == ';' || c == '=' || c == '+';
}

}  // namespace

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  // Blank text leaves here, before npos could enter the length sum below. For "  AB " first is 2
  // and last is 3, giving a length of 2.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string opening_failure(const platform::RunTimeError& error, std::string_view missing) {
  const bool is_missing = error.code() == platform::error_code::file_not_found ||
                          error.code() == platform::error_code::path_not_found;
  return is_missing ? std::string(missing) : platform::error_message(error.code());
}

std::string join_path(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  char last = directory.back();
  // No backslash goes after a colon: "C:WORLDS" is relative to the drive's current directory,
  // while "C:\WORLDS" would start at its root.
  if (last == '\\' || last == '/' || last == ':') return std::string(directory) + std::string(name);
  return std::string(directory) + "\\" + std::string(name);
}

std::string listed_directory(std::string_view directory) {
  return directory.empty() ? std::string(".") : std::string(directory);
}

Arguments parse_arguments(std::string_view tail) {
  Arguments result;
  for (const std::string& token : platform::split_words(tail, platform::WordBreaks::dos_arguments)) {
    std::size_t slash = token.find('/');
    // A token starting with a slash has no name part. Without any slash the position is npos and
    // the whole token is taken.
    if (slash != 0) result.positional.push_back(token.substr(0, slash));
    while (slash != std::string::npos) {
      std::size_t next = token.find('/', slash + 1);
      // For "C:\ZZT/b/w" slash is 6 and next is 8, so one character, "b", is cut; the last round
      // runs to the end of the token. Empty pieces, as from "//", are dropped.
      std::string piece = token.substr(slash + 1, next == std::string::npos ? next : next - slash - 1);
      if (!piece.empty()) result.switches.push_back(to_upper(piece));
      slash = next;
    }
  }
  return result;
}

RedirectedLine split_redirections(std::string_view line) {
  RedirectedLine result;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Quotes have no meaning here: a "<" or ">" between them redirects too.
    if (c != '<' && c != '>') {
      result.command += c;
      ++i;
      continue;
    }
    bool append = false;
    ++i;
    if (c == '>' && i < line.size() && line[i] == '>') {
      append = true;
      ++i;
    }
    while (i < line.size() && is_blank(line[i])) ++i;
    std::string target;
    // Another redirection ends the name without a blank, so "DIR>A>B" yields both A and B. A "|"
    // also ends it and stays in the command.
    while (i < line.size() && !is_blank(line[i]) && line[i] != '<' && line[i] != '>' &&
           line[i] != '|') {
      target += line[i++];
    }
    if (target.empty()) {
      result.missing_target = true;
    } else if (c == '<') {
      result.input = target;
    } else {
      result.outputs.push_back({target, append});
    }
  }
  return result;
}

CommandWord split_command(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !is_word_end(line[end])) ++end;
  // "DIR/W" gives "DIR" and "/W". A blank line gives two empty strings, and a line starting with a
  // separator gives an empty word.
  return {std::string(line.substr(start, end - start)), std::string(line.substr(end))};
}

std::string substitute_parameters(std::string_view line, const std::vector<std::string>& arguments) {
  std::string result;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '%' && i + 1 < line.size()) {
      char next = line[i + 1];
      // Both signs are passed over together, so "%%1" becomes "%1" and is not replaced.
      if (next == '%') {
        result += '%';
        ++i;
        continue;
      }
      if (next >= '0' && next <= '9') {
        // Only one digit counts: "%12" is argument 1 followed by "2". Inserted text is not scanned
        // again, so a "%" inside an argument stays.
        std::size_t index = static_cast<std::size_t>(next - '0');
        if (index < arguments.size()) result += arguments[index];
        ++i;
        continue;
      }
    }
    result += c;
  }
  return result;
}

bool is_nul_device(std::string_view dos_path) {
  const std::string name = platform::last_component(dos_path);
  // Only the part before the first dot is compared, and the directory does not matter:
  // "C:\SUB\nul.txt" is the device as well.
  return equals_ignoring_case(name.substr(0, name.find('.')), "NUL");
}

}  // namespace shell
