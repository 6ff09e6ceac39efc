#pragma once
// Cutting DOS text into lines, and a line into words by the rule of
// whoever reads the line.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where one word ends and the next begins.
enum class WordBreaks {
  // Runs of blanks and tabs, none of them kept: a DOS program's arguments
  // as a host program gets them, and the options of PKZIP, PKUNZIP and SORT.
  blanks,
  // Runs of blanks, tabs, ",", ";" and "=", as COMMAND.COM separates the
  // arguments of its built-ins and the parameters of a batch file.
  dos_arguments,
  // Every single space, empty words kept: the fields of a header line this
  // system writes itself with one space between fields, where any other
  // spacing is damage that the reader must see.
  each_space,
};

std::vector<std::string> split_words(std::string_view line, WordBreaks breaks);

// The lines of a DOS text up to its first Ctrl-Z (the end of a text file),
// split at LF or CR LF; a last line without a line end is still a line,
// and empty lines are kept. The lines are views into `text`.
std::vector<std::string_view> dos_text_lines(std::string_view text);

}  // namespace platform
