#include "common/titles_file.h"

#include <vector>

#include "common/collection.h"
#include "common/menu_files.h"
#include "common/readers.h"
#include "platform/files.h"

namespace common {

bool write_title(platform::FileSystem& fs, const std::string& name, const std::string& title) {
  // The name line must read back as this world's name at the next start: a
  // name with a comma goes in quotes, or every later record would shift.
  const auto name_line = item_line(name);
  if (!name_line) return false;
  const bool has_title = !read_titles(fs, {name}).front().empty();
  std::vector<std::string> lines;
  {
    platform::TextInput in(fs, menu_file::desc);
    // Test first: desc may be empty.
    while (!in.at_end()) lines.push_back(read_line(in));
    in.close();
  }
  bool replaced = false;
  // Name lines are entries 1, 3, 5 ...
  for (std::size_t i = 0; has_title && i < lines.size(); i += 2) {
    if (lines[i] != *name_line) continue;
    if (i + 1 < lines.size()) {
      lines[i + 1] = title;
    } else {
      lines.push_back(title);  // a name line left without its title line
    }
    replaced = true;
    break;
  }
  if (!replaced) {
    lines.push_back(*name_line);
    lines.push_back(title);
  }
  platform::ReplacingTextOutput out(fs, menu_file::desc);
  for (const std::string& line : lines) out.write_line(line);
  out.commit();
  return true;
}

}  // namespace common
