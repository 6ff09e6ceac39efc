/*
 * Keeps screen pictures as plain text files and compares them with what a test saw.
 * expect_stored_screen() either writes the file and returns without comparing, or reads it back
 * and checks the text and then the attributes. Differing lines are non-fatal failures, so one run
 * shows them all.
 */
#include "tests/support/expected_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace test_support {

namespace {

constexpr char text_heading[] = "--- text";
constexpr char attributes_heading[] = "--- attributes";

std::filesystem::path stored_file(const std::string& name) {
  return source_dir() / "tests" / "screens" / (name + ".screen");
}

std::string file_form(const ScreenPicture& picture) {
  std::string form = std::string(text_heading) + "\n";
  for (const std::string& line : picture.text) form += line + "\n";
  form += std::string(attributes_heading) + "\n";
  for (const std::string& line : picture.attributes) form += line + "\n";
  return form;
}

// Each heading switches `part` to the list that takes the lines after it; lines before the first
// heading are dropped.
ScreenPicture read_stored(const std::filesystem::path& file) {
  ScreenPicture picture;
  std::istringstream in(read_file(file));
  std::vector<std::string>* part = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line == text_heading)
      part = &picture.text;
    else if (line == attributes_heading)
      part = &picture.attributes;
    else if (part)
      part->push_back(line);
  }
  return picture;
}

void expect_lines(const char* what, const std::vector<std::string>& stored,
                  const std::vector<std::string>& seen) {
  EXPECT_EQ(seen.size(), stored.size()) << what << ": number of lines";
  for (std::size_t i = 0; i < std::min(stored.size(), seen.size()); ++i)
    EXPECT_EQ(seen[i], stored[i]) << what << " line " << i + 1;
}

}  // namespace

ScreenPicture picture_of(const ScreenSnapshot& snapshot) {
  return {snapshot.text, snapshot.attributes};
}

void expect_stored_screen(const std::string& name, const ScreenPicture& seen) {
  const std::filesystem::path file = stored_file(name);
  const char* update = std::getenv("KARVO_UPDATE_SCREENS");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(file.parent_path());
    write_file(file, file_form(seen));
    return;
  }
  // A failed ASSERT returns from this function only, so the missing file is not read, but the
  // calling test goes on.
  ASSERT_TRUE(std::filesystem::exists(file))
      << "no stored screen " << file << " (KARVO_UPDATE_SCREENS=1 writes it)";
  const ScreenPicture stored = read_stored(file);
  SCOPED_TRACE("stored screen " + file.string());
  expect_lines("text", stored.text, seen.text);
  expect_lines("attributes", stored.attributes, seen.attributes);
}

}  // namespace test_support
