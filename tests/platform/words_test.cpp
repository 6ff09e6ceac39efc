// One splitter, three rules of where a word ends: the same line cut by each
// shows where they differ.
#include "platform/words.h"

#include <gtest/gtest.h>

namespace {

using platform::split_words;
using platform::WordBreaks;
using Words = std::vector<std::string>;

TEST(Words, EachRuleCutsTheSameLineItsOwnWay) {
  const std::string line = "  a,b\tc;;d=e  ";
  EXPECT_EQ(split_words(line, WordBreaks::blanks), (Words{"a,b", "c;;d=e"}));
  EXPECT_EQ(split_words(line, WordBreaks::dos_arguments), (Words{"a", "b", "c", "d", "e"}));
  // A tab is no break here, and each extra space gives an empty word.
  EXPECT_EQ(split_words(line, WordBreaks::each_space), (Words{"", "", "a,b\tc;;d=e", "", ""}));
  EXPECT_EQ(split_words("", WordBreaks::each_space), (Words{""}));

  EXPECT_EQ(split_words(" \t ", WordBreaks::blanks), Words{});
  // Bytes of the code page are word characters.
  EXPECT_EQ(split_words(" \xFF" "d /y", WordBreaks::blanks), (Words{"\xFF" "d", "/y"}));
}

}  // namespace
