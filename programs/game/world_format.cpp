/*
 * Builds and reads world files as byte strings, with no state kept between calls. A file is a
 * 512-byte header followed by board records, each behind a two-byte size that does not count
 * itself. make_world checks its input, appends the header fields in file order and then adds one
 * make_board result per name. read_world walks the same layout forwards, testing that bytes exist
 * before it reads them, and throws at the first mismatch. make_saved_game only changes one header
 * byte in a copy.
 */
#include "programs/game/world_format.h"

#include <algorithm>
#include <array>

namespace world_format {

namespace {

constexpr std::uint8_t element_empty = 0;
constexpr std::uint8_t element_player = 4;
constexpr std::uint8_t element_normal_wall = 22;
constexpr std::uint8_t wall_colour = 0x0E;
constexpr std::uint8_t player_colour = 0x1F;
constexpr int player_x = board_width / 2;   // 30
constexpr int player_y = board_height / 2;  // 12
constexpr int tile_count = board_width * board_height;

// Low byte first. The cast to 16 unsigned bits gives negative values their two's complement form,
// so -1 becomes FF FF and 300 becomes 2C 01.
void put_word(std::string& out, int value) {
  auto v = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void set_word(std::string& out, std::size_t offset, int value) {
  auto v = static_cast<std::uint16_t>(value);
  out[offset] = static_cast<char>(v & 0xFF);
  out[offset + 1] = static_cast<char>(v >> 8);
}

// A length byte and the text, padded with zeros to `size` characters.
void put_string(std::string& out, std::string_view text, std::size_t size) {
  // The text must not be longer than `size`: the subtraction for the padding is unsigned and would
  // wrap to a huge count. The callers check names before they get here.
  out.push_back(static_cast<char>(text.size()));
  out.append(text);
  out.append(size - text.size(), '\0');
}

// Goes through an unsigned type because plain char may be signed, which would turn bytes from 0x80
// up into negative numbers. The caller makes sure the offset is inside the file.
std::uint8_t byte_at(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// The result is signed, so FF FF reads as -1. The world type and negative code lengths depend on
// this; a caller that needs 0 to 65535 has to convert back.
int word_at(std::string_view bytes, std::size_t offset) {
  return static_cast<std::int16_t>(byte_at(bytes, offset) | (byte_at(bytes, offset + 1) << 8));
}

struct Tile {
  std::uint8_t element;
  std::uint8_t colour;
  bool operator==(const Tile&) const = default;
};

}  // namespace

// The record is put together first because its size has to stand in front of it. For any name the
// size is 319: 51 for the name field, 147 for 49 tile runs, 86 of board info, 2 for the stat count
// and 33 for the stat.
std::string make_board(std::string_view name) {
  if (name.size() > board_name_size)
    throw std::invalid_argument("board name longer than 50 characters: " + std::string(name));

  std::string record;
  put_string(record, name, board_name_size);

  // Tiles row by row, as runs of at most 255 equal tiles (the game never
  // writes the count 0 that would mean 256).
  std::vector<Tile> tiles;
  tiles.reserve(tile_count);
  for (int y = 1; y <= board_height; ++y) {
    for (int x = 1; x <= board_width; ++x) {
      bool border = x == 1 || y == 1 || x == board_width || y == board_height;
      if (x == player_x && y == player_y) tiles.push_back({element_player, player_colour});
      else if (border) tiles.push_back({element_normal_wall, wall_colour});
      else tiles.push_back({element_empty, 0});
    }
  }
  // Runs ignore row ends. The first one is 61 walls, the whole top row and the left edge of row 2;
  // then come 58 empty tiles, then 2 walls where row 2 ends and row 3 begins.
  for (std::size_t i = 0; i < tiles.size();) {
    std::size_t run = 1;
    while (i + run < tiles.size() && run < 255 && tiles[i + run] == tiles[i]) ++run;
    record.push_back(static_cast<char>(run));
    record.push_back(static_cast<char>(tiles[i].element));
    record.push_back(static_cast<char>(tiles[i].colour));
    i += run;
  }

  // Board info.
  std::string info(board_info_size, '\0');
  info[0] = static_cast<char>(255);  // max shots
  info[66] = static_cast<char>(player_x);  // player start
  info[67] = static_cast<char>(player_y);
  record += info;

  // One stat, the player's.
  put_word(record, 0);  // number of stats minus 1
  std::string stat(stat_size, '\0');
  stat[0] = static_cast<char>(player_x);
  stat[1] = static_cast<char>(player_y);
  set_word(stat, 6, 1);    // cycle
  set_word(stat, 11, -1);  // follower
  set_word(stat, 13, -1);  // leader
  record += stat;

  std::string board;
  put_word(board, static_cast<int>(record.size()));
  return board + record;
}

// A count of 0 or less gives an empty list, which make_world rejects.
std::vector<std::string> default_board_names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(i == 0 ? "Title screen" : "Board " + std::to_string(i));
  return names;
}

std::string make_world(const WorldLayout& given) {
  if (given.name.size() > name_field_size)
    throw std::invalid_argument("world name longer than 20 characters: " + given.name);
  if (given.board_names.empty() || given.board_names.size() > static_cast<std::size_t>(max_boards))
    throw std::invalid_argument("a world holds 1 to 101 boards");

  // Fields have no offsets of their own here: each lands where the ones before it end, so adding,
  // dropping or resizing one shifts the rest. As written, the name's length byte falls at 29 and
  // the saved-game byte at 264, where the reader looks for them.
  std::string out;
  put_word(out, -1);                                             // world type
  put_word(out, static_cast<int>(given.board_names.size()) - 1);  // boards minus 1
  put_word(out, 0);                                              // ammo
  put_word(out, 0);                                              // gems
  out.append(7, '\0');                                           // keys
  put_word(out, 100);                                            // health
  put_word(out, 0);                                              // current board
  put_word(out, 0);                                              // torches
  put_word(out, 0);                                              // torch ticks
  put_word(out, 0);                                              // energizer ticks
  put_word(out, 0);                                              // unused
  put_word(out, 0);                                              // score
  put_string(out, given.name, name_field_size);
  for (int flag = 0; flag < 10; ++flag) put_string(out, "", 20);
  put_word(out, 0);  // board time, seconds
  put_word(out, 0);  // and hundredths
  out.push_back(given.saved ? 1 : 0);
  // Fills from 265 up to 512, so that the first board starts where read_world expects it.
  out.resize(header_size, '\0');

  for (const auto& name : given.board_names) out += make_board(name);
  return out;
}

WorldInfo read_world(std::string_view bytes) {
  if (bytes.size() < header_size)
    throw FormatError("shorter than a world's header (" + std::to_string(bytes.size()) + " bytes)");
  if (word_at(bytes, 0) != -1) throw FormatError("not a world file (wrong world type)");
  int boards_minus_one = word_at(bytes, 2);
  if (boards_minus_one < 0 || boards_minus_one >= max_boards)
    throw FormatError("impossible number of boards (" + std::to_string(boards_minus_one + 1) + ")");

  WorldInfo info;
  info.board_count = boards_minus_one + 1;
  // A length byte above 20 is cut to the field's size instead of being refused, so the name never
  // takes in bytes of the next field.
  std::size_t name_length = std::min<std::size_t>(byte_at(bytes, name_length_offset), name_field_size);
  info.name = std::string(bytes.substr(name_length_offset + 1, name_length));
  info.current_board = word_at(bytes, 17);
  info.saved = byte_at(bytes, saved_game_offset) != 0;

  std::size_t offset = header_size;
  for (int board = 0; board < info.board_count; ++board) {
    auto fault = [&](const std::string& what) {
      return FormatError("board " + std::to_string(board) + " " + what);
    };
    if (offset + 2 > bytes.size()) throw fault("is missing (the file ends early)");
    // Undoes word_at's sign: a record of 40000 bytes is read as -25536 and becomes 40000 again
    // here.
    auto size = static_cast<std::size_t>(static_cast<std::uint16_t>(word_at(bytes, offset)));
    std::size_t start = offset + 2;
    std::size_t end = start + size;
    if (end > bytes.size()) throw fault("runs past the end of the file");
    if (size < 1 + board_name_size) throw fault("is too short for its name");
    std::size_t board_name_length = std::min<std::size_t>(byte_at(bytes, start), board_name_size);
    info.board_names.emplace_back(bytes.substr(start + 1, board_name_length));

    std::size_t at = start + 1 + board_name_size;
    int tiles = 0;
    while (tiles < tile_count) {
      if (at + 3 > end) throw fault("has too few tiles");
      int count = byte_at(bytes, at);
      // A run may overshoot the board: 1499 tiles followed by a run of 5 gives 1504, which ends
      // the loop and is caught by the exact comparison after it.
      tiles += count == 0 ? 256 : count;
      at += 3;
    }
    if (tiles != tile_count) throw fault("has too many tiles");
    // The extra 2 bytes are the stat count, read right after the board info.
    if (at + board_info_size + 2 > end) throw fault("is too short for its board info");
    at += board_info_size;
    // Stored as the count minus one, so a board with just the player holds 0, and a stored -1
    // means no stats and is refused.
    int stats = word_at(bytes, at) + 1;
    at += 2;
    if (stats < 1) throw fault("has an impossible number of stats");
    for (int stat = 0; stat < stats; ++stat) {
      if (at + stat_size > end) throw fault("is too short for its stats");
      // Has to be read before `at` moves on, as the length lies inside the fixed 33 bytes and the
      // code follows them.
      int code_length = word_at(bytes, at + 23);
      at += stat_size;
      // A negative length makes the stat share another stat's code.
      if (code_length > 0) at += static_cast<std::size_t>(code_length);
    }
    // Code that overruns is noticed by the next stat's check, but after the last stat only this
    // one is left to catch it.
    if (at > end) throw fault("is too short for its stats' code");
    // Continues from the stored size, not from `at`, so spare bytes after a board's stats are
    // skipped.
    offset = end;
  }
  return info;
}

// Checks the length only, enough for the write to stay inside the string; the structure is left to
// read_world. The caller's bytes are not altered.
std::string make_saved_game(std::string_view world_bytes) {
  if (world_bytes.size() < header_size) throw FormatError("shorter than a world's header");
  std::string saved(world_bytes);
  saved[saved_game_offset] = 1;
  return saved;
}

}  // namespace world_format
