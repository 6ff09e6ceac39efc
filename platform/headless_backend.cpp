// The headless console: keys from standard input, one byte per read(2) so
// that nothing after a program's last key is taken from the next program,
// and the screen written as snapshots to KARVO_SCREEN_LOG. Nothing goes to
// standard output.
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/fd_io.h"

namespace platform {
namespace {

class HeadlessBackend final : public ConsoleBackend {
 public:
  HeadlessBackend() {
    if (const char* log = std::getenv("KARVO_SCREEN_LOG"); log && *log) log_path_ = log;
  }

  void show(const Screen&) override {}

  int read_byte() override {
    return fd_io::read_one_byte(0);
  }

  void before_key_wait(const Screen& screen) override { log(screen); }

  // Typed-ahead keys are not thrown away here: the bytes still waiting on
  // standard input are the answers scripted for later questions.
  void discard_pending_input() override {}

  void finish(const Screen& screen) override { log(screen); }

 private:
  void log(const Screen& screen) {
    if (!log_path_.empty()) append_screen_log(log_path_, screen);
  }

  std::string log_path_;
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform
