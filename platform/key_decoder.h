#pragma once
// Turns the bytes a terminal sends into keys, one byte at a time: a pure
// parser, so the same rules serve the terminal and the headless backend.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The PC keyboard's extended codes (the byte after 0 that DOS gives for a
// key without a character) of the keys a program may tell apart.
enum class ExtendedKey : std::uint8_t {
  none = 0,  // any other key without a character
  up = 72,
  page_up = 73,
  down = 80,
  page_down = 81,
};

struct Key {
  // The CP437 character of the key, 13 for ENTER, 8 for backspace, or 0 for
  // a key without a character of its own (cursor keys, PgUp, PgDn, function
  // keys, Home, End, Insert, Delete).
  std::uint8_t character = 0;
  // For a key without a character: which one, when it is one of those above.
  // The keypad with NumLock off sends the same as these keys.
  ExtendedKey extended = ExtendedKey::none;
  bool operator==(const Key&) const = default;
};

// How a terminal sends the characters beyond ASCII, by its locale.
enum class HighBytes {
  utf8,               // a UTF-8 locale: UTF-8 sequences only
  charset,            // an 8-bit charset: each byte one character
  utf8_else_charset,  // no charset beyond ASCII (LANG=C): UTF-8 where the bytes
                      // form it, else each byte one character
};
// The CP437 byte (as a DOS keyboard delivers the character) of each typed
// byte from 128 up in an 8-bit charset; 0 for a character CP437 lacks.
using HighByteTable = std::array<std::uint8_t, 128>;

class KeyDecoder {
 public:
  KeyDecoder() = default;
  KeyDecoder(HighBytes high_bytes, const HighByteTable& table) : high_bytes_(high_bytes), table_(table) {}
  // Forgets a sequence begun; the charset stays.
  void reset();
  // Feeds one byte. Returns a key when the byte completes one; nothing while
  // an escape sequence or a UTF-8 character is incomplete, or when the bytes
  // form a key the reader does not know.
  std::optional<Key> feed(std::uint8_t byte);
  // True while bytes of an unfinished sequence are held.
  bool pending() const { return !held_.empty(); }
  // Ends an unfinished sequence (a lone ESC is the key ESC, 27).
  std::optional<Key> flush();
  // ESC followed by an ordinary byte (ESC typed quickly before another key)
  // gives two keys from one byte: feed() returns the ESC, and the key of the
  // following byte waits here. Callers take it before feeding more bytes.
  std::optional<Key> take_ready();

 private:
  std::optional<Key> start(std::uint8_t byte, bool after_cr);
  std::optional<Key> feed_escape(std::uint8_t byte);
  std::optional<Key> feed_utf8(std::uint8_t byte);
  std::optional<Key> charset_key(std::uint8_t byte) const;

  std::string held_;
  bool after_cr_ = false;  // the last byte was CR: a LF now ends nothing new
  std::optional<Key> ready_;
  HighBytes high_bytes_ = HighBytes::utf8;
  HighByteTable table_{};
};

}  // namespace platform
