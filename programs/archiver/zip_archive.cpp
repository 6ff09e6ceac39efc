/*
 * Makes names for temporary files, clears away leftovers that bear such names, and writes a ZIP
 * end record on its own. The maker of the names and the test that recognises them share one
 * pattern, so a change to either needs the same change in the other; otherwise leftovers stay, or
 * other files are deleted.
 */
#include "programs/archiver/zip_archive.h"

#include <atomic>
#include <chrono>

#include "platform/files.h"
#include "platform/host_file.h"

namespace archiver {

std::string temporary_name(const std::string& name) {
  // The stamp is taken once, at the first call, so within a run only the counter tells names
  // apart; being atomic, it gives two threads different numbers.
  static std::atomic<unsigned> counter{0};
  static const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return "." + name + "." + std::to_string(stamp) + "-" + std::to_string(counter++) + ".tmp";
}

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// ".NAME.EXT.STAMP-N.tmp", as temporary_name makes them.
bool is_member_temporary(std::string_view name) {
  constexpr std::string_view suffix = ".tmp";
  if (name.size() < 2 + suffix.size() || name[0] != '.' || !name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  // ".A.TXT.123-0.tmp" is ".A.TXT.123-0" by now, and the last dot, at 6, parts off "123-0". A last
  // dot at 0 means that no member name stands before the numbers.
  const auto dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  const auto numbers = name.substr(dot + 1);
  const auto dash = numbers.find('-');
  return dash != std::string_view::npos && all_digits(numbers.substr(0, dash)) && all_digits(numbers.substr(dash + 1));
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& folder) {
  if (!platform::work_in_folder(folder)) return;
  std::error_code unlisted;  // nothing to remove then
  for (const auto& name : platform::host_folder_names(folder, unlisted)) {
    if (!is_member_temporary(name)) continue;
    const auto file = folder / name;
    if (platform::host_file_status(file).is_file()) platform::remove_host_file(file);
  }
}

std::error_code write_empty_archive(const std::filesystem::path& file) {
  // End of central directory: signature, disk numbers, entry counts, central
  // directory size and offset, comment length - all zero but the signature.
  static const char record[22] = {'P', 'K', 5, 6};
  platform::HostFileReplacement replacement;
  if (replacement.begin(file) && replacement.write(record, sizeof record) && replacement.commit()) return {};
  return {replacement.error(), std::generic_category()};
}

}  // namespace archiver
