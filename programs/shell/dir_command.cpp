#include <cstdint>
#include <ctime>
#include <functional>

#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"
#include "programs/shell/command_text.h"
#include "programs/shell/shell.h"

// DIR: the listing of a directory or of the names matching a pattern, in
// full, wide or bare, paged or not.
namespace shell {
namespace {

using platform::RunTimeError;
using platform::WildcardForm;
using platform::directory_part;
using platform::has_wildcards;
using platform::last_component;
using platform::matches_wildcard;

// DIR /W: five names a line, sixteen columns each.
constexpr int wide_columns = 5;
constexpr std::size_t wide_column_width = 16;

// "1,234,567", as MS-DOS groups sizes.
std::string grouped(std::uintmax_t value) {
  std::string digits = std::to_string(value);
  std::string result;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  return result;
}

std::string right_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string left_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "mm-dd-yy  hh:mmx" of an entry's last write, blank when unknown.
std::string listing_time(const std::optional<platform::EntryFacts>& facts) {
  if (!facts) return std::string(17, ' ');
  const std::time_t seconds = facts->written;
  std::tm local{};
  if (std::tm* converted = std::localtime(&seconds)) local = *converted;
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d  %2d:%02d%c", (local.tm_mon + 1) % 100,
                local.tm_mday % 100, local.tm_year % 100, hour % 100, local.tm_min % 100,
                local.tm_hour < 12 ? 'a' : 'p');
  return text;
}

// One entry of a full listing: name and extension in their columns, the
// size or <DIR>, the time it was written.
std::string listing_line(const platform::DirectoryEntry& entry, std::uintmax_t size,
                         const std::optional<platform::EntryFacts>& facts) {
  const std::size_t dot = entry.name.find('.');
  const std::string base = entry.name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : entry.name.substr(dot + 1);
  const std::string size_field =
      entry.is_directory ? left_aligned("<DIR>", 14) : right_aligned(grouped(size), 13) + " ";
  return left_aligned(base, 8) + " " + left_aligned(ext, 3) + " " + size_field +
         listing_time(facts);
}

// "TOWN.ZZT" or "[SUB]", as a wide listing shows an entry, in its column.
std::string wide_listing_field(const platform::DirectoryEntry& entry) {
  return left_aligned(entry.is_directory ? "[" + entry.name + "]" : entry.name, wide_column_width);
}

}  // namespace

// The listing with its header (through `text_out`), the entries (one a
// line, or five a line when `wide`) and the totals; the entry lines and
// totals go through the paging of `line_out`.
void Shell::show_full_listing(const std::string& directory,
                              const std::vector<platform::DirectoryEntry>& shown, bool wide,
                              const std::function<void(const std::string&)>& text_out,
                              const std::function<void(const std::string&)>& line_out) {
  std::string shown_directory = to_upper(fs_.parse(listed_directory(directory)).to_string());
  text_out(std::string(" Volume in drive ") + shown_directory.front() + " has no label\r\n");
  text_out(" Directory of " + shown_directory + "\r\n\r\n");
  std::uintmax_t total = 0;
  int files = 0;
  int directories = 0;
  std::string wide_line;
  int in_wide_line = 0;
  for (const platform::DirectoryEntry& entry : shown) {
    std::optional<platform::EntryFacts> facts;
    try {
      facts = fs_.entry_facts(join_path(directory, entry.name));
    } catch (const RunTimeError&) {
    }
    const std::uintmax_t size = facts && !entry.is_directory ? facts->size : 0;
    if (wide) {
      wide_line += wide_listing_field(entry);
      if (++in_wide_line == wide_columns) {
        line_out(trim(wide_line));
        wide_line.clear();
        in_wide_line = 0;
      }
    } else {
      line_out(listing_line(entry, size, facts));
    }
    if (entry.is_directory) {
      ++directories;
    } else {
      ++files;
      total += size;
    }
  }
  if (!wide_line.empty()) line_out(trim(wide_line));
  line_out(right_aligned(std::to_string(files), 9) + " file(s) " + right_aligned(grouped(total), 14) + " bytes");
  if (const auto free = fs_.free_space(listed_directory(directory))) {
    line_out(right_aligned(std::to_string(directories), 9) + " dir(s)  " +
             right_aligned(grouped(*free), 14) + " bytes free");
  }
}

int Shell::builtin_dir(std::string_view tail) {
  Arguments arguments = parse_arguments(tail);
  bool bare = false;
  bool paged = false;
  bool wide = false;
  for (const std::string& option : arguments.switches) {
    if (option == "B") bare = true;
    if (option == "-B") bare = false;
    if (option == "W") wide = true;
    if (option == "-W") wide = false;
    if (option == "P") paged = true;
    if (option == "-P") paged = false;
  }
  const std::optional<ListedEntries> listed =
      entries_to_list(arguments.positional.empty() ? "." : arguments.positional.front());
  if (!listed) return 0;

  // The listing goes out in large pieces, not a write a line: a page at a
  // time when paged, else whenever the pending text grows large.
  constexpr std::size_t flush_size = 64 * 1024;
  std::string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    say(pending);
    pending.clear();
  };
  auto text_out = [&](const std::string& text) {
    pending += text;
    if (pending.size() >= flush_size) flush();
  };
  int lines = 0;
  auto line_out = [&](const std::string& text) {
    text_out(text + dos_line_end);
    if (paged && ++lines % 23 == 0) {
      flush();
      platform::write_text("Press any key to continue . . .\r\n");
      if (!platform::read_text_key()) paged = false;
    }
  };
  try {
    if (bare) {
      for (const platform::DirectoryEntry& entry : listed->entries) line_out(entry.name);
    } else {
      show_full_listing(listed->directory, listed->entries, wide, text_out, line_out);
    }
  } catch (...) {
    flush();  // what was listed before the failure stays listed
    throw;
  }
  flush();
  return 0;
}

// A directory lists everything in it; a name or pattern lists what matches
// it in its directory ("dir town" also finds TOWN.ZZT). Messages go to
// standard error, so that a redirected listing holds names only.
std::optional<Shell::ListedEntries> Shell::entries_to_list(const std::string& path) {
  ListedEntries listed;
  std::string pattern = "*.*";
  platform::DirectoryListing listing;
  try {
    if (has_wildcards(last_component(path)) || !fs_.is_directory(path)) {
      listed.directory = directory_part(path);
      pattern = last_component(path);
      if (pattern.find('.') == std::string::npos) pattern += ".*";
    } else {
      listed.directory = path;
    }
    listing = fs_.list_directory(listed_directory(listed.directory));
  } catch (const RunTimeError&) {
    platform::write_error_text("File not found\r\n");
    return std::nullopt;
  }
  for (const std::string& skipped : listing.skipped) {
    platform::write_error_text("Not listed: \"" + skipped +
                               "\" has the DOS name of another file here; rename it to use it here\r\n");
  }
  for (const platform::DirectoryEntry& entry : listing.entries) {
    if (matches_wildcard(entry.name, pattern, WildcardForm::eight_three)) listed.entries.push_back(entry);
  }
  if (listed.entries.empty()) {
    platform::write_error_text("File not found\r\n");
    return std::nullopt;
  }
  return listed;
}

}  // namespace shell
