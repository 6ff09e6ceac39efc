// The sort program, run as the shell runs it: lines on standard input,
// sorted lines on standard output, in DOS SORT's order for code page 437.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Runs the built sort program once, with the input as its standard input. KARVO_COMMAND_TAIL is
// taken out of the environment, so a value left by the caller's shell cannot stand in for the
// arguments given here.
test_support::RunResult sort(const std::string& input, const std::vector<std::string>& arguments = {}) {
  test_support::RunOptions options;
  options.input = input;
  options.unset = {"KARVO_COMMAND_TAIL"};
  return test_support::run(test_support::bin_dir() / "sort", arguments, options);
}

TEST(Sort, OrdersLinesAsDosSortDoes) {
  struct Case {
    const char* what;
    std::string input;
    std::string expected;
  };
  // Literals are split after a hex escape when the next letter is itself a hex digit: "\x82A"
  // would be read as one escape, while "\x90T" needs no split. The '_' case tells the direction of
  // folding: '_' is 0x5F, above 'Z' (0x5A) but below 'a' (0x61), so folding to small letters would
  // put "a_" first.
  const Case cases[] = {
      {"case is ignored, equal lines keep their order",
       "b\r\nA\r\na\r\nB\r\n", "A\r\na\r\nb\r\nB\r\n"},
      {"lines equal but for case stay in input order",
       "Town\r\nTOWN\r\ntown\r\n", "Town\r\nTOWN\r\ntown\r\n"},
      {"letters fold to capitals, so '_' sorts after every letter",
       "a_\r\naa\r\naz\r\n", "aa\r\naz\r\na_\r\n"},
      {"digits before letters",
       "ABC\r\n2CITIES\r\n", "2CITIES\r\nABC\r\n"},
      {"accented letters at their base letter: e-acute, u-umlaut, c-cedilla, n-tilde",
       "EZ\r\n\x82" "A\r\nEB\r\nUCD\r\n\x81" "BER\r\nUAB\r\nCB\r\n\x87" "A\r\nMANZANA\r\nMA\xa4" "ANA\r\n",
       "\x87" "A\r\nCB\r\n\x82" "A\r\nEB\r\nEZ\r\nMA\xa4" "ANA\r\nMANZANA\r\nUAB\r\n\x81" "BER\r\nUCD\r\n"},
      {"an accented letter and its base letter are equal: input order",
       "\x90T\x90\r\nete\r\n", "\x90T\x90\r\nete\r\n"},
      {"shorter first on a common prefix",
       "ABC\r\nAB\r\nABCD\r\nA\r\n", "A\r\nAB\r\nABC\r\nABCD\r\n"},
      {"input ends at the first Ctrl-Z",
       "B\r\nA\r\n\x1a" "AAA\r\n", "A\r\nB\r\n"},
      {"a last line without line end is a line; CR LF after it",
       "B\r\nA", "A\r\nB\r\n"},
      {"LF alone ends a line too",
       "b\na\r\n", "a\r\nb\r\n"},
      {"empty lines sort first",
       "B\r\n\r\nA\r\n", "\r\nA\r\nB\r\n"},
      {"no input, no output", "", ""},
  };
  for (const auto& c : cases) {
    auto result = sort(c.input);
    EXPECT_EQ(result.exit_status, 0) << c.what << ": " << result.errors;
    EXPECT_EQ(result.output, c.expected) << c.what;
  }
}

TEST(Sort, SwitchesForReverseOrderAndColumn) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    std::string expected;
  };
  // With /+3 the keys are "B", "A" and, for the one-character line "z", nothing, which gives z,
  // yyA, xxB. Comparing whole lines would give the opposite order.
  const Case cases[] = {
      {"/R reverses", {"/R"}, "a\r\nc\r\nb\r\n", "c\r\nb\r\na\r\n"},
      {"/+3 compares from column 3; shorter lines as empty", {"/+3"}, "xxB\r\nyyA\r\nz\r\n",
       "z\r\nyyA\r\nxxB\r\n"},
  };
  for (const auto& c : cases) {
    auto result = sort(c.input, c.arguments);
    EXPECT_EQ(result.exit_status, 0) << c.what << ": " << result.errors;
    EXPECT_EQ(result.output, c.expected) << c.what;
  }
  // An unknown switch must fail with its message on the error stream only, so that a redirected
  // output never holds the message as if it were sorted text.
  auto bad = sort("a\r\n", {"/Q"});
  EXPECT_NE(bad.exit_status, 0);
  EXPECT_NE(bad.errors.find("Invalid parameter - /Q"), std::string::npos) << bad.errors;
  EXPECT_EQ(bad.output, "");
}

TEST(Sort, TakesLargeInputs) {
  // Far beyond DOS SORT's 64 KB: 200,000 lines in reverse order.
  std::string input, expected;
  const int count = 200000;
  // Seven padded digits make text order equal number order; unpadded, "L10" would sort before
  // "L2". Each line takes 10 bytes, 11 with the closing null, so it fits the buffer, and the whole
  // input is 2,000,000 bytes.
  for (int i = count - 1; i >= 0; --i) {
    char line[16];
    std::snprintf(line, sizeof line, "L%07d\r\n", i);
    input += line;
  }
  for (int i = 0; i < count; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "L%07d\r\n", i);
    expected += line;
  }
  auto result = sort(input);
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  // Compared as a plain truth value, because EXPECT_EQ would print both texts of about 2 MB on a
  // mismatch.
  EXPECT_TRUE(result.output == expected) << "output of " << result.output.size() << " bytes differs";
}

}  // namespace
