#include "launcher/show_command.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "launcher/board_text.h"
#include "launcher/world_bytes.h"
#include "platform/cp437.h"
#include "platform/shown_name.h"
#include "platform/text_console.h"
#include "zzt/board_drawing.h"
#include "zzt/world_format.h"

namespace launcher {

namespace {

// What is shown: the world's bytes and the names for its header line.
struct ShownWorld {
  WorldBytes world;
  std::string name;   // the menu name, or the file's name
  std::string title;  // CP437, from desc
};

ShownWorld shown_world(const std::string& world,
                       const std::optional<std::filesystem::path>& drive) {
  if (names_a_file(world)) {
    WorldBytes bytes = read_world_file(world);
    return {std::move(bytes), platform::shown_host_name(std::filesystem::path(world).filename()), ""};
  }
  if (!drive)
    throw Refusal("no drive is remembered to look for the world " + platform::shown_host_name(world) +
                      " in: start karvo DRIVE once, " + "or name a world file (karvo show ./" +
                      platform::shown_host_name(world) + ".ZZT)");
  DriveWorld found = find_drive_world(*drive, world);
  return {std::move(found.world), std::move(found.name), std::move(found.title)};
}

// The board a world is shown at: the one asked for, else the title screen,
// or for a saved game the board where the player stands.
int board_to_show(const ShowOptions& options, const ShownWorld& shown) {
  if (options.board) return *options.board;
  const world_format::WorldInfo info = world_format::read_world(shown.world.bytes);
  if (!info.saved) return 0;
  if (info.current_board < 0 || info.current_board >= info.board_count)
    throw world_format::FormatError(
        "it is a saved game whose current board (" + std::to_string(info.current_board) +
        ") is not one of its boards (0 to " + std::to_string(info.board_count - 1) + ")");
  return info.current_board;
}

bool use_colour(ColourChoice choice) {
  if (choice != ColourChoice::automatic) return choice == ColourChoice::always;
  const char* no_colour = std::getenv("NO_COLOR");
  return platform::standard_output_is_terminal() && !(no_colour && *no_colour);
}

// "TOWN  The old town  (board 0: Town square)".
std::string header_line(const ShownWorld& shown, int number, const world_format::Board& board) {
  std::string line = shown.name;
  if (!shown.title.empty()) line += "  " + platform::cp437_to_utf8(shown.title);
  return line + "  (board " + std::to_string(number) + ": " + platform::cp437_to_utf8(board.name) +
         ")\n";
}

}  // namespace

int show_world(const ShowOptions& options, const std::optional<std::filesystem::path>& drive) {
  std::string source = platform::shown_host_name(options.world);
  try {
    const ShownWorld shown = shown_world(options.world, drive);
    source = shown.world.source;
    const int number = board_to_show(options, shown);
    const world_format::Board board = world_format::read_board(shown.world.bytes, number);
    // Board 0 is the title screen wherever it is shown: it has no player.
    const auto player =
        number == 0 ? world_format::PlayerTile::title_screen : world_format::PlayerTile::drawn;
    std::cout << header_line(shown, number, board)
              << board_text(world_format::draw_board(board, player), use_colour(options.colour))
              << std::flush;
    return 0;
  } catch (const Refusal& refusal) {
    std::cerr << "karvo: " << refusal.what() << "\n";
  } catch (const world_format::FormatError& error) {
    std::cerr << "karvo: " << source << ": " << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "karvo: " << source << ": it cannot be shown (" << error.what() << ")\n";
  }
  return 1;
}

}  // namespace launcher
