// The console over a fake backend (keys from a byte string), the headless
// backend's screen log, and the terminal backend in a real terminal (tmux).
// Given --demo or --message, this test program is itself the screen
// program that the terminal tests run.
#include "platform/console.h"
#include "platform/program.h"
#include "platform/text_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/tmux.h"

namespace {

using platform::Console;
using platform::ConsoleBackend;
using platform::Screen;

std::filesystem::path self_path() { return std::filesystem::read_symlink("/proc/self/exe"); }

// The screen program of the terminal tests: a title bar as the suite's
// programs draw it, a key, a line, then it ends.
int demo() {
  Console& console = Console::instance();
  Screen& s = console.screen();
  s.set_colors(1, 15);
  s.clear_all();
  s.set_window(1, 5);
  s.set_colors(15, 1);
  s.locate(1, 1);
  s.write(std::string(80, ' '));
  s.locate(1, 1);
  s.write(std::string(35, ' ') + "Karvo demo");
  s.new_line();
  s.set_colors(0, 7);
  s.set_window(2, 25);
  s.write("Press a key");
  const int key = console.read_key();
  s.new_line();
  s.write("Key " + std::to_string(key));
  s.new_line();
  s.write("Name? ");
  const std::string name = console.read_line();
  s.write("Hello, " + name + ".");
  s.new_line();
  console.finish();
  return 0;
}

// A one-line message at the cursor, without clearing anything first.
int message() {
  Console& console = Console::instance();
  console.screen().write("Type KARVO to start the program!");
  console.screen().new_line();
  console.finish();
  return 0;
}

// The end of the menu program: a message, then a full row of blanks written
// without a line end.
int full_row() {
  Console& console = Console::instance();
  console.screen().write("End of program!");
  console.screen().new_line();
  console.screen().write(std::string(79, '=') + "|");
  console.finish();
  return 0;
}

class FakeBackend : public ConsoleBackend {
 public:
  explicit FakeBackend(std::string input, int* waits) : input_(input.begin(), input.end()), waits_(waits) {}
  void show(const Screen&) override {}
  int read_byte() override {
    if (input_.empty()) return -1;
    const int b = static_cast<unsigned char>(input_.front());
    input_.pop_front();
    return b;
  }
  void before_key_wait(const Screen&) override { ++*waits_; }
  void discard_pending_input() override {}
  void finish(const Screen&) override {}

