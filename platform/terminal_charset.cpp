#include "platform/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>

#include "platform/cp437.h"

namespace platform {

namespace {

bool names_utf8(const std::string& codeset) {
  std::string plain;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    plain += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return plain == "UTF8";
}

bool names_ascii(const std::string& codeset) {
  return codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII";
}

// The CP437 byte of each byte from 128 up of `codeset`, through Unicode.
HighByteTable table_for(const std::string& codeset) {
  HighByteTable table{};
  iconv_t to_unicode = ::iconv_open("UTF-32LE", codeset.c_str());
  if (to_unicode == reinterpret_cast<iconv_t>(-1)) return table;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4] = {0, 0, 0, 0};
    char* in_at = &in;
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = 1, out_left = sizeof out;
    ::iconv(to_unicode, nullptr, nullptr, nullptr, nullptr);  // a fresh state for every byte
    if (::iconv(to_unicode, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) continue;
    const char32_t code_point = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    const auto cp437 = unicode_to_cp437(code_point);
    // The glyphs of control bytes are no typed characters (as with UTF-8).
    if (cp437 && *cp437 >= 32 && *cp437 != 127) table[static_cast<std::size_t>(byte - 0x80)] = *cp437;
  }
  ::iconv_close(to_unicode);
  return table;
}

}  // namespace

KeyDecoder key_decoder_for_codeset(const std::string& codeset) {
  if (names_utf8(codeset)) return KeyDecoder{};
  if (names_ascii(codeset)) return KeyDecoder(HighBytes::utf8_else_charset, table_for("ISO-8859-1"));
  return KeyDecoder(HighBytes::charset, table_for(codeset));
}

KeyDecoder terminal_key_decoder() {
  static const KeyDecoder decoder = [] {
    // Only the character type is taken from the environment, and only for
    // this look: the rest of the program keeps the C locale.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "")) codeset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return key_decoder_for_codeset(codeset);
  }();
  return decoder;
}

}  // namespace platform
