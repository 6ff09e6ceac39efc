#pragma once
// Which names DOS sees in a host folder. A host name that is a valid 8.3
// name is shown as itself in capitals; any other gets a generated short
// name, the way an emulator shows a mounted folder (CASTLE~1.ZZT for
// castleweavia21.zzt), so that no file of a folder is out of DOS's reach.
// Also the rules every DOS program shares for names it is given: wildcards,
// rename patterns and the components of a DOS path.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// DOS's upper case of a name or a text: a-z become A-Z, every other byte
// stays (the file system's rule for names, and the programs' rule for texts).
std::string to_upper(std::string_view text);
char to_upper(char c);
// Equality of two names or texts under that upper case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

// True for a valid DOS 8.3 file name (1-8 characters, an optional dot and
// 1-3 characters, none of the characters DOS forbids, no blanks). Bytes
// from 128 up are code page characters and allowed in a name DOS gives.
bool is_valid_dos_name(std::string_view name);
// DOS's device names: a file name of one of them, with any extension, is
// the device (CON, PRN, AUX, NUL, COM1-4, LPT1-3, CLOCK$).
bool is_device_name(std::string_view name);

// True when a host name is shown to DOS as itself (in capitals): a valid
// 8.3 name in ASCII.
bool shows_as_itself(std::string_view host_name);

// Short names handed out, per host folder: folder -> host name -> DOS name.
using ShortNameCache = std::map<std::string, std::map<std::string, std::string>>;

struct FolderNames {
  std::map<std::string, std::string> host_by_dos;  // DOS name -> host name
  // Host names of valid 8.3 form that another entry's name hides: of several
  // host names that differ only in case DOS reaches one (see
  // preferred_host_name), like a case-blind file system.
  std::vector<std::string> shadowed;
};

// Of two host names that differ only in case, whether `a` is the one DOS
// reaches: the name in capitals, else the first in byte order.
bool preferred_host_name(const std::string& a, const std::string& b);

// The DOS names of the entries of one host folder. A host name shows as
// itself when it is a valid 8.3 name in ASCII. Every other name gets a short
// name: upper case, blanks dropped, characters DOS does not allow (a UTF-8
// character counts as one) made "_", then the first characters of the part
// before the last dot, as many as leave room for "~N" within eight, "~N",
// and the last dot with the first three characters after it. N counts 1, 2,
// 3 ... among the long names that share the same short form, in sorted
// order of the long names, and skips names already in use; so a file keeps
// its short name while its folder does not change. `handed_out` (host name
// -> DOS name) holds short names given earlier in this process: a long name
// keeps its short name even when a sibling leaves the folder, as an
// emulator's directory cache keeps it, so a loop that renames or deletes
// files one by one reaches each of them under the name it was listed with.
FolderNames dos_names_of(const std::vector<std::string>& host_names,
                         const std::map<std::string, std::string>& handed_out = {});

// The n-th DOS base name (n from 1) of the form of `base`, a base name of at
// most eight characters: the base without the "~N" of a generated name,
// cut to leave room for "~n" within eight, then "~n". CASTLE~1 and CASTLE
// give CASTLE~1, CASTLE~2 ...; ADVENTUR gives ADVENT~1. For a file that
// needs a name of its own beside one it would clash with.
std::string numbered_base_name(std::string_view base, int n);

// How a wildcard pattern takes names. The command shell and the archiver
// take patterns by different rules, and batch files and the menu rely on
// each, so both are kept, each by name. Both ignore the case of ASCII
// letters.
enum class WildcardForm {
  // COMMAND.COM's DIR, REN and COPY: name and pattern laid out as fields
  // of 8 and 3 (split at the first dot, longer parts cut), "*" filling the
  // rest of its field with "?", "?" matching any character or none. "*.SAV"
  // takes "TOWN.SAV"; "*" alone takes only names without an extension; "."
  // and ".." are never taken.
  eight_three,
  // PKZIP and PKUNZIP: "*" any run of characters, "?" exactly one. A pattern
  // with a dot is matched field by field, name against name and extension
  // against extension (split at the last dot), so "*.*" takes names without
  // an extension too and "*.ZZT" never takes "A.ZZT.BAK". A pattern without
  // a dot is matched against the whole name ("*" takes everything).
  glob_per_field,
};

// True when `name` holds "*" or "?".
bool has_wildcards(std::string_view name);

bool matches_wildcard(std::string_view name, std::string_view pattern, WildcardForm form);

// The new name of `source` under the rename pattern `pattern` by the 8 + 3
// layout of WildcardForm::eight_three: a "?" of the pattern takes the
// source's character at that position, any other character is the
// pattern's own. Upper case.
// ("TOWN.SAV", "*.HMB") -> "TOWN.HMB"; ("ABC.TXT", "X?Z.TXT") -> "XBZ.TXT".
std::string apply_rename_pattern(std::string_view source, std::string_view pattern);

// The last component of a DOS path ("C:\KARVO\WORLDS" -> "WORLDS",
// "C:TOWN.ZZT" -> "TOWN.ZZT") and everything before it ("C:\KARVO\", "C:"
// or ""): the path is cut after its last "\", "/" or ":".
std::string last_component(std::string_view dos_path);
std::string directory_part(std::string_view dos_path);

}  // namespace platform
