#include "platform/emulator.h"

#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/terminal_size.h"
#include "platform/text_console.h"

namespace platform {

namespace {

constexpr std::size_t kReportedLines = 6;

// A line without terminal controls: the emulator's text-mode video driver
// draws with escape sequences that would act on the user's terminal.
std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B && i + 1 < text.size()) {
      const char kind = text[++i];
      if (kind == '[') {  // CSI: up to its final byte
        while (i + 1 < text.size() && !(text[i + 1] >= 0x40 && text[i + 1] <= 0x7E)) ++i;
        ++i;
      } else if (kind == ']') {  // OSC: up to BEL or ESC backslash
        while (i + 1 < text.size() && text[i + 1] != '\a' && text[i + 1] != 0x1B) ++i;
        ++i;
        if (i < text.size() && text[i] == 0x1B) ++i;
      }
      continue;
    }
    if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

std::string no_display_message(const std::string& program, const std::string& why_none) {
  return program +
         " is a DOS program; it runs in dosbox, which needs a graphical display, and there is none here (" +
         why_none + "). Start Karvo from a terminal on your desktop to play it.";
}

std::string window_note(const std::string& program) {
  return program + " runs in the dosbox window; Karvo goes on when it ends.";
}

std::string no_emulator_message(const std::string& program, const std::string& reason) {
  return program + " is a DOS program; it runs in dosbox, which could not be started (" + reason +
         "). Install dosbox (the Debian package \"dosbox\") to play it.";
}

std::filesystem::path emulator_log_path(const std::filesystem::path& drive_folder) {
  const std::filesystem::path folder = drive_folder.lexically_normal();
  if (!folder.has_filename() || folder == folder.root_path())
    return std::filesystem::temp_directory_path() / "karvo-dosbox.log";
  return folder / "DOSBOX.LOG";
}

bool emulator_failed(int status, const std::string& log_text) {
  return status != 0 || log_text.find("Exit to error:") != std::string::npos;
}

std::string emulator_failure_report(const std::string& program, int status, const std::string& log_text,
                                    const std::filesystem::path& log_path) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log_text.size()) {
    std::size_t end = log_text.find('\n', start);
    if (end == std::string::npos) end = log_text.size();
    std::string line = printable(std::string_view(log_text).substr(start, end - start));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  std::string report = "dosbox could not run " + program +
                       (status != 0 ? " (it ended with exit status " + std::to_string(status) + ")." : ".");
  if (lines.empty()) return report + " It said nothing (its output goes to " + log_path.string() + ").";
  report += " Its last messages:\n";
  for (std::size_t i = lines.size() > kReportedLines ? lines.size() - kReportedLines : 0; i < lines.size(); ++i)
    report += "  " + lines[i] + "\n";
  report += "All it said is kept in " + log_path.string() + ".";
  return report;
}

void tell_and_wait_for_a_key(const std::string& text) {
  const auto size = terminal_size(2);
  const int width = size ? size->columns : 80;
  // Lines of the text are kept; each is broken between words.
  std::string shown;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    shown += line.rfind("  ", 0) == 0 ? line + "\r\n" : wrap_words(line, width);
    start = end + 1;
  }
  write_error_text(shown);
  if (headless_console() || !::isatty(0)) return;
  write_error_text("Press a key to go on...");
  read_text_key();
  write_error_text("\r\n");
}

}  // namespace platform
