/*
 * Turns the words after "show" into a ShowOptions, or into an error text that ends with the usage
 * line. One left-to-right pass takes options and the world's name in any order and stops at the
 * first mistake; a repeated option overrides the earlier one. The value helpers return nothing for
 * bad text, and the pass words the message.
 */
#include "launcher/show_options.h"

#include <charconv>
#include <string_view>

#include "platform/shown_name.h"

namespace launcher {

namespace {

std::optional<int> board_number(std::string_view text) {
  int number = -1;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be the number: "3x" stops before its end, "-1" parses but is negative, and
  // empty text fails in from_chars.
  if (failure != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

std::optional<ColourChoice> colour_choice(std::string_view when) {
  if (when == "auto") return ColourChoice::automatic;
  if (when == "always") return ColourChoice::always;
  if (when == "never") return ColourChoice::never;
  return std::nullopt;
}

}  // namespace

std::optional<ShowOptions> parse_show_options(const std::vector<std::string>& arguments,
                                              std::string& error) {
  ShowOptions options;
  bool named = false, only_names = false;
  auto wrong = [&](const std::string& what) {
    error = what + "\n" + show_usage;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is too short to be an option and is taken as the world's name, as is "-TOWN"
    // after "--".
    if (!only_names && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--") {
        only_names = true;
      } else if (argument == "--help" || argument == "-h") {
        options.help = true;
      } else if (argument == "--board" || argument.rfind("--board=", 0) == 0) {
        std::string_view value;
        if (argument == "--board") {
          // The next argument is consumed whatever it looks like, so "--board --help" fails as a
          // bad number.
          if (++i == arguments.size()) return wrong("--board needs a board number");
          value = arguments[i];
        } else {
          value = std::string_view(argument).substr(8);
        }
        options.board = board_number(value);
        if (!options.board)
          return wrong("--board takes a board number, 0 or more, not " + platform::shown_host_name(value));
      } else if (argument == "--color" || argument == "--colour") {
        // The bare form takes no value from the next argument: in "--color never", "never" becomes
        // the world's name.
        options.colour = ColourChoice::always;
      } else if (argument.rfind("--color=", 0) == 0 || argument.rfind("--colour=", 0) == 0) {
        const std::string_view when = std::string_view(argument).substr(argument.find('=') + 1);
        const auto choice = colour_choice(when);
        if (!choice) return wrong("--color takes auto, always or never, not " + platform::shown_host_name(when));
        options.colour = *choice;
      } else {
        return wrong("unknown option " + platform::shown_host_name(argument));
      }
      continue;
    }
    if (named)
      return wrong("one world at a time (" + platform::shown_host_name(options.world) + " and " +
                   platform::shown_host_name(argument) + " given)");
    if (argument.empty()) return wrong("the world's name is empty");
    options.world = argument;
    named = true;
  }
  // Help excuses a missing name, but not a mistake found earlier in the pass.
  if (!named && !options.help) return wrong("name the world to show");
  return options;
}

bool names_a_file(const std::string& world) {
  return world.find_first_of("/.") != std::string::npos;
}

}  // namespace launcher
