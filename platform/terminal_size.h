#pragma once
// The size of the terminal a screen program draws on: the PC screen needs
// 80 x 25. A smaller window is first asked to grow (xterm's window-size
// sequence; terminals that ignore it are no worse off), and one that stays
// too small gets a clear refusal.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  bool fits_the_screen() const;  // at least 80 x 25
};

// The size of the terminal on `fd`, if it tells one.
std::optional<TerminalSize> terminal_size(int fd);

// Makes sure the terminal on `fd` holds the 80 x 25 screen: when it is
// smaller, asks it to grow and looks again for a short while. Returns the
// size at the end (nothing when the terminal tells none).
std::optional<TerminalSize> grow_to_the_screen(int fd);

// `text` broken into lines of at most `width` columns between words (a word
// longer than a line stands on its own line, cut); every line ends in "\r\n".
std::string wrap_words(std::string_view text, int width);

// The refusal for a terminal of `size`, wrapped to its width.
std::string too_small_message(const TerminalSize& size);

}  // namespace platform
