// ZZT.EXE stand-in: loads the world that line 1 of zzt.cfg names, shows
// what it holds, and saves games the way the game does (S), until Q.
// It is what the suite relies on of the game: loading the world named in
// zzt.cfg and leaving saved games as NAME.SAV in the current directory with
// the world's header name in them.
#include <cctype>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/run_time_error.h"
#include "zzt/world_format.h"

namespace {

// Grey on black: how the game leaves the screen, as DOS had it.
constexpr platform::Colours dos_colours{7, 0};
constexpr int text_colour = 15;
constexpr int background_colour = 1;
constexpr int highlight_colour = 14;
constexpr int prompt_row = 13;
constexpr int message_row = 15;
constexpr std::size_t save_name_limit = 8;
constexpr const char* default_save_name = "SAVED";

struct LoadedWorld {
  std::string file_name;  // as zzt.cfg names it, with .ZZT
  std::string bytes;
  world_format::WorldInfo info;
};

std::string lower_first(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Line 1 of zzt.cfg, without its line end.
std::string configured_world(platform::FileSystem& fs) {
  platform::TextInput cfg(fs, "zzt.cfg");
  std::string line;
  for (int c = cfg.get(); c != -1 && c != '\r' && c != '\n'; c = cfg.get()) line.push_back(static_cast<char>(c));
  return line;
}

// Loads the world, or gives the reason it cannot be loaded.
std::optional<LoadedWorld> load_world(platform::FileSystem& fs, const std::string& file_name,
                                      std::string& reason) {
  LoadedWorld world;
  world.file_name = file_name;
  try {
    std::ifstream in(fs.resolve_existing(file_name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in || fs.is_directory(file_name)) {
      reason = "the file cannot be read";
      return std::nullopt;
    }
    world.bytes = content.str();
    world.info = world_format::read_world(world.bytes);
  } catch (const platform::RunTimeError& e) {
    reason = lower_first(platform::error_message(e.code()));
    return std::nullopt;
  } catch (const world_format::FormatError& e) {
    reason = e.what();
    return std::nullopt;
  }
  return world;
}

void write_at(platform::Screen& screen, int row, int column, const std::string& text) {
  screen.locate(row, column);
  screen.write(text);
}

void clear_row(platform::Screen& screen, int row) {
  write_at(screen, row, 1, std::string(platform::Screen::columns, ' '));
}

void show_message(platform::Screen& screen, const std::string& text) {
  clear_row(screen, message_row);
  write_at(screen, message_row, 3, text);
}

void show_world(platform::Screen& screen, const LoadedWorld& world) {
  screen.set_colors(text_colour, background_colour);
  screen.clear_all();
  screen.set_colors(highlight_colour, background_colour);
  write_at(screen, 2, 3, "ZZT - game stand-in");
  screen.set_colors(text_colour, background_colour);
  write_at(screen, 4, 3, "World:       " + world.info.name);
  write_at(screen, 5, 3, "File:        " + world.file_name);
  write_at(screen, 6, 3, "Boards:      " + std::to_string(world.info.board_count));
  write_at(screen, 7, 3,
           "Title board: " + (world.info.board_names.empty() ? std::string() : world.info.board_names[0]));
  write_at(screen, 10, 3, "S  Save game");
  write_at(screen, 11, 3, "Q  Quit");
}

// The game's name prompt: SAVED to begin with, replaced by what is typed;
// up to 8 characters A-Z, 0-9 and "-", shown in capitals; backspace; ENTER
// accepts, ESC cancels (an empty name too).
std::optional<std::string> ask_save_name(platform::Console& console) {
  auto& screen = console.screen();
  std::string name = default_save_name;
  bool typed = false;
  for (;;) {
    clear_row(screen, prompt_row);
    write_at(screen, prompt_row, 3, "Save game: ");
    screen.set_colors(highlight_colour, background_colour);
    screen.write(name);
    screen.set_colors(text_colour, background_colour);
    std::uint8_t key = console.read_key();
    if (key == 13) break;
    if (key == 27) return std::nullopt;
    if (key == 8) {
      if (!name.empty()) name.pop_back();
      typed = true;
      continue;
    }
    char c = static_cast<char>(std::toupper(key));
    bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) continue;
    if (!typed) name.clear();
    typed = true;
    if (name.size() < save_name_limit) name.push_back(c);
  }
  if (name.empty()) return std::nullopt;
  return name;
}

void save_game(platform::Console& console, platform::FileSystem& fs, const LoadedWorld& world) {
  auto& screen = console.screen();
  show_message(screen, "");
  auto name = ask_save_name(console);
  clear_row(screen, prompt_row);
  if (!name) {
    show_message(screen, "Not saved.");
    return;
  }
  std::string file_name = *name + ".SAV";
  try {
    // The old save stays whole until the new one is complete.
    platform::ReplacingTextOutput out(fs, file_name);
    out.write(world_format::make_saved_game(world.bytes));
    out.commit();
  } catch (const platform::RunTimeError& e) {
    show_message(screen, "Cannot save " + file_name + ": " + lower_first(platform::error_message(e.code())) +
                             ". Try again or another name.");
    return;
  }
  show_message(screen, "Saved " + file_name);
}

void play(platform::Console& console) {
  auto& fs = platform::dos();
  auto& screen = console.screen();

  std::string failure;
  std::optional<LoadedWorld> world;
  try {
    std::string name = configured_world(fs);
    if (name.empty()) {
      failure = "ZZT: zzt.cfg names no world on its first line";
    } else {
      std::string reason;
      world = load_world(fs, name + ".ZZT", reason);
      if (!world) failure = "ZZT: cannot load world " + name + ".ZZT: " + reason;
    }
  } catch (const platform::RunTimeError& e) {
    failure = "ZZT: cannot read zzt.cfg: " + lower_first(platform::error_message(e.code()));
  }

  if (!world) {
    screen.set_colors(dos_colours);
    screen.clear_all();
    write_at(screen, 1, 1, failure);
    write_at(screen, 2, 1, "Press a key...");
    console.read_key();
    screen.new_line();
    platform::exit_program(1);
  }

  show_world(screen, *world);
  for (;;) {
    std::uint8_t key = static_cast<std::uint8_t>(std::toupper(console.read_key()));
    if (key == 'S') save_game(console, fs, *world);
    else if (key == 'Q') break;
  }
  screen.set_colors(dos_colours);
  screen.clear_all();
}

// The game's own frame: an error that play does not handle itself ends the
// game with its message under what the screen shows and exit status 1; the
// end of keyboard input ends it with a note on standard error and status 2.
int run_game() {
  auto& console = platform::Console::instance();
  std::string failure;
  try {
    play(console);
    return 0;
  } catch (const platform::RunTimeError& e) {
    failure = "ZZT: " + platform::error_message(e.code());
  } catch (const std::bad_alloc&) {
    failure = "ZZT: " + platform::error_message(platform::error_code::out_of_memory);
  } catch (const platform::EndOfInput&) {
    std::cerr << "ZZT: the keyboard input ended while the program waited for a key." << std::endl;
    return 2;
  }
  auto& screen = console.screen();
  screen.new_line();
  screen.write(failure);
  screen.new_line();
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return platform::run_program(argc, argv, run_game); }