 private:
  std::deque<char> input_;
  int* waits_;
};

std::string row_of(const Screen& s, int row) {
  std::string text;
  for (int c = 1; c <= Screen::columns; ++c) text += static_cast<char>(s.character_at(row, c));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Console, ReadKeySkipsKeysItDoesNotKnowAndEndsAtEndOfInput) {
  int waits = 0;
  Console console(std::make_unique<FakeBackend>("\x1b[200~\xE2\x82\xAC" "2\x1b[A\x1bOx\r\n", &waits));
  EXPECT_EQ(console.read_key(), '2');  // the paste bracket and the euro sign gave no key
  EXPECT_EQ(console.read_key(), 0);    // cursor up
  EXPECT_EQ(console.read_key(), '8');  // keypad 8
  EXPECT_EQ(console.read_key(), 13);   // CR LF is one ENTER
  EXPECT_THROW(console.read_key(), platform::EndOfInput);
  EXPECT_EQ(waits, 5);  // one wait (one headless snapshot) per key read
}

TEST(Console, ALoneEscapeAtTheEndOfInputIsTheEscapeKey) {
  int waits = 0;
  Console console(std::make_unique<FakeBackend>("\x1bq\x1b", &waits));
  EXPECT_EQ(console.read_key(), 27);
  EXPECT_EQ(console.read_key(), 'q');
  EXPECT_EQ(console.read_key(), 27);
}

TEST(Console, ReadLineEchoesAndBackspaceRemovesTheLastCharacter) {
  int waits = 0;
  // "abx", backspace, "c", a cursor key (no character), backspace on an
  // empty line at the start of the second line, then "é" typed as UTF-8.
  Console console(std::make_unique<FakeBackend>("abx\x7f" "c\x1b[D\r\b\b\xC3\xA9\r", &waits));
  Screen& s = console.screen();
  s.locate(5, 1);
  s.write("Enter new title:");
  EXPECT_EQ(console.read_line(), "abc");
  EXPECT_EQ(row_of(s, 5), "Enter new title:abc");
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(console.read_line(), "\x82");
  EXPECT_EQ(row_of(s, 5), "Enter new title:abc");  // backspace stayed on its own line
  EXPECT_EQ(row_of(s, 6), "\x82");
  EXPECT_EQ(waits, 2);  // one wait per line, not per key
  EXPECT_THROW(console.read_line(), platform::EndOfInput);
}

TEST(Console, ProgramOutputLandsInTheWindow) {
  int waits = 0;
  Console console(std::make_unique<FakeBackend>("", &waits));
  console.screen().set_window(2, 25);
  console.program_output("  adding: SG0001.SAV\r\n");
  EXPECT_EQ(row_of(console.screen(), 2), "  adding: SG0001.SAV");
  EXPECT_EQ(console.screen().cursor_row(), 3);
}

// Standard input replaced by a pipe for the duration of a test.
class StdinPipe {
 public:
  explicit StdinPipe(const std::string& bytes) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("write");
    close(fds[1]);
    saved_ = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
  }
  ~StdinPipe() {
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(HeadlessConsole, LogsASnapshotBeforeEveryKeyAndAtTheEndAndReadsNoFurther) {
  test_support::TempDir dir;
  const auto log = dir / "screen.log";
  setenv("KARVO_SCREEN_LOG", log.c_str(), 1);
  StdinPipe input("ab");
  {
    Console console(platform::make_headless_backend());
    unsetenv("KARVO_SCREEN_LOG");
    Screen& s = console.screen();
    s.set_colors(15, 1);
    s.write("\xC9 Karvo");
    s.set_colors(0, 7);
    s.locate(3, 5);
    EXPECT_EQ(console.read_key(), 'a');
    // The byte after the key is still on standard input for the next program.
    char next = 0;
    ASSERT_EQ(read(0, &next, 1), 1);
    EXPECT_EQ(next, 'b');
    EXPECT_THROW(console.read_key(), platform::EndOfInput);
    s.set_page(1);
    s.write("page one");
    console.finish();
  }
  const std::string text = test_support::read_file(log);
  std::string expected = "--- screen page=0 cursor=3,5\n╔ Karvo" + std::string(73, ' ') + "\n";
  for (int r = 2; r <= 25; ++r) expected += std::string(80, ' ') + "\n";
  expected += "--- attributes\n" + std::string("1F1F1F1F1F1F1F") + [] {
    std::string a;
    for (int i = 7; i < 80; ++i) a += "07";
    return a;
  }() + "\n";
  for (int r = 2; r <= 25; ++r) {
    std::string a;
    for (int i = 0; i < 80; ++i) a += "07";
    expected += a + "\n";
  }
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  const auto snapshots = test_support::read_screen_log(log);
  ASSERT_EQ(snapshots.size(), 3u);  // two key waits and the end
  EXPECT_EQ(snapshots[2].page, 1);
  EXPECT_EQ(snapshots[2].text[0].substr(0, 8), "page one");
  EXPECT_EQ(snapshots[2].cursor_column, 9);
}

TEST(HeadlessConsole, ALogThatCannotBeWrittenIsReportedOnceAndTheProgramGoesOn) {
  test_support::TempDir dir;
  const auto log = dir / "no-such-folder" / "screen.log";
  testing::internal::CaptureStderr();
  platform::append_screen_log(log.string(), Screen{});
  platform::append_screen_log(log.string(), Screen{});
  const std::string errors = testing::internal::GetCapturedStderr();
  const std::string message = "Cannot write the screen log " + log.string();
  ASSERT_NE(errors.find(message), std::string::npos) << errors;
  EXPECT_NE(errors.find("Check KARVO_SCREEN_LOG names a file that can be written."), std::string::npos);
  EXPECT_EQ(errors.find(message, errors.find(message) + 1), std::string::npos) << "reported twice: " << errors;
  EXPECT_FALSE(std::filesystem::exists(log));
}

TEST(TextConsole, LinesEndAtCrLfOrCrLfAndNothingIsReadAhead) {
  {
    StdinPipe input("one\r\ntwo\nthree\r\r\nfour");
    const std::optional<std::string> expected[] = {"one", "two", "three", "", "four", std::nullopt};
    for (const auto& line : expected) EXPECT_EQ(platform::read_text_line(), line);
  }
  {
    // After a CR the LF is not looked for: it stays on standard input, and
    // a key read next skips it as the rest of that line end.
    StdinPipe input("yes\r\nkz");
    EXPECT_EQ(platform::read_text_line(), "yes");
    EXPECT_EQ(platform::read_text_key(), 'k');
    char next = 0;
    ASSERT_EQ(read(0, &next, 1), 1);
    EXPECT_EQ(next, 'z');
    EXPECT_EQ(platform::read_text_key(), std::nullopt);
  }
}

// Runs this program with `option` in a shell that prints its exit status
// afterwards and stays, so the screen is read as the program left it.
std::string shell_line(const std::string& before, const std::string& option) {
  return before + "'" + self_path().string() + "' " + option + "; echo \"status=$?\"; sleep 60";
}

TEST(TerminalConsole, ShowsColoursReadsKeysAndLeavesTheScreenAsItIs) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::Tmux tmux("/bin/sh", {"-c", shell_line("", "--demo")}, {{"TERM", "xterm-256color"}});
  ASSERT_TRUE(tmux.wait_for("Press a key")) << tmux.last_capture();
  const std::string screen = tmux.capture(true);
  const std::string first_row = screen.substr(0, screen.find('\n'));
  // Bright white (97) on blue (44) for the title bar, and its text.
  EXPECT_NE(first_row.find("97"), std::string::npos) << first_row;
  EXPECT_NE(first_row.find("44"), std::string::npos) << first_row;
  EXPECT_NE(first_row.find("Karvo demo"), std::string::npos) << first_row;
  tmux.press("KP8");
  ASSERT_TRUE(tmux.wait_for("Name?")) << tmux.last_capture();
  tmux.type("h\xC3\xA9llo");
  tmux.press("BSpace");
  tmux.type("!");
  tmux.press("Enter");
  ASSERT_TRUE(tmux.wait_for("Hello, h\xC3\xA9ll!.")) << tmux.last_capture();
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.last_capture();
  const std::string end = tmux.capture();
  EXPECT_NE(end.find("Key 56"), std::string::npos) << end;  // the keypad 8 read as '8'
  EXPECT_EQ(end.substr(0, end.find('\n')), std::string(35, ' ') + "Karvo demo");  // no alternate screen
  // The shell goes on at the model's cursor: no line end was added at the end.
  EXPECT_NE(end.find("Hello, h\xC3\xA9ll!.\nstatus=0"), std::string::npos) << end;
}

TEST(TerminalConsole, AMessageWithoutAClearKeepsTheShellsTextAbove) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::Tmux tmux("/bin/sh", {"-c", shell_line("printf 'first line\\nsecond line\\n'; ", "--message")},
                          {{"TERM", "xterm-256color"}});
  ASSERT_TRUE(tmux.wait_for("status=")) << tmux.last_capture();
  // The message stands where the cursor was, and the shell goes on below it.
  const std::string expected = "first line\nsecond line\nType KARVO to start the program!\nstatus=0\n";
  EXPECT_EQ(tmux.capture().substr(0, expected.size()), expected);
}

