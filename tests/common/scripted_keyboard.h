#pragma once
// A console backend for the shared helpers' tests: a keyboard that types the
// given bytes and then ends, noting in an optional log what the program
// asked of it; and a screen row read back as text.
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/screen.h"

namespace common_test {

class ScriptedKeyboard : public platform::ConsoleBackend {
 public:
  explicit ScriptedKeyboard(std::string keys, std::string* log = nullptr)
      : keys_(keys.begin(), keys.end()), log_(log) {}
  void show(const platform::Screen&) override {}
  int read_byte() override {
    if (keys_.empty()) {
      note("[end]");
      return -1;
    }
    int c = static_cast<unsigned char>(keys_.front());
    keys_.pop_front();
    note("[key]");
    return c;
  }
  void before_key_wait(const platform::Screen&) override {}
  void discard_pending_input() override {
    note("[discard]");
    keys_.clear();
  }
  void finish(const platform::Screen&) override {}

 private:
  void note(const char* what) {
    if (log_) *log_ += what;
  }
  std::deque<char> keys_;
  std::string* log_;
};

// The text of a screen row without its trailing blanks.
inline std::string row_text(const platform::Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= platform::Screen::columns; ++column) {
    text += static_cast<char>(screen.character_at(row, column));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace common_test
