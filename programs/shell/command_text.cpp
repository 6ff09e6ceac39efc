#include "programs/shell/command_text.h"

#include "platform/dos_names.h"

namespace shell {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_word_end(char c) {
  return is_blank(c) || c == '/' || c == ',' || c == ';' || c == '=' || c == '+';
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

bool is_nul_device(std::string_view dos_path) {
  const std::string name = platform::last_component(dos_path);
  return equals_ignoring_case(name.substr(0, name.find('.')), "NUL");
}

}  // namespace shell