TEST(TerminalConsole, AfterAFullLastRowTheShellGoesOnAtTheStartOfTheNextRow) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  // A terminal wider than the screen shows where the cursor was left.
  test_support::Tmux tmux("/bin/sh", {"-c", shell_line("", "--full-row")}, {{"TERM", "xterm-256color"}}, 100, 25);
  ASSERT_TRUE(tmux.wait_for("status=")) << tmux.last_capture();
  const std::string expected = "End of program!\n" + std::string(79, '=') + "|\nstatus=0\n";
  EXPECT_EQ(tmux.capture().substr(0, expected.size()), expected) << tmux.last_capture();
}

// A terminal without cursor addressing gets a plain refusal and not one
// escape sequence; the status ends a batch job as the size refusal does.
TEST(TerminalConsole, ADumbTerminalIsRefusedInPlainText) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::TempDir dir;
  const auto output = dir.path() / "output";
  test_support::Tmux tmux("/bin/sh", {"-c", shell_line("", "--message >'" + output.string() + "' 2>&1")},
                          {{"TERM", "dumb"}});
  ASSERT_TRUE(tmux.wait_for("status=")) << tmux.last_capture();
  EXPECT_NE(tmux.capture().find("status=130"), std::string::npos) << tmux.last_capture();
  const std::string written = test_support::read_file(output);
  EXPECT_NE(written.find("(TERM=dumb) cannot do."), std::string::npos) << written;
  EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
}

TEST(TerminalConsole, ASmallTerminalIsRefusedWithAMessage) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::Tmux tmux("/bin/sh", {"-c", shell_line("", "--message")}, {{"TERM", "xterm-256color"}}, 70, 20);
  ASSERT_TRUE(tmux.wait_for("status=")) << tmux.last_capture();
  // Broken between words at 70 columns, and the status that ends a batch job.
  EXPECT_NE(tmux.capture().find("Karvo needs a terminal window of at least 80x25 characters; this one\n"
                                "is 70x20. Enlarge the window and start Karvo again.\nstatus=130"),
            std::string::npos)
      << tmux.last_capture();
}

}  // namespace

int main(int argc, char** argv) {
  // As a screen program, it runs in the frame that every program's main has.
  if (argc == 2 && std::string(argv[1]) == "--demo") return platform::run_program(argc, argv, demo);
  if (argc == 2 && std::string(argv[1]) == "--message") return platform::run_program(argc, argv, message);
  if (argc == 2 && std::string(argv[1]) == "--full-row") return platform::run_program(argc, argv, full_row);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
