#pragma once
// Code page 437 both ways: the one table of the project.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

char32_t cp437_to_unicode(std::uint8_t byte);
// The CP437 byte of a Unicode character, if the code page has one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

std::string cp437_to_utf8(std::string_view cp437);
// Characters without a CP437 form become '?'.
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace platform
