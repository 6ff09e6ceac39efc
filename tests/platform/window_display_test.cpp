// Which display the emulator's window goes to: SDL's video driver is always
// named after the display variable that is set, so that a display that has
// gone away makes the emulator fail at once; and what the user is told then.
#include "platform/window_display.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>

namespace {

// Both the constructor and the destructor walk this list. A variable that a case sets but that is
// not named here would stay set after the case.
constexpr const char* display_variables[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

// The variables of one case, the others unset, for the life of the object.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::string>& values) {
    for (const char* name : display_variables) {
      // The value is copied into a string before the variable is unset, as the pointer from getenv
      // may not outlive that. A variable that was not set gets no entry, while an empty one does.
      if (const char* old = std::getenv(name)) saved_[name] = old;
      ::unsetenv(name);
    }
    for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~Environment() {
    // Clearing comes first: a variable that the case set but that was unset before has no entry in
    // saved_, and so ends unset again.
    for (const char* name : display_variables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  // A copy would put the saved values back a second time, at the end of its own life.
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::map<std::string, std::string> saved_;
};

TEST(WindowDisplay, TheDriverIsNamedAfterTheDisplayAndAFailureSaysWhichOne) {
  const std::string sdl_said = "Couldn't open X11 display";
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::string driver;
    std::string why;  // with sdl_said
  };
  // The order of choice is SDL_VIDEODRIVER, then DISPLAY, then WAYLAND_DISPLAY, and an empty
  // display variable counts as one that is not set.
  const Case cases[] = {
      {"nothing set", {}, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"empty variables", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"X", {{"DISPLAY", ":7"}}, "x11", "DISPLAY is :7, but dosbox could not open a window there: " + sdl_said},
      {"X before Wayland", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "x11",
       "DISPLAY is :0, but dosbox could not open a window there: " + sdl_said},
      {"Wayland alone", {{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland",
       "WAYLAND_DISPLAY is wayland-0, but dosbox could not open a window there: " + sdl_said},
      {"the user's own choice", {{"SDL_VIDEODRIVER", "kmsdrm"}, {"DISPLAY", ":0"}}, "kmsdrm",
       "SDL_VIDEODRIVER is kmsdrm, but dosbox could not open a window there: " + sdl_said},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must outlive both checks, since the functions are given no environment of their own. It ends
    // with the pass, so no case sees the variables of the one before.
    Environment environment(c.environment);
    EXPECT_EQ(platform::window_video_driver(), c.driver);
    EXPECT_EQ(platform::why_no_window(sdl_said), c.why);
  }
}

TEST(WindowDisplay, TheEmulatorsOutputTellsWhenSdlOpenedNoWindow) {
  struct Case {
    const char* output;
    const char* failure;
  };
  // The reason is what follows "Can't init SDL" on its line, without the line end, be it LF or CR
  // LF. With no reason there the answer is "no window", and output without that error gives an
  // empty string.
  const Case cases[] = {
      {"DOSBox version 0.74-3\n---\nExit to error: Can't init SDL Couldn't open X11 display\n",
       "Couldn't open X11 display"},
      {"DOSBox version 0.74-3\r\n---\r\nExit to error: Can't init SDL No available video device\r\n",
       "No available video device"},
      {"Exit to error: Can't init SDL\n", "no window"},
      {"DOSBox version 0.74-3\n---\nMIDI:Opened device:none\n", ""},
      {"Exit to error: DOS:Can't find a free MCB\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::window_failure(c.output), c.failure) << c.output;
}

}  // namespace
