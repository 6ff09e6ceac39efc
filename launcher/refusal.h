#pragma once
// How the karvo command says it cannot do what was asked: a Refusal, one
// message for the player saying what is wrong and what to do, thrown by
// the step that finds it and shown where the command reports (through
// report, "karvo: " before it). The host calls below report by
// platform::HostResult and the DOS programs' files by
// platform::RunTimeError; a step turns either into a Refusal in its own
// words.
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace launcher {

class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes one message of the command's report to `errors`: "karvo: ", the
// message and a line end. Every refusal and failure the command reports
// goes through it.
void report(std::ostream& errors, std::string_view message);

}  // namespace launcher
