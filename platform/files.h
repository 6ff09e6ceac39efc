#pragma once
// Files as a DOS program opens them: text files for reading,
// writing (replacing) or appending, and byte access at 1-based positions.
// Every failure is a RunTimeError with the DOS code.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_file.h"
#include "platform/host_result.h"

namespace platform {

class FileSystem;

// A text file open for reading. Reading stops at the physical end or at the
// first byte 26 (Ctrl-Z), whichever comes first.
class TextInput {
 public:
  // 53 when the file is missing, 76 when its directory is missing.
  TextInput(FileSystem& fs, std::string_view dos_path);
  ~TextInput();
  TextInput(TextInput&&) noexcept;
  TextInput& operator=(TextInput&&) noexcept;

  // The readers take a file byte by byte, so the common case (a byte in the
  // buffer) stays inline.
  bool at_end() { return peek() < 0; }  // no further character can be read
  int peek() {  // next byte 0-255, or -1 at the end
    if (next_ != end_) return *next_;
    return peek_slow();
  }
  int get() {  // next byte, or -1 at the end
    if (next_ != end_) return *next_++;
    return get_slow();
  }
  // The bytes already read into memory and not taken yet, up to a Ctrl-Z,
  // for a reader that passes over many at once (with skip); empty when the
  // next byte must be read from the file first (get or peek do that).
  std::string_view held() const {
    return {reinterpret_cast<const char*>(next_), static_cast<std::size_t>(end_ - next_)};
  }
  void skip(std::size_t count) { next_ += count; }  // at most held().size()
  // Goes on reading at byte `offset` (0-based) of the file, as a DOS
  // program seeks before it reads on: a file read piece by piece, reopened
  // between the pieces (the shell's batch files), starts where it left off.
  void seek(std::uint64_t offset);
  void close();

 private:
  int peek_slow();
  int get_slow();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  const unsigned char* next_ = nullptr;  // unread part of the buffer
  const unsigned char* end_ = nullptr;   // its end, or the Ctrl-Z that ends the text
};

// A text file open for writing (created or replaced) or appending (created
// when missing). Nothing but what is written goes into it: no end-of-file
// byte. Write failures are 61 (disk full) or 70 (permission denied).
class TextOutput {
 public:
  enum class Mode { replace, append };
  TextOutput(FileSystem& fs, std::string_view dos_path, Mode mode);
  ~TextOutput();
  TextOutput(TextOutput&&) noexcept;
  TextOutput& operator=(TextOutput&&) noexcept;

  void write(std::string_view bytes);
  void write_line(std::string_view text);  // text + CR LF
  // Puts what was written on disk (written out and synced), so that a
  // step that depends on it can follow safely; the file stays open.
  void sync();
  void close();  // flushes; a failure here is a run-time error too

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A whole-file rewrite that never leaves the file half written: lines go to
// a new file beside it, which replaces the old one only on commit(). Without
// commit() (an exception on the way) the old file stays as it was.
class ReplacingTextOutput {
 public:
  ReplacingTextOutput(FileSystem& fs, std::string_view dos_path);
  ~ReplacingTextOutput();
  void write(std::string_view bytes);
  void write_line(std::string_view text);
  void commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Every byte of an existing file, Ctrl-Z and what follows included (a
// binary copy). 53 / 76 when missing, 75 for a directory, 70 when it may
// not be read, 57 when a read fails.
std::string read_whole_file(FileSystem& fs, std::string_view dos_path);

// A file opened as a child program's standard input or output: the shell's
// redirections. Its host descriptor goes to run_program in ChildStreams;
// the shell's own output is written into it too, straight through, so that
// it stays in order with what a program started next writes there.
class StreamFile {
 public:
  enum class Mode { read, replace, append };
  // To read: 53 / 76 when missing, 75 for a directory. To write (created
  // when missing): 76 when its directory is missing, 64 for a bad name.
  // 70 when it may not be opened so.
  StreamFile(FileSystem& fs, std::string_view dos_path, Mode mode);
  // The NUL device: nothing to read, and what is written goes nowhere.
  static StreamFile null_device(Mode mode);
  ~StreamFile();
  StreamFile(StreamFile&&) noexcept;
  StreamFile& operator=(StreamFile&&) noexcept;

  int descriptor() const;
  // Never throws: a failure (61, 70 or 57, as for TextOutput) is kept for
  // close(), so that a message about it cannot fail the same way.
  void write(std::string_view bytes);
  // Closes the file; the first failure of a write or of the close is
  // raised here.
  void close();

 private:
  StreamFile();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Removes what replacements (ReplacingTextOutput and the host files'
// replacement) of killed makers left in the DOS directory `dos_directory`,
// a folder the program is about to work in: every program of the suite
// sweeps its menu directory as it starts (the menu its ZZT directory too),
// so that no such file outlasts a run that replaces nothing there. A
// directory that cannot be reached or listed is left as it is.
void sweep_stale_replacements(const FileSystem& fs, std::string_view dos_directory);

}  // namespace platform
