#pragma once
// The files one `karvo add` of a file brings come into the ZZT directory
// all or none, whatever instant the program is killed at. Each is first
// written whole under a staged name (".karvo-add-PID-N.part", no name the
// menu takes), then a record naming every staged file and its final name
// is renamed into place (".karvo-add-PID.record"): from that instant the
// add is done, and the staged files are renamed to their final names one
// by one. The next `add` or start finishes a record that a kill cut short
// and removes staged files that no record names, so none outlives it.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "launcher/refusal.h"

namespace launcher {

struct FileToCommit {
  std::string final_name;  // a host file name in the folder, free when the commit starts
  std::string bytes;
};

// Writes `files` into `folder`, every one or (with a Refusal saying why)
// none. A final name taken meanwhile counts as a failure.
void commit_files(const std::filesystem::path& folder, const std::vector<FileToCommit>& files);

// Finishes in `folder` what a killed commit_files left: a record's files
// are given their final names (a final name that another file has taken
// meanwhile gets "-2", "-3" ... before its extension, so that nothing is
// lost), and staged files that no record names are removed. Says on `out`
// what it finished, one line each record.
void finish_cut_short_commits(const std::filesystem::path& folder, std::ostream& out);

}  // namespace launcher
