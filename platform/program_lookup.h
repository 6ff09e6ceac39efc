#pragma once
// Finding programs by DOS rules, and telling them apart by content: a host
// executable runs natively, a DOS executable in the emulator, a batch file
// through the command shell.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class FileSystem;

enum class ExecutableKind { host, dos, batch };

// By content: ELF or "#!" is host, "MZ" is DOS, else a .BAT is a batch
// file and anything else DOS (a .COM image has no header at all, and DOS
// runs one under any name, ZZT.EXE included).
ExecutableKind executable_kind(const std::filesystem::path& host_file);

// DOS rules: `name` with a path or drive is looked up there, a bare name in
// the current directory; NAME.COM, NAME.EXE, NAME.BAT in this order when no
// extension is given. Returns the DOS path of the file found.
std::optional<std::string> find_program(const FileSystem& fs, std::string_view name);

// The command shell's DOS path: COMSPEC, else \COMMAND.COM of the current
// drive.
std::string command_shell(const FileSystem& fs);

// The host file of the command shell `comspec`; 53 when there is no such
// file (a missing one, or a directory).
std::filesystem::path resolve_command_shell(const FileSystem& fs, const std::string& comspec);

}  // namespace platform
