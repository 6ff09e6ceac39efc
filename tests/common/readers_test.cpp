#include "common/readers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/config.h"
#include "common/number_forms.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "tests/support/error_of.h"
#include "tests/support/test_support.h"

namespace {

using test_support::error_of;
using Strings = std::vector<std::string>;

class MenuDirectoryFiles : public ::testing::Test {
 protected:
  test_support::TempDir dir;  // before fs, which maps drive C: onto it
  platform::FileSystem fs{{{'C', dir.path()}}, 'C'};

  void put(const std::string& name, const std::string& bytes) {
    test_support::write_file(dir / name, bytes);
  }
  // Every item of a list, read the way the lists are read: one item, then
  // the test for the end.
  Strings items(const std::string& bytes) {
    put("LIST", bytes);
    platform::TextInput in(fs, "list");
    Strings result;
    do {
      result.push_back(common::read_item(in));
    } while (!in.at_end());
    return result;
  }

};

TEST_F(MenuDirectoryFiles, ItemReader) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string bytes;
    Strings expected;
  };
  const Case cases[] = {
      {"one item a line", "TOWN\r\nCAVES\r\n", {"TOWN", "CAVES"}},
      {"empty last line gives one more empty item", "TOWN\r\n\r\n", {"TOWN", ""}},
      {"empty line in the middle", "A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"leading blanks skipped, trailing kept", "  TOWN  \r\n", {"TOWN  "}},
      {"comma ends an item on the same line", "a,b\r\n", {"a", "b"}},
      {"comma at the line end leaves an empty item", "a,\r\nb\r\n", {"a", "", "b"}},
      {"quoted item keeps its comma and blanks", " \" x, y \"  ,z\r\n", {" x, y ", "z"}},
      {"quoted item then line end", "\"q\"\r\nnext\r\n", {"q", "next"}},
      {"no line end after the last item", "A\r\nB", {"A", "B"}},
      {"byte 26 ends the list", "A\r\nB\r\n\x1a" "C\r\n", {"A", "B"}},
      {"byte 26 inside a line", "A\r\nB\x1a\r\nC\r\n", {"A", "B"}},
      {"NUL bytes dropped", "N\0U\0L\r\n"s, {"NUL"}},
      {"lone LF is a line end", "A\nB\n", {"A", "B"}},
      {"lone CR is a line end", "A\rB\r", {"A", "B"}},
      {"tab is no blank to skip", "\tA\r\n", {"\tA"}},
  };
  for (const auto& c : cases) EXPECT_EQ(items(c.bytes), c.expected) << c.what;
}

TEST_F(MenuDirectoryFiles, TitleLineWithCommasAndBlanks) {
  // A titles record: the name with the item reader, the title with the line reader.
  put("DESC", "  TOWN\r\n  Town, \"the\" first world\r\nCAVES\r\n");
  platform::TextInput in(fs, "desc");
  EXPECT_EQ(common::read_item(in), "TOWN");
  EXPECT_EQ(common::read_line(in), "  Town, \"the\" first world");
  EXPECT_EQ(common::read_line(in), "CAVES");
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(error_of([&] { common::read_line(in); }), 62);

  // The same line with the item reader stops at the comma.
  platform::TextInput again(fs, "desc");
  common::read_line(again);
  EXPECT_EQ(common::read_item(again), "Town");
  // A quote after the comma starts a quoted item; what follows its closing
  // quote is the next item.
  EXPECT_EQ(common::read_item(again), "the");
  EXPECT_EQ(common::read_item(again), "first world");
}

TEST_F(MenuDirectoryFiles, LineReaderLineEnds) {
  put("LINES", "a\r\n\r\nb\nc\rd");
  platform::TextInput in(fs, "lines");
  Strings lines;
  while (!in.at_end()) lines.push_back(common::read_line(in));
  EXPECT_EQ(lines, (Strings{"a", "", "b", "c", "d"}));
}

TEST_F(MenuDirectoryFiles, LinesAcrossTheInputsBufferAndPassedOver) {
  // Lines long enough to cross the input's 64 KB buffer, one of them with
  // its CR the last byte of the buffer and its LF the first of the next,
  // then a Ctrl-Z in the middle of a line: the text ends there.
  const std::string long_line(65536 - 3 - 1, 'x');  // bytes 3 to 65534: its CR is byte 65535
  const std::string across(70000, 'y');
  put("LONG", "ab\r" + long_line + "\r\n" + across + "\nlast\x1a" "gone\r\n");
  platform::TextInput in(fs, "long");
  EXPECT_EQ(common::read_line(in), "ab");
  EXPECT_EQ(common::read_line(in), long_line);
  EXPECT_EQ(common::read_line(in), across);
  EXPECT_EQ(common::read_line(in), "last");
  EXPECT_TRUE(in.at_end());

  // skip_line passes over the same lines: what follows each is the same.
  platform::TextInput skipping(fs, "long");
  common::skip_line(skipping);
  common::skip_line(skipping);
  common::skip_line(skipping);
  EXPECT_EQ(common::read_line(skipping), "last");
  EXPECT_EQ(error_of([&] { common::skip_line(skipping); }), 62);
}

