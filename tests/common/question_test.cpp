#include "common/question.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/common/scripted_keyboard.h"

namespace {

using common_test::row_text;
using common_test::ScriptedKeyboard;

TEST(ParseAnswer, OneItemOrRedo) {
  struct Case {
    const char* line;
    std::optional<std::string> item;
  };
  const Case cases[] = {
      {"", ""},                       // empty line: the empty text
      {"town", "town"},               // plain
      {"  x  ", "x"},                 // leading and trailing blanks dropped
      {"\t x", "x"},                  // leading tab dropped
      {"a b", "a b"},                 // inner blanks kept
      {"a,b", std::nullopt},          // a comma: a second item
      {"a,", std::nullopt},           // a comma even at the end of the line
      {",", std::nullopt},            // nothing but a comma
      {"\"a,b\"", "a,b"},             // quoted: the comma is part of it
      {"  \" x \"  ", " x "},         // quoted: blanks inside kept, outside dropped
      {"\"x\" y", std::nullopt},      // text after the closing quote
      {"\"x\",", std::nullopt},       // comma after the closing quote
      {"\"open", "open"},             // no closing quote: to the end of the line
      {"C:\\ZZT", "C:\\ZZT"},         // backslashes are plain characters
      {"a\"b", "a\"b"},               // a quote inside an unquoted item stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::parse_answer(c.line), c.item) << '"' << c.line << '"';
  }
}

TEST(AskQuestion, RefusedAnswerIsAskedAgain) {
  platform::Console console(std::make_unique<ScriptedKeyboard>("a,b\r\"a,b\"\r"));
  console.screen().write("Enter it");
  console.screen().new_line();
  EXPECT_EQ(common::ask_question(console), "a,b");
  EXPECT_EQ(row_text(console.screen(), 2), "? a,b");
  EXPECT_EQ(row_text(console.screen(), 3), "Redo from start");
  EXPECT_EQ(row_text(console.screen(), 4), "? \"a,b\"");
  EXPECT_EQ(console.screen().cursor_row(), 5);
  EXPECT_EQ(console.screen().cursor_column(), 1);
}

}  // namespace
