#include "launcher/show_command.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/board_text.h"
#include "launcher/world_bytes.h"
#include "platform/cp437.h"
#include "platform/shown_name.h"
#include "platform/text_console.h"
#include "zzt/board_drawing.h"
#include "zzt/world_format.h"
#include "zzt/world_screen.h"

namespace launcher {

namespace {

// What is shown: the world's bytes and the names for its header line.
struct ShownWorld {
  WorldBytes world;
  std::string name;   // the menu name, or the file's name (CP437)
  std::string title;  // CP437, from desc
  std::optional<std::vector<std::string>> saved_games;  // of a world of the collection
};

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

// Draws the board the options ask for; a Refusal naming the world's file
// when it is damaged or has no such board.
void show(const ShowOptions& options, const ShownWorld& shown, std::ostream& out) {
  try {
    const int number = board_to_show(options, shown);
    const world_format::Board board = world_format::read_board(shown.world.bytes, number);
    const world_format::WorldInfo info = world_format::read_world(shown.world.bytes);
    // Board 0 is the title screen wherever it is shown: it has no player.
    const auto player = number == 0 ? world_format::PlayerTile::title_screen : world_format::PlayerTile::drawn;
    const world_format::SidebarText sidebar{shown.name, info.saved,  info.saved ? info.name : "", shown.title,
                                            number,     board.name, shown.saved_games};
    out << screen_text(world_format::draw_world_screen(board, player, sidebar), world_format::screen_columns,
                       use_colour(options.colour))
        << std::flush;
  } catch (const world_format::FormatError& error) {
    throw Refusal(shown.world.source + ": " + error.what());
  }
}

}  // namespace

void show_world_file(const ShowOptions& options, std::ostream& out) {
  const std::string shown = platform::shown_host_name(options.world);
  WorldBytes world{read_world_file(options.world, shown), shown};
  const std::string name = platform::utf8_to_cp437(std::filesystem::path(options.world).filename().string());
  show(options, {std::move(world), name, "", std::nullopt}, out);
}

void show_drive_world(const ShowOptions& options, SetUpDrive& drive, std::ostream& out) {
  DriveWorld found = find_drive_world(drive, options.world);
  show(options, {std::move(found.world), std::move(found.name), std::move(found.title), std::move(found.saved_games)},
       out);
}

}  // namespace launcher
