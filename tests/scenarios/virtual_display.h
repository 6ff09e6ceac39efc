#pragma once
// Displays for the scenarios of the emulator's window: one that has gone
// away, and a real one of its own (Xvfb) on which dosbox opens its window.
#include <string>

namespace scenarios {

// A DISPLAY value at which no X server answers (nothing listens at its
// socket): what a desktop session that has ended leaves behind.
std::string gone_display();

// An X server without a screen (Xvfb) for the life of the object, on a
// display number it picks itself. Tests skip when Xvfb is not installed
// (VirtualDisplay::available()).
class VirtualDisplay {
 public:
  static bool available();
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace scenarios
