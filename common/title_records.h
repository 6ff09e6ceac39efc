#pragma once
// The records of desc, the titles file: the world's name as an item, then
// its title, the rest of the next line. A later record of a name wins.
#include <string>

#include "platform/files.h"

namespace common {

struct TitleRecord {
  std::string name;
  std::string title;
};

// Reads the next record of an open desc; call it while !in.at_end().
TitleRecord read_title_record(platform::TextInput& in);

}  // namespace common
