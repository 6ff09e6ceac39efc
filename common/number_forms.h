#pragma once
// Numbers as the suite writes them into its files and onto the screen, and
// the numeric value of a text.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace common {

// The number text: "-" or a blank, then the digits (no decimal point for a
// whole number). 12 gives " 12".
std::string number_text(double value);

// The number form shown on the screen and written to files: number text and
// one blank. 13 gives " 13 ".
std::string number_form(double value);

// Writes a number line: number form + CR LF (" 13 \r\n").
void write_number_line(platform::TextOutput& out, double value);

// The numeric value: the number a text begins with (blanks skipped, optional sign, digits,
// decimal point and fraction, exponent with E or D), "&H" hexadecimal and
// "&O" or "&" + digit octal as 16-bit integers unless they end in "&"; 0 when
// the text does not begin with a number.
double numeric_value(std::string_view text);

// Rounding to a whole number: to the nearest one, halves to the even one.
long round_half_even(double value);

}  // namespace common
