#pragma once
// The records of desc, the titles file: the world's name as an item, then
// its title, the rest of the next line. A later record of a name wins.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace common {

struct TitleRecord {
  std::string name;
  std::string title;
};

// Reads the next record of an open desc; call it while !in.at_end().
TitleRecord read_title_record(platform::TextInput& in);

// The title of the last record of an open desc that names `name`, compared
// without regard to case; empty when none does (a name line that ends the
// file has no title). Only that record's title is kept, so a desc of
// thousands of titles is read at the pace of its bytes.
std::string find_title(platform::TextInput& in, std::string_view name);

}  // namespace common
