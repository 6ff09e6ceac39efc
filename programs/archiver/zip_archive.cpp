#include "programs/archiver/zip_archive.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/files.h"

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

// ARCHIVE.ZIP.XXXXXX: the archive's name, a dot and six letters or digits,
// as platform::HostFileReplacement names the new archive (mkostemp).
bool is_archive_temporary(std::string_view name, std::string_view archive_name) {
  if (archive_name.empty() || name.size() != archive_name.size() + 7 || !name.starts_with(archive_name) ||
      name[archive_name.size()] != '.')
    return false;
  for (char c : name.substr(archive_name.size() + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& folder, const std::string& archive_name) {
  if (!platform::work_in_folder(folder)) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_member_temporary(name) && !is_archive_temporary(name, archive_name)) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

void write_empty_archive(const std::filesystem::path& file) {
  // End of central directory: signature, disk numbers, entry counts, central
  // directory size and offset, comment length - all zero but the signature.
  static const char record[22] = {'P', 'K', 5, 6};
  auto temp = temporary_beside(file);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(record, sizeof record);
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw std::runtime_error("cannot write " + temp.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw std::runtime_error("cannot replace " + file.string() + ": " + ec.message());
  }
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
