/*
 * Picks the video driver from the environment and turns a failed window into words for the user.
 * window_failure() cuts SDL's reason out of the log, and why_no_window() can take that reason and
 * add the variable that named the display.
 */
#include "platform/window_display.h"

#include <cstdlib>

namespace platform {

namespace {

// An unset variable reads as an empty one, so callers need only one test.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string window_video_driver() {
  if (std::string chosen = variable("SDL_VIDEODRIVER"); !chosen.empty()) return chosen;
  if (!variable("DISPLAY").empty()) return "x11";
  if (!variable("WAYLAND_DISPLAY").empty()) return "wayland";
  return {};
}

std::string window_failure(std::string_view log_text) {
  constexpr std::string_view marker = "Can't init SDL";
  const auto at = log_text.find(marker);
  if (at == std::string_view::npos) return {};
  std::string_view said = log_text.substr(at + marker.size());
  said = said.substr(0, said.find_first_of("\r\n"));
  while (!said.empty() && said.front() == ' ') said.remove_prefix(1);
  while (!said.empty() && said.back() == ' ') said.remove_suffix(1);
  // An empty result means the marker was not found, so a marker without a reason still gets words.
  return said.empty() ? std::string("no window") : std::string(said);
}

std::string why_no_window(std::string_view sdl_said) {
  // Looked at in the same order as in window_video_driver(), so the variable named is the one that
  // decided.
  const std::string chosen = variable("SDL_VIDEODRIVER");
  const std::string x = variable("DISPLAY");
  const std::string wayland = variable("WAYLAND_DISPLAY");
  std::string named;
  if (!chosen.empty()) {
    named = "SDL_VIDEODRIVER is " + chosen;
  } else if (!x.empty()) {
    named = "DISPLAY is " + x;
  } else if (!wayland.empty()) {
    named = "WAYLAND_DISPLAY is " + wayland;
  } else {
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  return named + ", but dosbox could not open a window there" +
         (sdl_said.empty() ? std::string() : ": " + std::string(sdl_said));
}

}  // namespace platform
