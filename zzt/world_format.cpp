/*
 * Writes worlds as byte strings and reads them back by the same layout: a header of fixed size,
 * then the boards one after another, each led by a word giving its size. make_world appends the
 * header field by field, then one make_board record per name. read_world and read_board both go
 * through read_whole_world, which steps from board to board by the size words and has
 * read_board_record check each one; only the board asked for is also stored. The byte helpers
 * check no bounds themselves, so the callers compare offsets with the end first.
 */
#include "zzt/world_format.h"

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

// Low byte first. The cast keeps the low 16 bits, so -1 goes out as FF FF and 100 as 64 00.
void put_word(std::string& out, int value) {
  auto v = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// Overwrites two bytes already in the string, so offset + 1 must lie inside it; put_word is the
// one that grows it.
void set_word(std::string& out, std::size_t offset, int value) {
  auto v = static_cast<std::uint16_t>(value);
  out[offset] = static_cast<char>(v & 0xFF);
  out[offset + 1] = static_cast<char>(v >> 8);
}

// A length byte and the text, padded with zeros to `size` characters.
void put_string(std::string& out, std::string_view text, std::size_t size) {
  out.push_back(static_cast<char>(text.size()));
  out.append(text);
  // The text must not be longer than size: the subtraction is unsigned and would wrap. make_board
  // and make_world check their names before coming here.
  out.append(size - text.size(), '\0');
}

// The cast matters where char is signed: a byte of 255 would otherwise come out as -1.
std::uint8_t byte_at(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// The word is signed: FF FF gives -1. A field that may exceed 32767, such as a board's size, has
// to be cast back to 16 bits unsigned by the caller.
int word_at(std::string_view bytes, std::size_t offset) {
  return static_cast<std::int16_t>(byte_at(bytes, offset) | (byte_at(bytes, offset + 1) << 8));
}

}  // namespace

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
  // Runs go on across row ends. The first is 61 tiles of wall, the whole top row and the first
  // tile of row 2; then come 58 empty tiles, then 2 of wall, the end of row 2 and the start of row
  // 3. The limit of 255 keeps the count within its byte.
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
  // The bytes not set below stay zero, among them the code length, so no code has to follow the
  // record.
  std::string stat(stat_size, '\0');
  stat[0] = static_cast<char>(player_x);
  stat[1] = static_cast<char>(player_y);
  set_word(stat, 6, 1);    // cycle
  set_word(stat, 11, -1);  // follower
  set_word(stat, 13, -1);  // leader
  record += stat;

  std::string board;
  // The size counts the record without these two bytes. Here the record is 51 bytes of name, 49
  // runs of 3 bytes, 86 of info, 2 for the stat count and 33 for the stat: 319 in all, written as
  // 3F 01.
  put_word(board, static_cast<int>(record.size()));
  return board + record;
}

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

  std::string out;
  // The fields have no offsets of their own; order and width place them. 29 bytes come before the
  // name's length byte, and 29 + 21 + 10 * 21 + 4 = 264 is where the saved byte falls, matching
  // name_length_offset and saved_game_offset. A field added or widened would shift all that follow
  // it.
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
  // Fills up from 265 bytes to the full header, so that the first board starts where the reader
  // looks for it.
  out.resize(header_size, '\0');

  for (const auto& name : given.board_names) out += make_board(name);
  return out;
}

