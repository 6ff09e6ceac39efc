#pragma once
// Numbers as BASIC writes and reads them.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace common {

// STR$: "-" or a blank, then the digits (no decimal point for a whole
// number). 12 gives " 12".
std::string number_text(double value);

// The number form shown on the screen and written to files: number text and
// one blank. 13 gives " 13 ".
std::string number_form(double value);

// Writes a number line: number form + CR LF (" 13 \r\n").
void write_number_line(platform::TextOutput& out, double value);

// VAL: the number a text begins with (blanks skipped, optional sign, digits,
// decimal point and fraction, exponent with E or D), "&H" hexadecimal and
// "&O" or "&" + digit octal as 16-bit integers unless they end in "&"; 0 when
// the text does not begin with a number.
double numeric_value(std::string_view text);

// CINT-style rounding: to the nearest whole number, halves to the even one.
long round_half_even(double value);

}  // namespace common
