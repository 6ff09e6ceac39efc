/*
 * Decides afresh at each call; other KARVO_CONSOLE values leave the choice to standard input.
 */
#include "platform/headless_mode.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace platform {

bool headless_console() {
  const char* mode = std::getenv("KARVO_CONSOLE");
  return (mode && std::string_view(mode) == "headless") || !::isatty(0);
}

}  // namespace platform
