#include "programs/shell/command_text.h"

#include <array>

namespace shell {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_word_end(char c) {
  return is_blank(c) || c == '/' || c == ',' || c == ';' || c == '=' || c == '+';
}

bool is_argument_separator(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

// The 8 + 3 layout of a name or pattern: blanks pad each field, "*" fills
// the rest of its field with "?", characters beyond a field are dropped.
using Layout = std::array<char, 11>;

void lay_out_field(std::string_view text, char* field, std::size_t width) {
  std::size_t i = 0;
  for (char c : text) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) field[i++] = '?';
      break;
    }
    field[i++] = to_upper(c);
  }
  while (i < width) field[i++] = ' ';
}

Layout lay_out(std::string_view name) {
  Layout layout{};
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  lay_out_field(base, layout.data(), 8);
  lay_out_field(ext, layout.data() + 8, 3);
  return layout;
}

// A field's characters without its blanks: a "?" where the source had no
// character gives nothing ("A.TXT" under "X?Z.TXT" is "XZ.TXT").
std::string field_text(const Layout& layout, std::size_t from, std::size_t width) {
  std::string text;
  for (std::size_t i = from; i < from + width; ++i) {
    if (layout[i] != ' ') text += layout[i];
  }
  return text;
}

}  // namespace

RedirectedLine split_redirections(std::string_view line) {
  RedirectedLine result;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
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
  return {std::string(line.substr(start, end - start)), std::string(line.substr(end))};
}

std::vector<std::string> split_arguments(std::string_view tail) {
  std::vector<std::string> arguments;
  std::string current;
  for (char c : tail) {
    if (is_argument_separator(c)) {
      if (!current.empty()) arguments.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) arguments.push_back(std::move(current));
  return arguments;
}

bool has_wildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool matches_pattern(std::string_view name, std::string_view pattern) {
  if (name == "." || name == "..") return false;
  Layout n = lay_out(name);
  Layout p = lay_out(pattern);
  for (std::size_t i = 0; i < n.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

std::string apply_rename_pattern(std::string_view source, std::string_view pattern) {
  Layout s = lay_out(source);
  Layout p = lay_out(pattern);
  Layout r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = p[i] == '?' ? s[i] : p[i];
  std::string name = field_text(r, 0, 8);
  std::string ext = field_text(r, 8, 3);
  if (!ext.empty()) name += "." + ext;
  return name;
}

std::string substitute_parameters(std::string_view line, const std::vector<std::string>& arguments) {
  std::string result;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '%' && i + 1 < line.size()) {
      char next = line[i + 1];
      if (next == '%') {
        result += '%';
        ++i;
        continue;
      }
      if (next >= '0' && next <= '9') {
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

std::string_view file_part(std::string_view dos_path) {
  std::size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
}

std::string_view directory_part(std::string_view dos_path) {
  std::size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string_view{} : dos_path.substr(0, cut + 1);
}

bool is_nul_device(std::string_view dos_path) {
  std::string_view name = file_part(dos_path);
  return equals_ignoring_case(name.substr(0, name.find('.')), "NUL");
}

}  // namespace shell
