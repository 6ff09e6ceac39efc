// A command line given to the shell (typed at its prompt, or after /C or
// /K) and what ends with it: the window's batch cycle that it started, and
// so the drive lock that the cycle's menu handed back to this shell at a
// launch (platform/directory_hold.h). Lines of batch files are not given
// lines: the cycle goes on through them.
#include "platform/directory_hold.h"
#include "programs/shell/shell.h"

namespace shell {

int Shell::run_given_line(std::string_view line) {
  const int status = run_line(line);
  platform::let_go_of_kept_hold();
  return status;
}

}  // namespace shell
