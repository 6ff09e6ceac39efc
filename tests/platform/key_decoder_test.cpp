#include "platform/key_decoder.h"
#include "platform/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All the keys that a byte string gives, the held rest flushed at its end.
std::vector<int> keys_of(const std::string& bytes, platform::KeyDecoder decoder = {}) {
  std::vector<int> keys;
  for (char c : bytes) {
    if (auto key = decoder.feed(static_cast<std::uint8_t>(c))) keys.push_back(key->character);
    if (auto key = decoder.take_ready()) keys.push_back(key->character);
  }
  if (auto key = decoder.flush()) keys.push_back(key->character);
  return keys;
}

TEST(KeyDecoder, BytesToKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"plain digits and letters", "28tQ", {'2', '8', 't', 'Q'}},
      {"application keypad digits", "\x1bOx\x1bOr\x1bOy\x1bOs", {'8', '2', '9', '3'}},
      {"application keypad enter and operators", "\x1bOM\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn", {13, '+', '-', '*', '/', '.'}},
      {"cursor keys", "\x1b[C\x1b[D", {0, 0}},
      {"cursor keys in application mode", "\x1bOD", {0}},
      {"Home and End", "\x1b[H\x1b[F\x1b[1~\x1b[4~", {0, 0, 0, 0}},
      {"Insert and Delete", "\x1b[2~\x1b[3~", {0, 0}},
      {"F1 as SS3 and as CSI", "\x1bOP\x1b[11~", {0, 0}},
      {"F5", "\x1b[15~", {0}},
      {"Linux console F1", "\x1b[[A", {0}},
      {"UTF-8 e acute is CP437 130", "\xC3\xA9", {130}},
      {"UTF-8 box drawing", "\xE2\x95\x94", {0xC9}},
      {"UTF-8 without a CP437 form gives nothing", "\xE2\x82\xAC" "a", {'a'}},
      {"UTF-8 glyph of a control byte is no key", "\xE2\x99\xAA", {}},
      {"broken UTF-8 is dropped, the next byte kept", "\xC3z", {'z'}},
      {"CR LF counts once", "a\r\nb", {'a', 13, 'b'}},
      {"CR alone and LF alone are ENTER", "\r\r\n\n", {13, 13, 13}},
      {"backspace and DEL", "\b\x7f", {8, 8}},
      {"lone ESC when flushed", "\x1b", {27}},
      {"ESC ESC", "\x1b\x1b", {27, 27}},
      {"ESC then a letter is two keys", "\x1bq", {27, 'q'}},
      {"unknown CSI gives nothing", "\x1b[200~x\x1b[201~", {'x'}},
      {"cursor position report gives nothing", "\x1b[12;1R", {}},
      {"unknown SS3 gives nothing", "\x1bO~9", {'9'}},
      {"overlong sequence is consumed whole", "\x1b[" + std::string(50, '1') + "~k", {'k'}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.bytes), c.keys) << c.name;
}

// Up, Down, PgUp and PgDn (the keypad's 8, 2, 9, 3 with NumLock off) are
// told apart by their extended code; other keys without a character are not.
TEST(KeyDecoder, ExtendedCodesOfTheKeypadsMovingKeys) {
  using platform::ExtendedKey;
  struct Case {
    const char* name;
    std::string bytes;
    ExtendedKey extended;
  };
  const Case cases[] = {
      {"Up", "\x1b[A", ExtendedKey::up},
      {"Down", "\x1b[B", ExtendedKey::down},
      {"Up in application-cursor mode", "\x1bOA", ExtendedKey::up},
      {"Down in application-cursor mode", "\x1bOB", ExtendedKey::down},
      {"Ctrl and Up", "\x1b[1;5A", ExtendedKey::up},
      {"PgUp", "\x1b[5~", ExtendedKey::page_up},
      {"PgDn", "\x1b[6~", ExtendedKey::page_down},
      {"PgDn with Shift", "\x1b[6;2~", ExtendedKey::page_down},
      {"Right", "\x1b[C", ExtendedKey::none},
      {"Home", "\x1b[1~", ExtendedKey::none},
      {"F5", "\x1b[15~", ExtendedKey::none},
  };
  for (const auto& c : cases) {
    platform::KeyDecoder decoder;
    std::optional<platform::Key> key;
    for (char b : c.bytes) key = decoder.feed(static_cast<std::uint8_t>(b));
    EXPECT_EQ(key, (platform::Key{0, c.extended})) << c.name;
  }
}

TEST(KeyDecoder, PendingWhileASequenceIsIncomplete) {
  platform::KeyDecoder decoder;
  EXPECT_FALSE(decoder.feed(0x1B).has_value());
  EXPECT_TRUE(decoder.pending());
  EXPECT_FALSE(decoder.feed('[').has_value());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.feed('A'), (platform::Key{0, platform::ExtendedKey::up}));
  EXPECT_FALSE(decoder.pending());
}

TEST(TerminalCharset, TypedBytesBecomeTheCp437BytesOfTheirCharacters) {
  struct Case {
    const char* what;
    const char* codeset;
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      // UTF-8 locale: UTF-8 as before; a byte that is none is not taken.
      {"UTF-8", "UTF-8", "\xC3\xA9t\xE9", {130, 't'}},
      // An 8-bit charset: every byte is a character (e acute is CP437 130,
      // u umlaut 129, the pound sign 156); one CP437 lacks gives nothing.
      {"Latin-1", "ISO-8859-1", "\xE9t\xFC\xA3\xBE", {130, 't', 129, 156}},
      // A umlaut and the degree sign, not the UTF-8 of capital I with a dot.
      {"Latin-1 bytes that look like UTF-8", "ISO-8859-1", "\xC4\xB0", {142, 248}},
      {"Latin-9 euro has no CP437 form", "ISO-8859-15", "\xA4x", {'x'}},
      // LANG=C: UTF-8 where the bytes form it, else Latin-1.
      {"C locale, UTF-8 typed", "ANSI_X3.4-1968", "\xC3\xA9", {130}},
      {"C locale, Latin-1 typed", "ANSI_X3.4-1968", "\xE9t", {130, 't'}},
      {"C locale, Latin-1 last", "ANSI_X3.4-1968", "t\xE9", {'t', 130}},
      {"C locale, Latin-1 before ENTER", "ANSI_X3.4-1968", "\xFC\r", {129, 13}},
      // Escape sequences stay keys of their own.
      {"Latin-1 and an arrow key", "ISO-8859-1", "\xE9\x1b[Ax", {130, 0, 'x'}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.bytes, platform::key_decoder_for_codeset(c.codeset)), c.keys) << c.what;
}

}  // namespace
