#pragma once
// The game's world (.ZZT) and saved-game (.SAV) files: a generator of small
// valid worlds, of the kind the game's editor makes, and a reader that checks
// a file's structure and gives its header name, its boards' names and any
// one board whole (tiles, board info, status elements). Everything works on
// the file's bytes in memory, and never reads outside them; callers do the
// file access. A world file is input from anywhere, so every field is
// checked against the bytes that hold it before it is used.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace world_format {

inline constexpr std::size_t header_size = 512;
inline constexpr std::size_t name_length_offset = 29;  // 0-based; 1-based position 30
inline constexpr std::size_t name_field_size = 20;
inline constexpr std::size_t saved_game_offset = 264;  // 1 in a saved game, 0 in a world
inline constexpr int board_width = 60;
inline constexpr int board_height = 25;
inline constexpr std::size_t board_name_size = 50;
inline constexpr std::size_t board_info_size = 86;
inline constexpr std::size_t stat_size = 33;
inline constexpr int max_boards = 101;  // boards 0-100, as the game allows
inline constexpr int tile_count = board_width * board_height;
// The largest file the reader can need: the header and 101 boards of the
// largest size a board's size word can give.
inline constexpr std::size_t max_world_size = header_size + max_boards * (2 + 65535);

// What the generator makes: a header naming the world and one empty board
// (border, floor, the player) per name in `board_names`, the first being the
// title board. `saved` sets the saved-game byte.
struct WorldLayout {
  std::string name;                      // header name, at most 20 characters
  std::vector<std::string> board_names;  // at least one; each at most 50 characters
  bool saved = false;
};

// The bytes of the world or saved game. Throws std::invalid_argument for a
// name or board name that does not fit its field, or no or too many boards.
std::string make_world(const WorldLayout& given);

// One board record as the game's editor makes a new board: a border of
// normal wall (element 22, colour 0x0E), empty floor, the player (element 4,
// colour 0x1F) at X 30, Y 12 with its one stat.
std::string make_board(std::string_view name);

// The board names makeworld uses for a world of `count` boards: "Title
// screen", then "Board 1", "Board 2", ...
std::vector<std::string> default_board_names(int count);

// A file that is not a world the game can load; what() says why. A file
// that begins as a world does but whose boards do not hold together is a
// damaged world: damage() says where, briefly ("board 3 is cut short");
// it is empty for a file that is no world at all.
class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const std::string& what, std::string damage = {})
      : std::runtime_error(what), damage_(std::move(damage)) {}
  bool is_damaged_world() const { return !damage_.empty(); }
  const std::string& damage() const { return damage_; }

 private:
  std::string damage_;
};

// One tile of a board: its element and its colour byte.
struct Tile {
  std::uint8_t element = 0;
  std::uint8_t colour = 0;
  bool operator==(const Tile&) const = default;
};

// A status element: what moves or acts on a board (the player is stat 0).
struct Stat {
  int x = 0, y = 0;  // its tile, 1-based; 0 or beyond the board for none
  int step_x = 0, step_y = 0;
  int cycle = 0;
  std::uint8_t p1 = 0, p2 = 0, p3 = 0;
  int follower = -1, leader = -1;
  Tile under;           // what lies beneath it
  int code_length = 0;  // negative: it runs another stat's code
};

struct Board {
  std::string name;
  std::vector<Tile> tiles;  // tile_count tiles, row by row from the top left
  bool dark = false;
  std::vector<Stat> stats;

  // The tile at 1-based X 1-60, Y 1-25.
  const Tile& tile(int x, int y) const {
    return tiles[static_cast<std::size_t>((y - 1) * board_width + x - 1)];
  }
  // The first stat standing on that tile, or null.
  const Stat* stat_at(int x, int y) const;
};

struct WorldInfo {
  std::string name;                      // header name (at most 20 characters)
  int board_count = 0;
  std::vector<std::string> board_names;  // board 0 is the title board
  bool saved = false;                    // the saved-game byte is set
  int current_board = 0;
};

// Checks the header (world type -1, a board count of at least one) and that
// every board record fits the file with its 1500 tiles, board info and
// stats. Throws FormatError otherwise.
WorldInfo read_world(std::string_view bytes);

// Board `number` (0 is the title board), after the same checks of the whole
// file as read_world. Throws FormatError for a damaged file, or one without
// such a board.
Board read_board(std::string_view bytes, int number);

// The saved game the game writes from a loaded world: the world's bytes with
// the saved-game byte set; the header name stays, which is how a saved game
// names its world. Throws FormatError for a file shorter than the header.
std::string make_saved_game(std::string_view world_bytes);

}  // namespace world_format
