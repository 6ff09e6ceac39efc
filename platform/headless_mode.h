#pragma once
// Which console a screen program gets: the terminal backend, or the
// headless one that scripts and tests drive (see console.h).

namespace platform {

// Whether screens go to the headless backend: KARVO_CONSOLE=headless, or
// standard input is no terminal to draw on.
bool headless_console();

}  // namespace platform
