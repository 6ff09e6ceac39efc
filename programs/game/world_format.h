#pragma once
// The game's world (.ZZT) and saved-game (.SAV) files: a generator of small
// valid worlds, of the kind the game's editor makes, and a reader that checks
// a file's structure and gives its header name and its boards' names.
// Everything works on the file's bytes in memory; callers do the file access.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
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

// A file that is not a world the game can load; what() says why.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

// The saved game the game writes from a loaded world: the world's bytes with
// the saved-game byte set; the header name stays, which is how a saved game
// names its world. Throws FormatError for a file shorter than the header.
std::string make_saved_game(std::string_view world_bytes);

}  // namespace world_format
