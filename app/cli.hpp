#pragma once
// The command line of zeq-env.
#include <string>
#include <variant>
#include <vector>

namespace zeq::app {

struct Options {
  bool headless = false;
  std::string platform = "game";
  bool monetized = false;
  bool accounts = false;
  bool backend = false;
  bool multiplayer = false;
  std::string name = "MyProject";
  std::string describe;  // empty: absent
  std::string target;    // empty: absent
  bool check_update = false;
};

// The options, or the exit status when parsing ended the run: 0 after the help output
// (on standard output), 2 after a usage error (usage line and message on standard error).
std::variant<Options, int> parse_options(const std::vector<std::string>& args);

}  // namespace zeq::app
