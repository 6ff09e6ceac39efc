#pragma once
// The PC's colour byte as a terminal's SGR colours, the one translation of
// the project: the terminal backend paints the screen with it and `karvo
// show` draws a board with it.
#include <cstdint>
#include <string>

namespace platform {

// "ESC[0;...m" setting the foreground (0-15, 8-15 as the terminal's bright
// colours), the background (bits 4-6) and blink (bit 7). The PC numbers
// blue 1 and red 4, the terminal red 1 and blue 4.
std::string sgr(std::uint8_t attribute);

// Back to the terminal's own colours.
inline constexpr const char* sgr_reset = "\x1b[0m";

}  // namespace platform
