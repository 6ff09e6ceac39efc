#include "platform/shown_name.h"

#include <cstdint>

namespace platform {

namespace {

// The length of the printable UTF-8 character at `at`, or 0 when the byte
// there is a control character or no part of a valid UTF-8 character.
std::size_t printable_length(std::string_view name, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  const unsigned char first = byte(at);
  if (first < 0x20 || first == 0x7F) return 0;
  if (first < 0x80) return 1;
  std::size_t length;
  std::uint32_t code;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, code = first & 0x1Fu;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, code = first & 0x0Fu;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, code = first & 0x07u;
  } else {
    return 0;
  }
  if (at + length > name.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3Fu);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no
  // characters; U+0080 to U+009F are the 8-bit controls.
  static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

// One byte in $'...' as ls writes it.
std::string escaped(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                         static_cast<char>('0' + (byte & 7))};
  return std::string(digits, sizeof digits);
}

}  // namespace

std::string shown_host_name(std::string_view name) {
  bool harmless = true;
  for (std::size_t at = 0; at < name.size() && harmless;) {
    const std::size_t length = printable_length(name, at);
    harmless = length > 0;
    at += length;
  }
  if (harmless) return std::string(name);

  std::string shown;
  enum class In { nothing, quotes, escapes } in = In::nothing;
  const auto enter = [&](In wanted) {
    if (in == wanted) return;
    if (in != In::nothing) shown += '\'';
    shown += wanted == In::quotes ? "'" : "$'";
    in = wanted;
  };
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = printable_length(name, at);
    if (length == 0) {
      enter(In::escapes);
      shown += escaped(static_cast<unsigned char>(name[at]));
      ++at;
      continue;
    }
    enter(In::quotes);
    if (name[at] == '\'') {
      shown += "'\\''";  // ends the quotes, a quoted ', and opens them again
    } else {
      shown.append(name.substr(at, length));
    }
    at += length;
  }
  shown += '\'';
  return shown;
}

}  // namespace platform