TEST_F(MenuDirectoryFiles, NumberItems) {
  put("LASTSG", " 13 \r\n-2 , 7\r\n 1.5E1\r\n");
  platform::TextInput in(fs, "lastsg");
  EXPECT_EQ(common::read_number_item(in), 13);
  EXPECT_EQ(common::read_number_item(in), -2);
  EXPECT_EQ(common::read_number_item(in), 7);
  EXPECT_EQ(common::read_number_item(in), 15);
  EXPECT_EQ(error_of([&] { common::read_number_item(in); }), 62);

  // Written as number lines and read back.
  {
    platform::TextOutput out(fs, "counter", platform::TextOutput::Mode::replace);
    common::write_number_line(out, 15);
    common::write_number_line(out, -4);
    out.close();
  }
  EXPECT_EQ(test_support::read_file(dir / "COUNTER"), " 15 \r\n-4 \r\n");
  platform::TextInput back(fs, "counter");
  EXPECT_EQ(common::read_number_item(back), 15);
  EXPECT_EQ(common::read_number_item(back), -4);
  EXPECT_TRUE(back.at_end());
}

TEST_F(MenuDirectoryFiles, ReadingAnEmptyFileIsInputPastEnd) {
  put("EMPTY", "");
  put("ZONLY", "\x1a" "TOWN\r\n");  // ends before its first byte
  for (const char* name : {"empty", "zonly"}) {
    platform::TextInput in(fs, name);
    EXPECT_EQ(error_of([&] { common::read_item(in); }), 62) << name;
    EXPECT_EQ(error_of([&] { common::read_line(in); }), 62) << name;
    EXPECT_EQ(error_of([&] { common::read_number_item(in); }), 62) << name;
  }
}

TEST_F(MenuDirectoryFiles, Configuration) {
  EXPECT_EQ(error_of([&] { common::read_config(fs); }), 53);

  // Three lines serve the removal utilities but not the menu program.
  put("KARVO.CFG", "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\n");
  auto config = common::read_config(fs, 3);
  EXPECT_EQ(config.zzt_directory, "C:\\ZZT");
  EXPECT_EQ(config.menu_directory, "C:\\KARVO");
  EXPECT_EQ(config.menu_directory_slash, "C:\\KARVO\\");
  EXPECT_EQ(config.archiver_directory, "C:\\PKWARE");
  EXPECT_EQ(error_of([&] { common::read_config(fs, 4); }), 62);

  put("KARVO.CFG", "C:\\ZZT\r\nC:\\KARVO\\\r\nC:\\PKWARE\r\nNONE\r\n");
  config = common::read_config(fs);
  EXPECT_EQ(config.menu_directory_slash, "C:\\KARVO\\\\");  // kept as typed, one more added
  EXPECT_EQ(config.sort_directory, "NONE");
}

// The check holds exactly when a text written as a line reads back as that
// same single item, followed by the next line.
TEST_F(MenuDirectoryFiles, OneItemCheckAgreesWithTheItemReader) {
  const std::vector<std::string> texts = {
      "TOWN", "", "Town 2 ", "a,b", "\"Q\"", " TOWN", "A\rB", "A\nB", std::string("A\0B", 3),
      "A\x1a" "B"};
  for (const auto& text : texts) {
    {
      platform::TextOutput out(fs, "one", platform::TextOutput::Mode::replace);
      out.write_line(text);
      out.write_line("NEXT");
      out.close();
    }
    platform::TextInput in(fs, "one");
    const bool same = common::read_item(in) == text && !in.at_end() && common::read_item(in) == "NEXT";
    EXPECT_EQ(common::reads_back_as_one_item(text), same) << text;
  }
}

// The line item_line gives reads back as the text; where it gives none, no
// quoting would do.
TEST_F(MenuDirectoryFiles, ItemLineReadsBackAsTheText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"TOWN", "TOWN"}, {"QU,OTE", "\"QU,OTE\""}, {"  LEAD", "\"  LEAD\""}, {"", ""}};
  for (const auto& [text, line] : cases) {
    ASSERT_EQ(common::item_line(text), line) << text;
    {
      platform::TextOutput out(fs, "one", platform::TextOutput::Mode::replace);
      out.write_line(line);
      out.write_line("NEXT");
      out.close();
    }
    platform::TextInput in(fs, "one");
    EXPECT_EQ(common::read_item(in), text);
    EXPECT_EQ(common::read_item(in), "NEXT");
  }
  for (const std::string& text : {std::string("A\"B"), std::string("A\rB"), std::string("A\0B", 3), std::string("A\x1a" "B")}) {
    EXPECT_FALSE(common::item_line(text)) << text;
  }
}

}  // namespace
