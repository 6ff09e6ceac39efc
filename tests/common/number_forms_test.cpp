#include "common/number_forms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NumberText, SignPlaceThenDigits) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {12, " 12"},        // whole number: blank, digits, no point
      {-3, "-3"},         // negative: the sign takes the blank's place
      {0, " 0"},          // zero
      {-0.0, " 0"},       // negative zero is written as zero
      {0.5, " .5"},       // no 0 before the point
      {-0.25, "-.25"},    // likewise negative
      {1.5, " 1.5"},      // fraction
      {9999, " 9999"},    // largest saved-game number
      {65535, " 65535"},  // beyond 16 bits
      {1e20, " 1E+20"},   // too large for all its digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::number_text(c.value), c.text) << c.value;
  }
  EXPECT_EQ(common::number_form(13), " 13 ");
  EXPECT_EQ(common::number_form(-3), "-3 ");
}

TEST(NumericValue, TheNumberATextBeginsWith) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"", 0},               // empty text
      {"abc", 0},            // no number at the start
      {"12abc", 12},         // number followed by letters
      {"0012", 12},          // leading zeros (the digits of SG0012)
      {"12.0", 12},          // decimal point with zero fraction
      {" -3", -3},           // leading blank, sign
      {"  +7", 7},           // plus sign
      {"\t5", 5},            // leading tab
      {"1.5", 1.5},          // fraction
      {".5", 0.5},           // fraction without leading digit
      {"1E2", 100},          // exponent
      {"1e-1", 0.1},         // small letter, negative exponent
      {"2D3", 2000},         // double-precision exponent letter
      {"1E", 1},             // exponent letter without digits is not part of it
      {"12 34", 12},         // a blank ends the number
      {"-", 0},              // sign alone
      {"&HFFFF", -1},        // hexadecimal: a 16-bit integer
      {"&HFFFF&", 65535},    // trailing & makes it a long
      {"&hff", 255},         // letters in either case
      {"&H10000", 65536},    // beyond 16 bits it is a long
      {"&O17", 15},          // octal with O
      {"&17", 15},           // octal with & and a digit
      {"&o177777", -1},      // octal wraps at 16 bits too
      {"&H", 0},             // no digits
      {"&X1", 0},            // & without a known base letter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::numeric_value(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(common::numeric_value("1E999"), HUGE_VAL);  // out of range: no garbage
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    long rounded;
  };
  const Case cases[] = {
      {0.5, 0},    {1.5, 2},   {2.5, 2},   {33.5, 34},  {32.5, 32},  // halves
      {-0.5, 0},   {-1.5, -2}, {-2.5, -2},                            // negative halves
      {2.4, 2},    {2.6, 3},   {-2.6, -3}, {35, 35},                  // others
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::round_half_even(c.value), c.rounded) << c.value;
  }
}

}  // namespace
