#include "common/number_forms.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace common {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// "&H..." and "&O..." (or "&" and a digit): hexadecimal and octal integer
// forms. A value that fits 16 bits is a 16-bit integer (&HFFFF is -1) unless
// the text marks it as a long with a trailing "&"; larger values are longs.
// Longs keep their low 32 bits.
double based_value(std::string_view text, std::size_t pos) {
  int base = 8;
  if (pos < text.size() && (text[pos] == 'H' || text[pos] == 'h')) {
    base = 16;
    ++pos;
  } else if (pos < text.size() && (text[pos] == 'O' || text[pos] == 'o')) {
    ++pos;
  }
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    int d = digit_value(text[pos], base);
    if (d < 0) break;
    value = ((value * static_cast<unsigned>(base)) + static_cast<unsigned>(d)) & 0xFFFFFFFFu;
  }
  bool long_marker = pos < text.size() && text[pos] == '&';
  if (!long_marker && value <= 0xFFFF) {
    return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
  }
  return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace

std::string number_text(double value) {
  if (value == 0 || std::isnan(value)) return " 0";  // no "-0"
  std::string sign = value < 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  char buffer[64];
  std::to_chars_result result{};
  // Whole numbers are written in full (up to the 16 digits of a double);
  // everything else in the shortest form that reads back as the same value.
  if (magnitude == std::floor(magnitude) && magnitude < 1e16) {
    result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 0);
  } else {
    result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  }
  std::string digits(buffer, result.ptr);
  // The 0 before the point is left out (.5), and the exponent is written
  // with a capital E and a sign (1E+20).
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  auto e = digits.find('e');
  if (e != std::string::npos) {
    digits[e] = 'E';
    if (e + 1 < digits.size() && digits[e + 1] != '-' && digits[e + 1] != '+') {
      digits.insert(e + 1, "+");
    }
  }
  return sign + digits;
}

std::string number_form(double value) { return number_text(value) + " "; }

void write_number_line(platform::TextOutput& out, double value) {
  out.write_line(number_form(value));
}

double numeric_value(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == '&') return based_value(text, pos + 1);

  // Collect sign, digits, point, fraction and exponent into a clean
  // decimal text, so the conversion sees exactly the number the text
  // begins with and nothing after it.
  std::string number;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-') number += '-';
    ++pos;
  }
  bool any_digit = false;
  while (pos < text.size() && is_digit(text[pos])) {
    number += text[pos++];
    any_digit = true;
  }
  if (pos < text.size() && text[pos] == '.') {
    number += text[pos++];
    while (pos < text.size() && is_digit(text[pos])) {
      number += text[pos++];
      any_digit = true;
    }
  }
  if (!any_digit) return 0;
  if (pos < text.size() &&
      (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
    std::size_t exp = pos + 1;
    std::string exponent = "e";
    if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) exponent += text[exp++];
    bool exp_digit = false;
    while (exp < text.size() && is_digit(text[exp])) {
      exponent += text[exp++];
      exp_digit = true;
    }
    if (exp_digit) number += exponent;
  }
  double value = 0;
  const char* first = number.data();
  if (*first == '-') ++first;
  if (std::from_chars(first, number.data() + number.size(), value).ec ==
      std::errc::result_out_of_range) {
    // Too large or too small for a double: the nearest value a double holds.
    value = number.find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
  }
  return number[0] == '-' ? -value : value;
}

long round_half_even(double value) {
  // Values beyond what a long holds are held at its limits rather than
  // converted with undefined results.
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<long>::max();
  if (value <= -9.2e18) return std::numeric_limits<long>::min();
  double whole = std::floor(value);
  double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return static_cast<long>(whole);
}

}  // namespace common
