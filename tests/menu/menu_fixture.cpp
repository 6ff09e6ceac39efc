/*
 * Builds a small on-disk drive for the menu program, runs the program on it and describes the rows
 * its screens should show. The constructor writes a complete set of menu files, so a test replaces
 * or removes just what its case is about before calling run. A run hands back the result and the
 * logged screens, which the row helpers at the end compare with expected text and attributes.
 */
#include "tests/menu/menu_fixture.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace menu_test {

const test_support::ScreenSnapshot& MenuRun::before_last_key() const {
  if (screens.size() < 2) throw std::runtime_error("fewer than two screens were logged");
  // With three screens logged this is index 1; the last one, index 2, is what final_screen
  // returns.
  return screens[screens.size() - 2];
}

const test_support::ScreenSnapshot& MenuRun::final_screen() const {
  if (screens.empty()) throw std::runtime_error("no screen was logged");
  return screens.back();
}

MenuDrive::MenuDrive() {
  fs::create_directories(root() / "ZZT");
  write("KARVO.CFG", "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nNONE\r\n");
  write("EXCLUDE", "NOTHING\r\n");
  write("LASTSG", " 1 \r\n");
  write("WORLDS", "WELCOME\r\n");
  write("DESC", "WELCOME\r\nWelcome to Karvo\r\n");
  write("SAVES", "WELCOME\r\nSG0000\r\nSAVED\r\n");
  set_listing("ZZT.EXE\r\n");
  // A stand-in for the command shell: whatever the command, it lays down
  // the listing of the ZZT directory that the directory scan reads.
  const fs::path shell = root() / "COMMAND.COM";
  // The paths are fixed in the script now, but the listing is looked up each time it runs, so a
  // later set_listing still takes effect. Without a listing the script writes nothing.
  test_support::write_file(shell, "#!/bin/sh\nif [ -f '" + (drive_.work() / "listing").string() +
                                      "' ]; then cp '" + (drive_.work() / "listing").string() +
                                      "' '" + (menu_dir() / "ZZTLIST").string() + "'; fi\n");
  fs::permissions(shell, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

void MenuDrive::write(const std::string& name, const std::string& bytes) const {
  drive_.put("KARVO/" + name, bytes);
}

std::string MenuDrive::read(const std::string& name) const { return drive_.get("KARVO/" + name); }

void MenuDrive::remove(const std::string& name) const { drive_.remove("KARVO/" + name); }

bool MenuDrive::exists(const std::string& name) const { return drive_.has("KARVO/" + name); }

std::vector<std::pair<std::string, std::string>> MenuDrive::menu_files() const {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(menu_dir())) {
    files.emplace_back(entry.path().filename().string(), test_support::read_file(entry.path()));
  }
  // Directory iteration has no fixed order; sorting by name lets two results be compared directly.
  std::sort(files.begin(), files.end());
  return files;
}

void MenuDrive::set_listing(const std::string& bytes, bool write_listing) const {
  const fs::path listing = drive_.work() / "listing";
  if (write_listing) {
    test_support::write_file(listing, bytes);
  } else {
    fs::remove(listing);
    // A ZZTLIST left by an earlier run would otherwise still be there to be read.
    remove("ZZTLIST");
  }
}

void MenuDrive::write_numbered_worlds(int count) const {
  std::string worlds;
  for (int i = 1; i <= count; ++i) worlds += "W" + std::to_string(i) + "\r\n";
  write("WORLDS", worlds);
}

MenuRun MenuDrive::run(const std::string& keys, const std::string& tail) const {
  auto run = drive_.run(test_support::bin_dir() / "karvoexe", {}, keys, menu_dir(),
                        {{"KARVO_COMMAND_TAIL", tail}, {"COMSPEC", "C:\\COMMAND.COM"}});
  return {std::move(run.result), std::move(run.screens)};
}


std::string row_attributes(const test_support::ScreenSnapshot& screen, int row) {
  // Row 0 wraps to a huge index, so at() throws instead of reading outside the screen.
  return screen.attributes.at(static_cast<std::size_t>(row - 1));
}

std::string uniform_row(const char* cell) {
  std::string row;
  for (int i = 0; i < 80; ++i) row += cell;
  return row;
}

std::string padded(const std::string& text) {
  std::string row = text;
  if (row.size() < 80) row.append(80 - row.size(), ' ');
  return row;
}

std::string menu_row(const std::string& name, const std::string& title, int number) {
  std::string row = name;
  // resize cuts as well as pads: a 26-letter name keeps its first 19 characters, and the title
  // always starts in column 20.
  row.resize(19, ' ');
  row += title;
  // Leaves the title 69 - 19 = 50 columns; a longer one is cut.
  row.resize(69, ' ');
  row += " " + std::to_string(number) + " ";
  return padded(row);
}

std::vector<int> highlighted_rows(const test_support::ScreenSnapshot& screen) {
  std::vector<int> rows;
  const std::string highlight = uniform_row(highlight_cell);
  // Row 1 is left out because the help line has the same colours as the highlight.
  for (int row = 2; row <= 25; ++row) {
    if (row_attributes(screen, row) == highlight) rows.push_back(row);
  }
  return rows;
}

}  // namespace menu_test
