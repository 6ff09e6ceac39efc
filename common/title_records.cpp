#include "common/title_records.h"

#include "common/readers.h"
#include "platform/file_system.h"

namespace common {

TitleRecord read_title_record(platform::TextInput& in) {
  TitleRecord record;
  record.name = read_item(in);
  record.title = read_line(in);
  return record;
}

std::string find_title(platform::TextInput& in, std::string_view name) {
  std::string title;
  while (!in.at_end()) {
    const bool named = platform::equals_ignoring_case(read_item(in), name);
    if (in.at_end()) break;  // a last name line without its title line
    if (named) {
      title = read_line(in);
    } else {
      skip_line(in);
    }
  }
  return title;
}

}  // namespace common
