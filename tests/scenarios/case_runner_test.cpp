// Runs the end-to-end cases of tests/cases: each folder is one command typed
// at the DOS prompt in C:\KARVO on a fresh drive, with the keys to type and
// what the drive and the screen must hold afterwards (tests/cases/README.md
// gives the format). Every mismatch is reported as a unified diff of the
// expected and the actual text, so a failing case shows what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <memory>

#include "tests/support/test_drive.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::find_entry;  // the entry named in any case, as DOS finds it
using test_support::read_file;
using test_support::write_file;

const fs::path cases_root = KARVO_SOURCE_DIR "/tests/cases";

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The case folders, in name order; a leading underscore keeps one out.
std::vector<std::string> case_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(cases_root, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name[0] != '_' && name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of a case file that carry something: blank lines and lines
// starting with '#' are comments.
std::vector<std::string> content_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(file));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty() || trim(line)[0] == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

// Words separated by blanks; a word in double quotes may hold blanks.
struct Word {
  std::string text;
  bool quoted = false;
};
std::vector<Word> quoted_words(const std::string& line) {
  std::vector<Word> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      const auto end = line.find('"', i + 1);
      if (end == std::string::npos) throw std::runtime_error("unclosed quote in: " + line);
      out.push_back({line.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else {
      const auto end = line.find_first_of(" \t", i);
      out.push_back({line.substr(i, end == std::string::npos ? std::string::npos : end - i), false});
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  for (auto& word : quoted_words(line)) out.push_back(std::move(word.text));
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The keys file: its line ends are layout only and lines starting with '#'
// are comments; \r (ENTER), \n, \t, \e (escape), \\ and \xHH stand for
// their bytes, every other character for itself.
std::string decode_keys(const std::string& text) {
  std::string keys;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 == line.size()) {
        keys += line[i];
        continue;
      }
      const char e = line[++i];
      if (e == 'r') keys += '\r';
      else if (e == 'n') keys += '\n';
      else if (e == 't') keys += '\t';
      else if (e == 'e') keys += '\x1b';
      else if (e == '\\') keys += '\\';
      else if (e == 'x' && i + 2 < line.size() && hex_digit(line[i + 1]) >= 0 && hex_digit(line[i + 2]) >= 0) {
        keys += static_cast<char>(hex_digit(line[i + 1]) * 16 + hex_digit(line[i + 2]));
        i += 2;
      } else {
        throw std::runtime_error(std::string("unknown escape \\") + e + " in the keys file");
      }
    }
  }
  return keys;
}

// Bytes as readable text for a diff: CR LF shows as "\r" at the line end,
// other control bytes and bytes from 127 on as \xHH.
std::string visible(const std::string& bytes) {
  std::string out;
  char buffer[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += "\\r\n";
      ++i;
    } else if (c == '\n') {
      out += '\n';
    } else if (c < 0x20 || c >= 0x7f) {
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Sixteen bytes a line, with the offset and the printable characters.
std::string hex_dump(const std::string& bytes) {
  std::string out;
  char buffer[32];
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    std::snprintf(buffer, sizeof buffer, "%08zx:", line);
    out += buffer;
    std::string text;
    for (std::size_t i = line; i < line + 16; ++i) {
      if (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::snprintf(buffer, sizeof buffer, " %02x", c);
        out += buffer;
        text += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '.';
      } else {
        out += "   ";
      }
    }
    out += "  |" + text + "|\n";
  }
  return out;
}

// A path below the drive root, each part found without regard to case;
// parts that do not exist are kept as written.
fs::path resolve(const fs::path& root, const fs::path& relative) {
  return test_support::resolve_entry(root, relative);
}

class Case {
 public:
  explicit Case(const std::string& name) : dir_(cases_root / name) {}
  bool has(const std::string& file) const { return fs::exists(dir_ / file); }
  fs::path operator/(const std::string& file) const { return dir_ / file; }

 private:
  fs::path dir_;
};

class CaseRun : public ::testing::TestWithParam<std::string> {
 protected:
  fs::path root() const { return drive_->root(); }
  fs::path menu() const { return resolve(root(), "KARVO"); }

  // A unified diff of two texts; empty when they are equal.
  std::string diff(const std::string& label, const std::string& expected, const std::string& actual) {
    if (expected == actual) return "";
    const fs::path a = drive_->work() / "expected.txt";
    const fs::path b = drive_->work() / "actual.txt";
    write_file(a, expected);
    write_file(b, actual);
    auto result = test_support::run("/usr/bin/diff", {"-u", "--label", "expected " + label, "--label",
                                                       "actual " + label, a.string(), b.string()});
    return result.output.empty() ? "(the texts differ, but diff printed nothing: " + result.errors + ")"
                                 : result.output;
  }

  void expect_same(const std::string& label, const std::string& expected, const std::string& actual) {
    const std::string shown = diff(label, expected, actual);
    if (!shown.empty()) ADD_FAILURE() << label << " differs:\n" << shown;
  }

  // The drive as the setup program leaves it, or the kit as delivered.
  void lay_out_drive(const Case& c) {
    const std::string form = c.has("setup") ? trim(read_file(c / "setup")) : "installed";
    if (form != "installed" && form != "kit")
      throw std::runtime_error("setup holds \"" + form + "\"; it takes \"installed\" or \"kit\"");
    drive_ = std::make_unique<test_support::TestDrive>(
        form == "kit" ? test_support::TestDrive::Layout::kit : test_support::TestDrive::Layout::installed);
  }

  // The remove file: drive paths, one a line, of entries of the kit taken
  // away before the run (found in any case); a path that is not there is a
  // mistake of the case.
  void remove_kit_files(const Case& c) {
    if (!c.has("remove")) return;
    for (const auto& line : content_lines(c / "remove")) {
      const fs::path entry = resolve(root(), trim(line));
      if (!fs::exists(entry)) throw std::runtime_error("remove: " + line + " is not on the drive");
      fs::remove_all(entry);
    }
  }

  // The case's drive/ files over the drive, each replacing an entry of any case.
  void copy_drive_files(const Case& c) {
    if (!c.has("drive")) return;
    for (const auto& entry : fs::recursive_directory_iterator(c / "drive")) {
      if (!entry.is_regular_file()) continue;
      const fs::path relative = fs::relative(entry.path(), c / "drive");
      const fs::path folder = resolve(root(), relative.parent_path());
      fs::create_directories(folder);
      const fs::path old = find_entry(folder, relative.filename().string());
      if (!old.empty()) fs::remove(old);
      fs::copy_file(entry.path(), folder / relative.filename());
    }
  }

  // The worlds file: "PATH NAME [--boards N] [--saved]" a line, made by makeworld.
  void make_worlds(const Case& c) {
    if (!c.has("worlds")) return;
    for (const auto& line : content_lines(c / "worlds")) {
      auto arguments = words(line);
      if (arguments.size() < 2) throw std::runtime_error("worlds: a line needs PATH and NAME: " + line);
      const fs::path target = resolve(root(), arguments[0]);
      fs::create_directories(target.parent_path());
      arguments[0] = target.string();
      auto result = test_support::run(test_support::bin_dir() / "makeworld", arguments);
      if (result.exit_status != 0) throw std::runtime_error("makeworld " + line + ": " + result.errors);
    }
  }

  // The bytes file: "PATH [POSITION PIECE...]" a line. After the run the
  // file holds what it held before, with the pieces (hex bytes or "quoted
  // text") written from the 1-based POSITION on.
  struct Patch {
    std::string path;
    std::string expected;
  };
  std::vector<Patch> expected_patches(const Case& c) {
    std::vector<Patch> patches;
    if (!c.has("bytes")) return patches;
    for (const auto& line : content_lines(c / "bytes")) {
      const auto fields = quoted_words(line);
      if (fields.empty()) continue;
      const fs::path file = resolve(root(), fields[0].text);
      if (!fs::exists(file)) throw std::runtime_error("bytes: " + fields[0].text + " is not on the drive before the run");
      Patch patch{fields[0].text, read_file(file)};
      if (fields.size() > 1) {
        const unsigned long position = std::stoul(fields[1].text);
        if (position < 1) throw std::runtime_error("bytes: positions count from 1: " + line);
        std::size_t at = position - 1;
        for (std::size_t i = 2; i < fields.size(); ++i) {
          std::string piece = fields[i].text;
          if (!fields[i].quoted) {
            if (piece.size() != 2 || hex_digit(piece[0]) < 0 || hex_digit(piece[1]) < 0)
              throw std::runtime_error("bytes: \"" + piece + "\" is neither a hex byte nor quoted text: " + line);
            piece = std::string(1, static_cast<char>(hex_digit(piece[0]) * 16 + hex_digit(piece[1])));
          }
          if (patch.expected.size() < at + piece.size()) patch.expected.resize(at + piece.size(), '\0');
          patch.expected.replace(at, piece.size(), piece);
          at += piece.size();
        }
      }
      patches.push_back(std::move(patch));
    }
    return patches;
  }

  test_support::RunResult run_command(const Case& c) {
    const std::string line = trim(read_file(c / "cmd"));
    const std::string keys = c.has("keys") ? decode_keys(read_file(c / "keys")) : "";
    return drive_->run(root() / "COMMAND.COM", {"/C", line}, keys, menu(), {}, 120).result;
  }

  void check_files(const Case& c) {
    if (!c.has("expected")) return;
    for (const auto& entry : fs::recursive_directory_iterator(c / "expected")) {
      if (!entry.is_regular_file()) continue;
      const fs::path relative = fs::relative(entry.path(), c / "expected");
      const fs::path actual = resolve(root(), relative);
      const std::string label = relative.generic_string();
      if (!fs::is_regular_file(actual)) {
        ADD_FAILURE() << label << " is not on the drive; expected:\n" << visible(read_file(entry.path()));
        continue;
      }
      expect_same(label, visible(read_file(entry.path())), visible(read_file(actual)));
    }
  }

  void check_patches(const std::vector<Patch>& patches) {
    for (const auto& patch : patches) {
      const fs::path actual = resolve(root(), patch.path);
      if (!fs::is_regular_file(actual)) {
        ADD_FAILURE() << patch.path << " is gone from the drive";
        continue;
      }
      expect_same(patch.path + " (hex)", hex_dump(patch.expected), hex_dump(read_file(actual)));
    }
  }

  // The members file: "PATH: NAME..." a line; an archive's member names as
  // unzip -Z1 gives them, or a folder's entry names, both sorted.
  void check_members(const Case& c) {
    if (!c.has("members")) return;
    for (const auto& line : content_lines(c / "members")) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) throw std::runtime_error("members: no colon in: " + line);
      const std::string path = trim(line.substr(0, colon));
      auto expected = words(line.substr(colon + 1));
      std::sort(expected.begin(), expected.end());
      const fs::path actual_path = resolve(root(), path);
      std::vector<std::string> actual;
      if (fs::is_directory(actual_path)) {
        for (const auto& entry : fs::directory_iterator(actual_path)) actual.push_back(entry.path().filename().string());
      } else if (fs::is_regular_file(actual_path)) {
        actual = test_support::archive_members(actual_path);
      } else {
        ADD_FAILURE() << path << " is not on the drive";
        continue;
      }
      std::sort(actual.begin(), actual.end());
      auto lines = [](const std::vector<std::string>& names) {
        std::string text;
        for (const auto& name : names) text += name + "\n";
        return text;
      };
      expect_same(path + " (members)", lines(expected), lines(actual));
    }
  }

  // The screen file against the last snapshot of the screen log, and each
  // screen.K against snapshot K (from 1: one is taken before every key read
  // and at the end of every screen program). Trailing blanks of every row
  // and the empty rows at the bottom do not count.
  void check_screens(const Case& c) {
    std::vector<std::pair<std::string, std::size_t>> wanted;  // file, snapshot (0: the last)
    for (const auto& entry : fs::directory_iterator(c / ".")) {
      const std::string name = entry.path().filename().string();
      if (name == "screen") wanted.emplace_back(name, 0);
      else if (name.rfind("screen.", 0) == 0) wanted.emplace_back(name, std::stoul(name.substr(7)));
    }
    if (wanted.empty()) return;
    std::sort(wanted.begin(), wanted.end());
    auto normal = [](const std::vector<std::string>& rows) {
      std::vector<std::string> kept;
      for (auto row : rows) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        kept.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
      }
      while (!kept.empty() && kept.back().empty()) kept.pop_back();
      std::string text;
      for (const auto& row : kept) text += row + "\n";
      return text;
    };
    const auto snapshots = fs::exists(screen_log()) ? test_support::read_screen_log(screen_log())
                                                    : std::vector<test_support::ScreenSnapshot>{};
    for (const auto& [file, number] : wanted) {
      if (snapshots.empty() || number > snapshots.size()) {
        ADD_FAILURE() << file << ": the run left " << snapshots.size() << " screen snapshots";
        continue;
      }
      std::vector<std::string> expected;
      std::istringstream in(read_file(c / file));
      for (std::string row; std::getline(in, row);) expected.push_back(row);
      const auto& shown = number == 0 ? snapshots.back() : snapshots[number - 1];
      expect_same(file, normal(expected), normal(shown.text));
    }
  }

  // The output file: the standard output of the whole run (what the batch
  // files print after the programs end), compared in the visible form.
  void check_output(const Case& c, const std::string& output) {
    if (!c.has("output")) return;
    expect_same("standard output", visible(read_file(c / "output")), visible(output));
  }

  // Standard error must stay empty unless the case gives an errors file: a
  // program that ran out of keys says so there, while the batch files carry
  // on and COMMAND.COM still ends with status 0.
  void check_errors(const Case& c, const std::string& errors) {
    const std::string expected = c.has("errors") ? read_file(c / "errors") : "";
    expect_same("standard error", visible(expected), visible(errors));
  }

  fs::path screen_log() const { return drive_->screen_log(); }

  std::unique_ptr<test_support::TestDrive> drive_;
};

TEST_P(CaseRun, LeavesTheDriveAndTheScreenAsExpected) {
  const Case c(GetParam());
  ASSERT_TRUE(c.has("cmd")) << "the case folder " << GetParam() << " has no cmd file";
  lay_out_drive(c);
  remove_kit_files(c);
  copy_drive_files(c);
  make_worlds(c);
  const auto patches = expected_patches(c);

  const auto result = run_command(c);
  const int expected_status = c.has("status") ? std::stoi(trim(read_file(c / "status"))) : 0;
  EXPECT_EQ(result.exit_status, expected_status) << "the run ended with status " << result.exit_status
                                   << "\nstandard output:\n" << visible(result.output)
                                   << "\nstandard error:\n" << result.errors;

  check_files(c);
  check_patches(patches);
  check_members(c);
  check_screens(c);
  check_output(c, result.output);
  check_errors(c, result.errors);
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseRun, ::testing::ValuesIn(case_names()), test_name);

}  // namespace
