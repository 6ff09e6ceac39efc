/*
 * Moves saves records between text files and memory, and turns counters into ids and back. Lines
 * carry no field names, so reader and writer must keep the same order.
 */
#include "common/saves_index.h"

#include <string_view>

#include "common/number_forms.h"
#include "common/readers.h"

namespace common {

SavesRecord read_saves_record(platform::TextInput& in) {
  SavesRecord record;
  record.world = read_item(in);
  record.id = read_item(in);
  record.savegame = read_item(in);
  return record;
}

void write_saves_record(platform::TextOutput& out, const SavesRecord& record) {
  out.write_line(record.world);
  out.write_line(record.id);
  out.write_line(record.savegame);
}

std::string saved_game_digits(long number) {
  std::string digits = std::to_string(number);
  // Only pads: 12 gains two zeros, 12345 would keep five digits.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

std::string saved_game_id(long number) { return "SG" + saved_game_digits(number); }

double saved_game_id_number(const std::string& id) {
  // A shorter id is parsed whole, since size() - 4 would wrap around.
  return numeric_value(id.size() > 4 ? std::string_view(id).substr(id.size() - 4) : id);
}

}  // namespace common
