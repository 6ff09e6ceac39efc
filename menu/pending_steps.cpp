// Placeholders for the steps whose sources are not in the tree yet, so that
// the menu library links meanwhile. Each one drops out by itself as soon as
// its real source exists; this file goes once all of them are in.
#include "menu/menu_program.h"
#include "platform/run_time_error.h"

namespace menu {

#if !__has_include("launch.cpp")
void launch_world(MenuProgram&, const std::string& world_name) {
  throw platform::RunTimeError(platform::error_code::illegal_function_call,
                               "launch_world not built yet: " + world_name);
}
#endif

#if !__has_include("cleanup.cpp")
void restore_after_launch(MenuProgram&) {}
#endif

#if !__has_include("world_detection.cpp")
void detect_new_worlds(MenuProgram& program) {
  program.show("Reading ZZT directory...");
  program.error_report_armed = true;
}
#endif

#if !__has_include("saved_game_detection.cpp")
void detect_new_saved_games(MenuProgram& program) { program.screen().clear_window(); }
std::string saved_game_number(MenuProgram&, long counter) { return std::to_string(counter); }
#endif

#if !__has_include("archive_commands.cpp")
void run_archiver(MenuProgram&, std::string_view) {}
void sort_world_list(MenuProgram&) {}
#endif

}  // namespace menu
