#include "programs/archiver/zip_archive.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <stdexcept>

#include "platform/files.h"
#include "platform/host_file.h"

namespace archiver {

std::string temporary_name(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  static const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return "." + name + "." + std::to_string(stamp) + "-" + std::to_string(counter++) + ".tmp";
}

std::filesystem::path temporary_beside(const std::filesystem::path& file) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto candidate = file.parent_path() / temporary_name(file.filename().string());
    if (!std::filesystem::exists(candidate)) return candidate;
  }
  throw std::runtime_error("cannot find a free temporary name beside " + file.string());
}

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// ".NAME.EXT.STAMP-N.tmp", as temporary_beside makes them.
bool is_member_temporary(std::string_view name) {
  constexpr std::string_view suffix = ".tmp";
  if (name.size() < 2 + suffix.size() || name[0] != '.' || !name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  const auto dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  const auto numbers = name.substr(dot + 1);
  const auto dash = numbers.find('-');
  return dash != std::string_view::npos && all_digits(numbers.substr(0, dash)) && all_digits(numbers.substr(dash + 1));
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& folder) {
  if (!platform::work_in_folder(folder)) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_member_temporary(name)) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

void write_empty_archive(const std::filesystem::path& file) {
  // End of central directory: signature, disk numbers, entry counts, central
  // directory size and offset, comment length - all zero but the signature.
  static const char record[22] = {'P', 'K', 5, 6};
  platform::HostFileReplacement replacement;
  if (!replacement.begin(file) || !replacement.write(record, sizeof record) || !replacement.commit())
    throw std::runtime_error("cannot replace " + file.string() + ": " +
                             std::system_category().message(replacement.error()));
}

std::time_t modification_time(const std::filesystem::path& file) {
  auto file_time = std::filesystem::last_write_time(file);
  auto system_time = std::chrono::file_clock::to_sys(file_time);
  return std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system_time));
}

void set_modification_time(const std::filesystem::path& file, std::time_t time) {
  auto system_time = std::chrono::system_clock::from_time_t(time);
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(system_time));
}

}  // namespace archiver
