/*
 * Maps the names in a host folder to the 8.3 names DOS can use, and applies DOS's pattern rules to
 * names. When a folder is listed, names that are valid as they stand claim their capitals first,
 * and the rest get numbered short forms. Matching by fields of 8 and 3 and renaming share one
 * fixed layout of eleven characters, while the archiver's patterns go through a separate glob
 * matcher. No changeable state is kept between calls, so short names given earlier last only if
 * the caller passes them in again.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <set>

namespace platform {

// Only the ASCII range is tested, so the locale has no say and a byte from 128 up passes
// unchanged, whether char is signed or not.
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_upper(c);
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (to_upper(a[i]) != to_upper(b[i])) return false;
  return true;
}

namespace {

// Characters DOS refuses in a file name (the dot only separates name and
// extension). Bytes from 128 up are code page characters and allowed.
bool forbidden_in_name(unsigned char c) {
  // The parameter is unsigned so that a byte from 128 up is not taken for a negative value below
  // 0x20.
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case ' ': case '"': case '*': case '+': case ',': case '.': case '/': case ':':
    case ';': case '<': case '=': case '>': case '?': case '[': case '\\': case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_ascii(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Length of the UTF-8 sequence starting at text[i]; 1 for a byte that
// starts none, so stray bytes of another charset count one each.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
  // A sequence cut off by the end of the text counts as one byte; without this test the loop below
  // would read past the end.
  if (i + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if (next < 0x80 || next > 0xBF) return 1;
  }
  return length;
}

// A piece of a long name as DOS may show it: capitals, no blanks, "_" for
// each character DOS does not allow.
std::string short_characters(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      out += '_';
      i += utf8_length(text, i);
      continue;
    }
    ++i;
    // This must come before the next test, which would turn the blank into "_" instead of dropping
    // it.
    if (c == ' ') continue;
    out += forbidden_in_name(c) ? '_' : to_upper(static_cast<char>(c));
  }
  return out;
}

struct ShortForm {
  std::string base;       // all of it; cut to fit the number
  std::string extension;  // at most three characters
  // Six characters are what "~1" to "~9" leave of the base, so names that would look alike with
  // one digit share a counter. From "~10" on only five are left, and different keys can give the
  // same name; dos_names_of checks for that.
  std::string key() const { return base.substr(0, 6) + "." + extension; }
  std::string with_number(int n) const {
    const std::string tail = "~" + std::to_string(n);
    return base.substr(0, 8 - tail.size()) + tail + (extension.empty() ? "" : "." + extension);
  }
};

// Only the last dot separates: "my.file.v2.txt" has the base MY_FILE_V2 and becomes MY_FIL~1.TXT.
// A leading dot leaves the base empty, so ".bashrc" becomes "~1.BAS".
ShortForm short_form(std::string_view host) {
  const auto dot = host.rfind('.');
  ShortForm form;
  form.base = short_characters(host.substr(0, dot));
  if (dot != std::string_view::npos) form.extension = short_characters(host.substr(dot + 1)).substr(0, 3);
  return form;
}

// The 8 + 3 layout of a name or pattern (WildcardForm::eight_three): blanks
// pad each field, "*" fills the rest of its field with "?", characters
// beyond a field are dropped.
using Layout = std::array<char, 11>;

// Writes exactly `width` characters and no terminating zero. Whatever follows a "*" in the field
// is ignored.
void lay_out_field(std::string_view text, char* field, std::size_t width) {
  std::size_t i = 0;
  for (char c : text) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) field[i++] = '?';
      break;
    }
    field[i++] = to_upper(c);
  }
  while (i < width) field[i++] = ' ';
}

Layout lay_out(std::string_view name) {
  Layout layout{};
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  lay_out_field(base, layout.data(), 8);
  lay_out_field(ext, layout.data() + 8, 3);
  return layout;
}

// A field's characters without its blanks: a "?" where the source had no
// character gives nothing ("A.TXT" under "X?Z.TXT" is "XZ.TXT").
std::string field_text(const Layout& layout, std::size_t from, std::size_t width) {
  std::string text;
  for (std::size_t i = from; i < from + width; ++i) {
    if (layout[i] != ' ') text += layout[i];
  }
  return text;
}

bool matches_eight_three(std::string_view name, std::string_view pattern) {
  // Laid out, "." is all blanks and would match "*.*", so the two directory entries are turned
  // away first.
  if (name == "." || name == "..") return false;
  Layout n = lay_out(name);
  Layout p = lay_out(pattern);
  for (std::size_t i = 0; i < n.size(); ++i) {
    // A "?" also matches the blanks that pad a short name, so "TOWN?" takes "TOWN"; anywhere else
    // a blank matches only a blank.
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

// Glob match of one field (WildcardForm::glob_per_field); iterative with
// one backtrack point, so long names cannot make it slow.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || to_upper(pattern[p]) == to_upper(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; `star` and `resume` remember where to try again if the
      // rest does not fit.
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // Lets the last star swallow one more character and retries behind it. With "*AB" on "AAB",
      // the B fails at the second A, the star takes the first A, and the rest then fits.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here, so anything left of the pattern but stars means no match: "A?" does
  // not take "A".
  return p == pattern.size();
}

void split_at_last_dot(std::string_view s, std::string_view& base, std::string_view& ext) {
  auto dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

bool matches_glob_per_field(std::string_view name, std::string_view pattern) {
  if (pattern.find('.') == std::string_view::npos) return glob_matches(pattern, name);
  std::string_view pbase, pext, nbase, next;
  split_at_last_dot(pattern, pbase, pext);
  split_at_last_dot(name, nbase, next);
  // An empty extension pattern matches only an empty extension, so "*." takes just the names
  // without one.
  return glob_matches(pbase, nbase) && glob_matches(pext, next);
}

std::size_t after_last_separator(std::string_view dos_path) {
  const std::size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? 0 : cut + 1;
}

}  // namespace

bool is_device_name(std::string_view name) {
  static const std::set<std::string> devices = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  return devices.count(to_upper(name.substr(0, name.find('.')))) > 0;
}

bool is_valid_dos_name(std::string_view name) {
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  // A dot with nothing after it is refused. A second dot falls into the extension, where
  // forbidden_in_name refuses it.
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (forbidden_in_name(static_cast<unsigned char>(c))) return false;
  for (char c : ext)
    if (forbidden_in_name(static_cast<unsigned char>(c))) return false;
  return true;
}

bool shows_as_itself(std::string_view host_name) {
  // The ASCII test sends a name such as "é.txt" to the short names, although its bytes pass as
  // code page characters.
  return is_valid_dos_name(host_name) && is_ascii(host_name);
}

bool preferred_host_name(const std::string& a, const std::string& b) {
  bool a_caps = a == to_upper(a);
  bool b_caps = b == to_upper(b);
  if (a_caps != b_caps) return a_caps;
  return a < b;
}

// The order of the passes decides who gets a name: valid 8.3 names first, then short names handed
// out earlier, then new numbers. A new number can therefore never take a name that either of the
// others holds.
FolderNames dos_names_of(const std::vector<std::string>& host_names,
                         const std::map<std::string, std::string>& handed_out) {
  FolderNames names;
  std::vector<std::string> long_names;
  for (const auto& host : host_names) {
    if (host == "." || host == "..") continue;
    if (!shows_as_itself(host)) {
      long_names.push_back(host);
      continue;
    }
    auto [it, inserted] = names.host_by_dos.emplace(to_upper(host), host);
    if (inserted) continue;
    std::string loser = host;
    // The swap replaces the host name inside the map while its DOS name stays, so `loser` is the
    // hidden one in either case.
    if (preferred_host_name(loser, it->second)) std::swap(loser, it->second);
    names.shadowed.push_back(loser);
  }
  // Sorting makes the numbers independent of the order in which the host lists the folder.
  std::sort(long_names.begin(), long_names.end());
  std::vector<std::string> unnamed;
  for (const auto& host : long_names) {
    auto earlier = handed_out.find(host);
    // The emplace fails when a file now bears the earlier short name itself; the long name then
    // gets a new number.
    if (earlier != handed_out.end() && names.host_by_dos.emplace(earlier->second, host).second) continue;
    unnamed.push_back(host);
  }
  std::map<std::string, int> last_number;  // per short form
  for (const auto& host : unnamed) {
    const ShortForm form = short_form(host);
    // A reference into the map, so the count goes on with the next name of this form; a new entry
    // starts at 0 and the first number tried is 1.
    int& n = last_number[form.key()];
    std::string name;
    do {
      name = form.with_number(++n);
    } while (names.host_by_dos.count(name));
    names.host_by_dos.emplace(std::move(name), host);
  }
  std::sort(names.shadowed.begin(), names.shadowed.end());
  return names;
}

std::string numbered_base_name(std::string_view base, int n) {
  const auto tilde = base.rfind('~');
  // Only a "~" followed by digits to the end is taken off; "A~B" keeps its tilde.
  if (tilde != std::string_view::npos && tilde + 1 < base.size() &&
      base.find_first_not_of("0123456789", tilde + 1) == std::string_view::npos) {
    base = base.substr(0, tilde);
  }
  const std::string tail = "~" + std::to_string(n);
  // CASTLE~1 with n = 12 gives CASTL~12. The size test keeps the unsigned subtraction from
  // wrapping when the number alone fills the eight characters.
  return std::string(base.substr(0, tail.size() < 8 ? 8 - tail.size() : 0)) + tail;
}

bool has_wildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool matches_wildcard(std::string_view name, std::string_view pattern, WildcardForm form) {
  switch (form) {
    case WildcardForm::eight_three:
      return matches_eight_three(name, pattern);
    case WildcardForm::glob_per_field:
      return matches_glob_per_field(name, pattern);
  }
  return false;
}

std::string apply_rename_pattern(std::string_view source, std::string_view pattern) {
  Layout s = lay_out(source);
  Layout p = lay_out(pattern);
  Layout r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = p[i] == '?' ? s[i] : p[i];
  std::string name = field_text(r, 0, 8);
  std::string ext = field_text(r, 8, 3);
  if (!ext.empty()) name += "." + ext;
  return name;
}

std::string last_component(std::string_view dos_path) {
  // A path that ends in a separator gives an empty last component.
  return std::string(dos_path.substr(after_last_separator(dos_path)));
}

std::string directory_part(std::string_view dos_path) {
  return std::string(dos_path.substr(0, after_last_separator(dos_path)));
}

}  // namespace platform
