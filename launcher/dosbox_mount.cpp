/*
 * Finds the folder that dosbox uses as drive C: by reading its configuration files.
 * find_dosbox_drive tries them from the newest to the oldest and hands each text to
 * mounted_c_folder, which passes the lines of the autoexec section to c_folder_of until one yields
 * a folder. The parsing never looks at the disk; whether the folder exists is checked at the end.
 */
#include "launcher/dosbox_mount.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_system.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// Words split at blanks, a double-quoted part kept whole (quotes dropped).
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  // in_word is kept apart from word so that an empty pair of quotes still makes a word, an empty
  // one.
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // The last word has no blank after it to push it. An unclosed quote runs to the end of the line.
  if (in_word) words.push_back(word);
  return words;
}

// The folder one autoexec line mounts as C:, if it does.
std::optional<fs::path> c_folder_of(std::string_view line, const fs::path& home) {
  std::vector<std::string> words = words_of(line);
  if (words.empty()) return std::nullopt;
  std::string command = platform::to_upper(words[0]);
  if (!command.empty() && command[0] == '@') command.erase(0, 1);
  if (command != "MOUNT") return std::nullopt;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string option = platform::to_upper(words[i]);
    if (option.size() > 1 && option[0] == '-') {
      if (option == "-U") return std::nullopt;  // unmounts
      // The value must be skipped too, or it would count as an operand: "mount -t dir c /dos" has
      // to leave "c" and "/dos".
      if (option == "-T" || option == "-SIZE" || option == "-FREESIZE" || option == "-LABEL" || option == "-USECD")
        ++i;  // the option's value
      continue;
    }
    operands.push_back(words[i]);
  }
  if (operands.size() < 2) return std::nullopt;
  std::string letter = platform::to_upper(operands[0]);
  if (letter != "C" && letter != "C:") return std::nullopt;
  std::string folder = operands[1];
  if (folder == "~") return home;
  if (folder.rfind("~/", 0) == 0) return home / folder.substr(2);
  // Returning nothing here lets the caller go on to later autoexec lines.
  if (!fs::path(folder).is_absolute()) return std::nullopt;
  return fs::path(folder);
}

}  // namespace

std::optional<fs::path> mounted_c_folder(std::string_view conf, const fs::path& home) {
  bool in_autoexec = false;
  while (!conf.empty()) {
    auto end = conf.find('\n');
    std::string_view line = conf.substr(0, end);
    // Without a final newline, end is npos: line took all the rest, and emptying conf ends the
    // loop.
    conf = end == std::string_view::npos ? std::string_view{} : conf.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other section header switches this off again, so mount lines elsewhere are ignored.
      in_autoexec = platform::to_upper(line) == "[AUTOEXEC]";
      continue;
    }
    if (!in_autoexec) continue;
    // Dosbox itself refuses a second mount of C:, so the first one counts.
    if (auto folder = c_folder_of(line, home)) {
      fs::path normal = folder->lexically_normal();
      // A trailing slash leaves an empty filename, so "/home/dos/" becomes "/home/dos". The root
      // also has an empty filename and is kept as it is.
      if (normal.filename().empty() && normal != normal.root_path()) normal = normal.parent_path();  // "dos/"
      return normal;
    }
  }
  return std::nullopt;
}

std::optional<DosboxDrive> find_dosbox_drive(const fs::path& home) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> confs;
  // With the error code given, a missing .dosbox directory yields an empty loop instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(home / ".dosbox", ec)) {
    std::string name = entry.path().filename().string();
    // 12 is the length of "dosbox-" (7) plus ".conf" (5). It is tested before the substr, so that
    // size() - 5 cannot wrap round.
    if (name.rfind("dosbox-", 0) != 0 || name.size() < 12 || name.substr(name.size() - 5) != ".conf") continue;
    std::error_code time_ec;
    auto changed = fs::last_write_time(entry.path(), time_ec);
    if (!time_ec && entry.is_regular_file(time_ec)) confs.emplace_back(changed, entry.path());
  }
  // Newest first, so the first usable folder below comes from the configuration changed last.
  std::sort(confs.begin(), confs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [changed, conf] : confs) {
    std::ifstream in(conf, std::ios::binary);
    // A file that cannot be opened gives an empty text, which mounts nothing.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto folder = mounted_c_folder(text, home);
    std::error_code dir_ec;
    // A configuration whose folder is gone is passed over, and the next older one gets its turn.
    if (folder && fs::is_directory(*folder, dir_ec)) return DosboxDrive{conf, *folder};
  }
  return std::nullopt;
}

}  // namespace launcher
