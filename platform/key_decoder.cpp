// Terminal bytes to PC keys. Keys with a character of their own give that
// character in CP437; cursor, editing and function keys give 0, as the PC
// keyboard's extended keys read as the character 0 under DOS; sequences not
// known here give nothing, so a program never sees stray bytes of them.
#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr std::uint8_t escape_byte = 0x1B;
constexpr std::size_t longest_kept_sequence = 32;  // longer sequences are consumed, not kept

// "ESC [ ... final": the final bytes of cursor, Home/End, keypad-centre,
// back-tab and F1-F4 (with modifiers, "ESC [ 1 ; 2 P"). R is left out: it
// is also the terminal's cursor position report.
std::optional<Key> csi_key(const std::string& parameters, std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return Key{0, ExtendedKey::up};
    case 'B':
      return Key{0, ExtendedKey::down};
    case 'C': case 'D': case 'E': case 'F': case 'G': case 'H':
    case 'Z': case 'P': case 'Q': case 'S':
      return Key{0};
    case '~': {
      int n = 0;
      std::size_t i = 0;
      for (; i < parameters.size() && parameters[i] >= '0' && parameters[i] <= '9' && n < 1000; ++i) {
        n = n * 10 + (parameters[i] - '0');
      }
      if (i == 0) return std::nullopt;
      if (n == 5) return Key{0, ExtendedKey::page_up};
      if (n == 6) return Key{0, ExtendedKey::page_down};
      // Home Ins Del End PgUp PgDn Home End, F1-F5, F6-F10, F11-F12, shifted F-keys.
      const bool known = (n >= 1 && n <= 8) || (n >= 11 && n <= 15) || (n >= 17 && n <= 21) ||
                         (n >= 23 && n <= 26) || n == 28 || n == 29 || (n >= 31 && n <= 34);
      return known ? std::optional<Key>(Key{0}) : std::nullopt;
    }
    default:
      return std::nullopt;  // reports, mouse, paste brackets...
  }
}

// "ESC O x": the keypad in application mode and F1-F4 of some terminals.
std::optional<Key> ss3_key(std::uint8_t b) {
  if (b >= 'p' && b <= 'y') return Key{static_cast<std::uint8_t>('0' + (b - 'p'))};
  switch (b) {
    case 'M': return Key{13};
    case 'k': return Key{'+'};
    case 'm': return Key{'-'};
    case 'j': return Key{'*'};
    case 'o': return Key{'/'};
    case 'l': return Key{','};
    case 'n': return Key{'.'};
    case 'X': return Key{'='};
    case 'A': return Key{0, ExtendedKey::up};
    case 'B': return Key{0, ExtendedKey::down};
    case 'C': case 'D': case 'E': case 'F': case 'H':
    case 'P': case 'Q': case 'R': case 'S':
      return Key{0};
    default:
      return std::nullopt;
  }
}

int utf8_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::optional<Key> KeyDecoder::start(std::uint8_t b, bool after_cr) {
  switch (b) {
    case escape_byte:
      held_.assign(1, static_cast<char>(b));
      return std::nullopt;
    case '\r':
      after_cr_ = true;
      return Key{13};
    case '\n':
      if (after_cr) return std::nullopt;  // the LF of a CR LF pair
      return Key{13};
    case 8:
    case 127:
      return Key{8};
    default:
      break;
  }
  if (b < 0x80) return Key{b};
  if (high_bytes_ == HighBytes::charset) return charset_key(b);
  if (utf8_length(b) > 0) {
    held_.assign(1, static_cast<char>(b));
    return std::nullopt;
  }
  // A stray continuation byte or an invalid lead: no UTF-8 at all.
  if (high_bytes_ == HighBytes::utf8_else_charset) return charset_key(b);
  return std::nullopt;
}

std::optional<Key> KeyDecoder::charset_key(std::uint8_t b) const {
  const std::uint8_t character = table_[static_cast<std::size_t>(b - 0x80)];
  if (character == 0) return std::nullopt;
  return Key{character};
}

std::optional<Key> KeyDecoder::feed_escape(std::uint8_t b) {
  if (held_.size() == 1) {
    if (b == '[' || b == 'O') {
      held_ += static_cast<char>(b);
      return std::nullopt;
    }
    held_.clear();
    if (b == escape_byte) {
      held_.assign(1, static_cast<char>(b));
      return Key{27};
    }
    ready_ = start(b, false);
    return Key{27};
  }
  if (held_[1] == 'O') {
    held_.clear();
    return ss3_key(b);
  }
  // The Linux console's F1-F5: "ESC [ [ A" .. "ESC [ [ E".
  if (held_.size() == 2 && b == '[') {
    held_ += static_cast<char>(b);
    return std::nullopt;
  }
  if (held_.size() == 3 && held_[2] == '[') {
    held_.clear();
    return (b >= 'A' && b <= 'E') ? std::optional<Key>(Key{0}) : std::nullopt;
  }
  if (b >= 0x20 && b <= 0x3F) {
    if (held_.size() < longest_kept_sequence) held_ += static_cast<char>(b);
    return std::nullopt;
  }
  const std::string parameters = held_.substr(2);
  held_.clear();
  if (b >= 0x40 && b <= 0x7E) return csi_key(parameters, b);
  return start(b, false);  // a control byte cuts the sequence off and counts by itself
}

std::optional<Key> KeyDecoder::feed_utf8(std::uint8_t b) {
  if ((b & 0xC0) != 0x80) {
    if (high_bytes_ == HighBytes::utf8_else_charset && held_.size() == 1) {
      // The lead byte was a character of its own, and so is this byte.
      const auto lead = static_cast<std::uint8_t>(held_[0]);
      held_.clear();
      ready_ = start(b, false);
      return charset_key(lead);
    }
    held_.clear();  // the broken character is dropped; the byte starts afresh
    return start(b, false);
  }
  held_ += static_cast<char>(b);
  const auto lead = static_cast<std::uint8_t>(held_[0]);
  const int length = utf8_length(lead);
  if (static_cast<int>(held_.size()) < length) return std::nullopt;
  char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (int i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<std::uint8_t>(held_[i]) & 0x3F);
  held_.clear();
  const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  const auto byte = unicode_to_cp437(cp);
  // The glyphs of the control bytes (such as the note for 13) are not typed
  // keys: taking them as ENTER or backspace would surprise the user.
  if (!byte || *byte < 32 || *byte == 127) return std::nullopt;
  return Key{*byte};
}

std::optional<Key> KeyDecoder::feed(std::uint8_t byte) {
  const bool after_cr = after_cr_;
  after_cr_ = false;
  if (held_.empty()) return start(byte, after_cr);
  if (static_cast<std::uint8_t>(held_[0]) == escape_byte) return feed_escape(byte);
  return feed_utf8(byte);
}

std::optional<Key> KeyDecoder::flush() {
  const bool single = held_.size() == 1;
  const auto first = single ? static_cast<std::uint8_t>(held_[0]) : std::uint8_t{0};
  held_.clear();
  if (single && first == escape_byte) return Key{27};
  // A lead byte that no continuation followed in time is a character.
  if (single && high_bytes_ == HighBytes::utf8_else_charset) return charset_key(first);
  return std::nullopt;
}

void KeyDecoder::reset() {
  held_.clear();
  ready_.reset();
  after_cr_ = false;
}

std::optional<Key> KeyDecoder::take_ready() {
  auto key = ready_;
  ready_.reset();
  return key;
}

}  // namespace platform
