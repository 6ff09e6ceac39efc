#pragma once
// A console backend for the shared helpers' tests: a keyboard that types the
// given bytes and then ends, noting in an optional log what the program
// asked of it; and a screen row read back as text.
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/screen.h"
#include "tests/support/screen_text.h"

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

using test_support::row_text;

}  // namespace common_test
