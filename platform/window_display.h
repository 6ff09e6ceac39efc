#pragma once
// Which display the emulator's window goes to, and why there is none. SDL's
// video driver is always named: left to itself, SDL falls back from a
// display that has gone away to drawing the window as text art into the
// emulator's log, with no window at all; named, it fails at once, and the
// user is told that there is no display. (The display is not probed
// beforehand: SDL's own attempt is the one that counts, since a display
// can accept a connection and still refuse the client, and a probe that
// connects and leaves makes an X server without other clients reset.)
#include <string>
#include <string_view>

namespace platform {

// The user's own SDL_VIDEODRIVER, else x11 for DISPLAY, else wayland for
// WAYLAND_DISPLAY; empty when none is set.
std::string window_video_driver();

// What the emulator's output says when SDL could not open a window (the
// words after "Can't init SDL"); empty when it does not say so.
std::string window_failure(std::string_view log_text);

// Why there is no window, as a clause for the user: no display named, or
// the display named and what SDL said about it (`sdl_said`, from
// window_failure).
std::string why_no_window(std::string_view sdl_said = {});

}  // namespace platform
