#include "platform/dos_names.h"

#include <algorithm>

#include "platform/file_system.h"

namespace platform {

namespace {

// Characters DOS refuses in a file name (the dot only separates name and
// extension). Bytes from 128 up are code page characters and allowed.
bool forbidden_in_name(unsigned char c) {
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
    if (c == ' ') continue;
    out += forbidden_in_name(c) ? '_' : to_upper(static_cast<char>(c));
  }
  return out;
}

struct ShortForm {
  std::string base;       // all of it; cut to fit the number
  std::string extension;  // at most three characters
  std::string key() const { return base.substr(0, 6) + "." + extension; }
  std::string with_number(int n) const {
    const std::string tail = "~" + std::to_string(n);
    return base.substr(0, 8 - tail.size()) + tail + (extension.empty() ? "" : "." + extension);
  }
};

ShortForm short_form(std::string_view host) {
  const auto dot = host.rfind('.');
  ShortForm form;
  form.base = short_characters(host.substr(0, dot));
  if (dot != std::string_view::npos) form.extension = short_characters(host.substr(dot + 1)).substr(0, 3);
  return form;
}

}  // namespace

bool is_valid_dos_name(std::string_view name) {
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (forbidden_in_name(static_cast<unsigned char>(c))) return false;
  for (char c : ext)
    if (forbidden_in_name(static_cast<unsigned char>(c))) return false;
  return true;
}

bool shows_as_itself(std::string_view host_name) {
  return is_valid_dos_name(host_name) && is_ascii(host_name);
}

bool preferred_host_name(const std::string& a, const std::string& b) {
  bool a_caps = a == to_upper(a);
  bool b_caps = b == to_upper(b);
  if (a_caps != b_caps) return a_caps;
  return a < b;
}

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
    if (preferred_host_name(loser, it->second)) std::swap(loser, it->second);
    names.shadowed.push_back(loser);
  }
  std::sort(long_names.begin(), long_names.end());
  std::vector<std::string> unnamed;
  for (const auto& host : long_names) {
    auto earlier = handed_out.find(host);
    if (earlier != handed_out.end() && names.host_by_dos.emplace(earlier->second, host).second) continue;
    unnamed.push_back(host);
  }
  std::map<std::string, int> last_number;  // per short form
  for (const auto& host : unnamed) {
    const ShortForm form = short_form(host);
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
  if (tilde != std::string_view::npos && tilde + 1 < base.size() &&
      base.find_first_not_of("0123456789", tilde + 1) == std::string_view::npos) {
    base = base.substr(0, tilde);
  }
  const std::string tail = "~" + std::to_string(n);
  return std::string(base.substr(0, tail.size() < 8 ? 8 - tail.size() : 0)) + tail;
}

}  // namespace platform
