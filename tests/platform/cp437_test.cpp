/*
 * Checks the code page 437 mapping both ways, byte by byte and then through the UTF-8 string
 * functions, which put "?" where the single-character lookup returns an empty optional.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

using platform::cp437_to_unicode;
using platform::unicode_to_cp437;

TEST(Cp437, EveryByteHasItsOwnCharacterAndComesBack) {
  // Starts at 1 because bytes 0 and 32 both show as a blank and the way back gives 32, so 0 cannot
  // come back as itself.
  for (int b = 1; b < 256; ++b) {
    const auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(cp437_to_unicode(0), U' ');  // byte 0 shows as a blank
  EXPECT_EQ(*unicode_to_cp437(U' '), 32);
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x01, "☺"}, {0x0D, "♪"}, {0x1B, "←"}, {0x7F, "⌂"}, {0x82, "é"}, {0x9B, "¢"},
      {0xB0, "░"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFB, "√"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::cp437_to_utf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
    EXPECT_EQ(platform::utf8_to_cp437(c.utf8), std::string(1, static_cast<char>(c.byte))) << int(c.byte);
  }
}

TEST(Cp437, Utf8WithoutACp437FormBecomesQuestionMarks) {
  EXPECT_EQ(platform::utf8_to_cp437("a€b"), "a?b");           // no euro sign in the code page
  EXPECT_EQ(platform::utf8_to_cp437("x\xC3"), "x?");          // cut-off sequence
  // 0xE9 would open a three-byte sequence, but "t" is no continuation byte, so "?" replaces 0xE9
  // alone and "t" is kept.
  EXPECT_EQ(platform::utf8_to_cp437("\xE9t\xE9"), "?t?");     // Latin-1 bytes, not UTF-8
  EXPECT_EQ(platform::utf8_to_cp437("caf\xC3\xA9"), "caf\x82");
  EXPECT_FALSE(unicode_to_cp437(U'\u20AC').has_value());
}

}  // namespace
