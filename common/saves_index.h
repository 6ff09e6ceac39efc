#pragma once
// The saves index `saves`: records of three lines (the world name recorded
// in the saved game's header, the saved-game id, the savegame name), and
// the saved-game id, "SG" and four decimal digits.
#include <string>

#include "platform/files.h"

namespace common {

struct SavesRecord {
  std::string world;     // as recorded in the saved game's header, case kept
  std::string id;        // SG0012
  std::string savegame;  // the name it was found under, in capitals, no .SAV
};

// Three items with the item reader.
SavesRecord read_saves_record(platform::TextInput& in);
// Three lines.
void write_saves_record(platform::TextOutput& out, const SavesRecord& record);

// Ids have four digits: counters 0 to 9999 can be given.
inline constexpr long highest_saved_game_number = 9999;

// The four digits of an id: 12 gives "0012". `number` is 0 to 9999.
std::string saved_game_digits(long number);
// "SG" and the four digits: 12 gives "SG0012".
std::string saved_game_id(long number);
// The numeric value of an id's last four characters: SG0012 gives 12.
double saved_game_id_number(const std::string& id);

}  // namespace common
