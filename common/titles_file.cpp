#include "common/titles_file.h"

#include <vector>

#include "common/menu_files.h"
#include "common/readers.h"
#include "platform/files.h"

namespace common {

void give_title(platform::FileSystem& fs, const std::string& name_line, const std::string& title) {
  std::vector<std::string> lines;
  {
    platform::TextInput in(fs, menu_file::desc);
    // Test first: desc may be empty.
    while (!in.at_end()) lines.push_back(read_line(in));
    in.close();
  }
  bool found = false;
  // Name lines are entries 1, 3, 5 ...: a title that equals the name is
  // never taken for a record.
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    if (lines[i] != name_line) continue;
    if (i + 1 < lines.size()) {
      lines[i + 1] = title;
    } else {
      lines.push_back(title);  // a name line left without its title line
    }
    found = true;
  }
  if (!found) {
    lines.push_back(name_line);
    lines.push_back(title);
  }
  platform::ReplacingTextOutput out(fs, menu_file::desc);
  for (const std::string& line : lines) out.write_line(line);
  out.commit();
}

}  // namespace common