namespace {

// Offsets within a board's info and a stat record.
constexpr std::size_t info_dark = 1;
constexpr std::size_t stat_step_x = 2, stat_step_y = 4, stat_cycle = 6, stat_p1 = 8;
constexpr std::size_t stat_follower = 11, stat_leader = 13, stat_under = 15, stat_code_length = 23;

// The stat record at `at`, whose stat_size bytes are checked to be there.
Stat stat_record(std::string_view bytes, std::size_t at) {
  Stat stat;
  stat.x = byte_at(bytes, at);
  stat.y = byte_at(bytes, at + 1);
  stat.step_x = word_at(bytes, at + stat_step_x);
  stat.step_y = word_at(bytes, at + stat_step_y);
  stat.cycle = word_at(bytes, at + stat_cycle);
  stat.p1 = byte_at(bytes, at + stat_p1);
  stat.p2 = byte_at(bytes, at + stat_p1 + 1);
  stat.p3 = byte_at(bytes, at + stat_p1 + 2);
  stat.follower = word_at(bytes, at + stat_follower);
  stat.leader = word_at(bytes, at + stat_leader);
  stat.under = {byte_at(bytes, at + stat_under), byte_at(bytes, at + stat_under + 1)};
  stat.code_length = word_at(bytes, at + stat_code_length);
  return stat;
}

// Reads the board record `number` that spans [start, end) of `bytes`,
// checking each part against `end` before it is read. Fills `board` when
// it is given; the name alone otherwise.
void read_board_record(std::string_view bytes, std::size_t start, std::size_t end, int number,
                       Board* board, std::string& name) {
  // Passes the same text as message and as damage, so each error raised here counts as a damaged
  // world.
  auto fault = [&](const std::string& what) {
    const std::string where = "board " + std::to_string(number) + " " + what;
    return FormatError(where, where);
  };
  // The subtraction cannot wrap, as the caller makes end by adding the size to start.
  if (end - start < 1 + board_name_size) throw fault("is too short for its name");
  // The length byte can claim up to 255; the name is held to the 50 bytes of its field.
  std::size_t name_length = std::min<std::size_t>(byte_at(bytes, start), board_name_size);
  name = std::string(bytes.substr(start + 1, name_length));

  std::size_t at = start + 1 + board_name_size;
  // Counted apart from board->tiles, so that a board that is not stored gets the same checks.
  int tiles = 0;
  if (board) board->tiles.reserve(tile_count);
  while (tiles < tile_count) {
    if (at + 3 > end) throw fault("has too few tiles");
    int count = byte_at(bytes, at);
    if (count == 0) count = 256;
    // Checked before the run is stored, so the loop can end only at exactly 1500: after 1400 tiles
    // a run of 120 is refused.
    if (tiles + count > tile_count)
      throw fault("has tiles beyond its 1500 (a run overruns the board)");
    if (board)
      board->tiles.insert(board->tiles.end(), static_cast<std::size_t>(count),
                          Tile{byte_at(bytes, at + 1), byte_at(bytes, at + 2)});
    tiles += count;
    at += 3;
  }
  if (at + board_info_size + 2 > end) throw fault("is too short for its board info");
  if (board) board->dark = byte_at(bytes, at + info_dark) != 0;
  at += board_info_size;
  // The file holds the count less one. A word of -1 would mean no stats and is refused below, so a
  // board that passes has at least stat 0.
  int stats = word_at(bytes, at) + 1;
  at += 2;
  if (stats < 1) throw fault("has an impossible number of stats");
  for (int i = 0; i < stats; ++i) {
    if (at + stat_size > end) throw fault("is too short for its stats");
    const int code_length = word_at(bytes, at + stat_code_length);
    if (board) board->stats.push_back(stat_record(bytes, at));
    // A code length may carry the position past the end. Nothing is read there: the size check of
    // the next stat catches it, or the check after the loop for the last stat.
    at += stat_size;
    // A negative length makes the stat share another stat's code.
    if (code_length > 0) at += static_cast<std::size_t>(code_length);
  }
  if (at > end) throw fault("is too short for its stats' code");
}

// Checks the header and every board; fills `board` with board `wanted`
// when it is given.
WorldInfo read_whole_world(std::string_view bytes, int wanted, Board* board) {
  if (bytes.empty()) throw FormatError("it is empty (0 bytes)");
  if (bytes.size() < header_size)
    throw FormatError("it is cut short: " + std::to_string(bytes.size()) +
                      " bytes, less than a world's " + std::to_string(header_size) +
                      "-byte header");
  if (word_at(bytes, 0) != -1)
    throw FormatError("it is not a world (it does not begin as a world file does)");
  int boards_minus_one = word_at(bytes, 2);
  // The word may be 0 to 100. From here on the errors carry a damage text, since the file has
  // begun as a world does.
  if (boards_minus_one < 0 || boards_minus_one >= max_boards)
    throw FormatError("its header claims an impossible number of boards (" +
                          std::to_string(boards_minus_one + 1) + ")",
                      "its header claims " + std::to_string(boards_minus_one + 1) + " boards");

  WorldInfo info;
  info.board_count = boards_minus_one + 1;
  std::size_t name_length =
      std::min<std::size_t>(byte_at(bytes, name_length_offset), name_field_size);
  info.name = std::string(bytes.substr(name_length_offset + 1, name_length));
  info.current_board = word_at(bytes, 17);
  info.saved = byte_at(bytes, saved_game_offset) != 0;

  std::size_t offset = header_size;
  for (int number = 0; number < info.board_count; ++number) {
    if (offset + 2 > bytes.size())
      throw FormatError("it is cut short: its header claims " + std::to_string(info.board_count) +
                            " boards, the file ends after " + std::to_string(number),
                        "board " + std::to_string(number) + " is missing");
    // Through 16 bits unsigned, because word_at is signed: a size of 65535 reads as -1 and would
    // become a huge number if widened directly.
    auto size = static_cast<std::size_t>(static_cast<std::uint16_t>(word_at(bytes, offset)));
    std::size_t start = offset + 2;
    std::size_t end = start + size;
    if (end > bytes.size())
      throw FormatError("it is cut short: board " + std::to_string(number) + " claims " +
                            std::to_string(size) + " bytes, " + std::to_string(bytes.size() - start) +
                            " are left",
                        "board " + std::to_string(number) + " is cut short");
    // Every board is checked and its name added to the list, whichever is wanted; a wanted number
    // of -1 matches none.
    read_board_record(bytes, start, end, number, number == wanted ? board : nullptr,
                      info.board_names.emplace_back());
    // The next board is found by the size word, not by where the reading stopped, so bytes left
    // over after the last stat's code are stepped over.
    offset = end;
  }
  return info;
}

}  // namespace

// Where several stats share a tile, the lowest numbered wins. The pointer leads into stats and
// holds only while that vector is unchanged.
const Stat* Board::stat_at(int x, int y) const {
  for (const Stat& stat : stats)
    if (stat.x == x && stat.y == y) return &stat;
  return nullptr;
}

WorldInfo read_world(std::string_view bytes) { return read_whole_world(bytes, -1, nullptr); }

Board read_board(std::string_view bytes, int number) {
  Board board;
  const WorldInfo info = read_whole_world(bytes, number, &board);
  // Tested after the reading, when the board count is known; a damaged file is therefore reported
  // as damaged, whatever number was asked for.
  if (number < 0 || number >= info.board_count)
    throw FormatError("it has no board " + std::to_string(number) + " (its boards are 0 to " +
                      std::to_string(info.board_count - 1) + ")");
  // read_board_record puts the name in the list and not in the board, so it is copied over here.
  board.name = info.board_names[static_cast<std::size_t>(number)];
  return board;
}

// Only the length is checked, enough for the byte at 264 to exist; the boards are copied as they
// are.
std::string make_saved_game(std::string_view world_bytes) {
  if (world_bytes.size() < header_size) throw FormatError("it is shorter than a world's header");
  std::string saved(world_bytes);
  saved[saved_game_offset] = 1;
  return saved;
}

}  // namespace world_format
