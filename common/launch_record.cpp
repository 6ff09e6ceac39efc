/*
 * Turns the three texts of a launch record into one LaunchRecord, or into nothing at the first
 * mismatch. record_lines splits each text, then whole_launch_record pairs the lines by position,
 * with cleanup one line ahead because its first line is the world's file.
 */
#include "common/launch_record.h"

#include "platform/dos_names.h"

namespace common {

std::optional<std::vector<std::string>> record_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const auto end = bytes.find("\r\n", start);
    // "A\r\nB" fails here for its unended B, and "\r\n" for its empty line. An empty text skips
    // the loop and gives an empty list, not a failure.
    if (end == std::string_view::npos || end == start) return std::nullopt;
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool names_a_file_of(std::string_view name, std::string_view extension) {
  // The size test must precede substr, whose start would wrap round for a shorter name. Being
  // strict, it also refuses a bare ".SAV".
  return platform::is_valid_dos_name(name) && !platform::is_device_name(name) && name.size() > extension.size() &&
         platform::equals_ignoring_case(name.substr(name.size() - extension.size()), extension);
}

std::optional<LaunchRecord> whole_launch_record(std::string_view cleanup_bytes, std::string_view forext_bytes,
                                                std::string_view realname_bytes) {
  const auto cleanup = record_lines(cleanup_bytes);
  const auto forext = record_lines(forext_bytes);
  const auto realname = record_lines(realname_bytes);
  if (!cleanup || !forext || !realname || cleanup->empty()) return std::nullopt;
  // Makes the indexing below safe: two saved games need 3, 2 and 2 lines. A world launched without
  // any has 1, 0 and 0.
  if (cleanup->size() != forext->size() + 1 || realname->size() != forext->size()) return std::nullopt;
  if (!names_a_file_of(cleanup->front(), ".ZZT")) return std::nullopt;
  LaunchRecord record{cleanup->front(), {}};
  for (std::size_t i = 0; i < forext->size(); ++i) {
    const std::string& id_name = (*forext)[i];
    const std::string& savegame_name = (*realname)[i];
    if ((*cleanup)[i + 1] != id_name || !names_a_file_of(id_name, ".SAV") || !names_a_file_of(savegame_name, ".SAV"))
      return std::nullopt;
    record.saved_games.push_back({id_name, savegame_name});
  }
  return record;
}

}  // namespace common
