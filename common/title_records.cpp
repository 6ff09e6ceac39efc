/*
 * Reads the name first: read_item consumes its line end, leaving read_line the title.
 */
#include "common/title_records.h"

#include "common/readers.h"

namespace common {

TitleRecord read_title_record(platform::TextInput& in) {
  TitleRecord record;
  record.name = read_item(in);
  record.title = read_line(in);
  return record;
}

}  // namespace common
