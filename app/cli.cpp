/*
 * Turns the program's argument list into either Options or an exit status. normalize_arguments
 * first rewrites each argument against the LONG_OPTIONS table: it expands prefixes, joins values
 * to their options, and records a help request and the first usage error. parse_options then hands
 * the rewritten list to a CLI11 app whose options write straight into an Options value. Help is
 * printed to standard output and yields 0, while any usage error, from either stage, prints USAGE
 * and the message to standard error and yields 2; a name listed only in LONG_OPTIONS reaches CLI11
 * unregistered and is rejected there.
 */
#include "app/cli.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>

namespace zeq::app {

namespace {

// One table entry; takes_value decides whether the text after "=" or else the next argument is
// consumed as the option's value.
struct LongOption {
  std::string_view name;
  bool takes_value;
};

// Names are stored without their dashes; help is listed so that a prefix such as "--hel" resolves
// to it, while "--he" matches both headless and help and is ambiguous.
inline constexpr std::array<LongOption, 11> LONG_OPTIONS{{
    {"headless", false},
    {"platform", true},
    {"monetized", false},
    {"accounts", false},
    {"backend", false},
    {"multiplayer", false},
    {"name", true},
    {"describe", true},
    {"target", true},
    {"check-update", false},
    {"help", false},
}};

// Printed before every usage error; the help output comes from CLI11 instead.
inline constexpr std::string_view USAGE =
    "사용법: zeq-env [-h] [--headless] [--platform {game,web,app}] [--monetized] [--accounts] [--backend]\n"
    "               [--multiplayer] [--name NAME] [--describe DESCRIBE] [--target TARGET] [--check-update]\n";

struct UsageError {
  std::string message;
};

// args holds the rewritten tokens in command-line order, ready for CLI11.
struct Normalized {
  std::vector<std::string> args;
  bool help = false;
  std::string error;  // the first usage error met, if any
};

// CLI11 knows no abbreviations, and reads "--name=" or a value that starts with "-" as a
// missing value. So every long option is written out in full here ("--plat web" becomes
// "--platform=web"; an exact name wins over a longer one, an ambiguous prefix is an
// error), and every value is joined to its option. Help wins over any usage error.
Normalized normalize_arguments(const std::vector<std::string>& args) {
  Normalized out;
  // Only the first message is kept, yet the loop goes on, so a later "-h" still turns the run into
  // help.
  const auto fail = [&](std::string message) {
    if (out.error.empty()) out.error = std::move(message);
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The only short option accepted; any other single-dash argument is reported as unknown.
    if (arg == "-h") {
      out.help = true;
      continue;
    }
    if (!arg.starts_with("--") || arg == "--") {
      fail(arg.starts_with("-") ? "알 수 없는 옵션입니다: " + arg : "위치 인수는 받지 않습니다: " + arg);
      continue;
    }
    const auto eq = arg.find('=');
    // The name between the dashes and any "=": for "--plat=web", eq is 6 and given is "plat".
    const std::string given = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const LongOption* match = nullptr;
    std::vector<const LongOption*> prefixed;
    for (const auto& opt : LONG_OPTIONS) {
      // An exact name is taken at once, even if it is also the prefix of a longer name; an empty
      // given matches nothing.
      if (opt.name == given)
        match = &opt;
      else if (!given.empty() && opt.name.starts_with(given))
        prefixed.push_back(&opt);
    }
    // "--plat" leaves one prefixed entry, platform, so it resolves to "--platform".
    if (!match && prefixed.size() == 1) match = prefixed.front();
    if (!match) {
      if (prefixed.empty()) {
        fail("알 수 없는 옵션입니다: --" + given);
      } else {
        std::string names;
        // "--m" gives "모호한 옵션입니다: --m (--monetized, --multiplayer)".
        for (const auto* opt : prefixed) names += (names.empty() ? "--" : ", --") + std::string(opt->name);
        fail("모호한 옵션입니다: --" + given + " (" + names + ")");
      }
      continue;
    }
    const std::string full = "--" + std::string(match->name);
    if (match->name == "help") {
      out.help = true;
    } else if (!match->takes_value) {
      // The flag is still pushed, but the recorded error stops CLI11 from ever parsing the list.
      if (eq != std::string::npos) fail("값을 받지 않는 옵션입니다: " + full);
      out.args.push_back(full);
    } else if (eq != std::string::npos || i + 1 < args.size()) {
      // The value is the rest after "=", or else the next argument, whatever it looks like.
      const std::string value = eq != std::string::npos ? arg.substr(eq + 1) : args[++i];
      // An empty value goes as two tokens, the option and then an empty string, so the empty value
      // survives instead of reading as missing.
      if (value.empty()) {
        out.args.push_back(full);
        out.args.emplace_back();
      } else {
        // "--name -x" becomes "--name=-x", so CLI11 cannot mistake "-x" for an option.
        out.args.push_back(full + "=" + value);
      }
    } else {
      // Reached only when a value-taking option is the last argument and has no "=".
      fail("옵션에 값이 없습니다: " + full);
    }
  }
  return out;
}

}  // namespace

// A fresh CLI11 app is built on each call, its options bound to the members of the local opts.
std::variant<Options, int> parse_options(const std::vector<std::string>& args) {
  Options opts;
  CLI::App app{"ZEQ 환경 컴파일러 (GUI / headless).", "zeq-env"};
  // With TakeLast, "--name A --name B" yields B; the group sets the heading the help lists the
  // options under.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->group("옵션");
  // Normalization strips -h and --help, so this flag matters only for the help text printed below.
  app.set_help_flag("-h,--help", "도움말을 보이고 끝냅니다");
  app.add_flag("--headless", opts.headless);
  app.get_formatter()->label("Usage", "사용법");
  app.get_formatter()->label("OPTIONS", "옵션");
  // A value outside the three names throws CLI::ValidationError, which is caught below.
  app.add_option("--platform", opts.platform)->check(CLI::IsMember({"game", "web", "app"}))->type_name("PLATFORM");
  app.add_flag("--monetized", opts.monetized);
  app.add_flag("--accounts", opts.accounts);
  app.add_flag("--backend", opts.backend);
  app.add_flag("--multiplayer", opts.multiplayer);
  app.add_option("--name", opts.name)->type_name("NAME");
  app.add_option("--describe", opts.describe, "자유서술 → codex가 프로필 추론(headless 테스트)")->type_name("TEXT");
  app.add_option("--target", opts.target)->type_name("DIR");
  app.add_flag("--check-update", opts.check_update, "R2 version.json 체크");

  Normalized normalized = normalize_arguments(args);
  // Help wins over any recorded error: "--bogus -h" prints help and returns 0.
  if (normalized.help) {
    std::cout << app.help();
    return 0;
  }
  std::string error = normalized.error;
  if (error.empty()) {
    try {
      // After the reversal CLI11 still sees the tokens in command-line order, so TakeLast keeps
      // the last one given.
      std::reverse(normalized.args.begin(), normalized.args.end());  // CLI11 takes them reversed
      app.parse(normalized.args);
    } catch (const CLI::ValidationError& e) {
      // This is the only validator registered, so every validation failure is about --platform.
      error = "--platform 값은 game, web, app 중 하나여야 합니다 (" + std::string(e.what()) + ")";
    } catch (const CLI::ParseError& e) {
      error = e.what();
    }
  }
  if (!error.empty()) {
    std::cerr << USAGE << "zeq-env: 오류: " << error << "\n";
    return 2;
  }
  // Members for options not given keep the defaults of Options.
  return opts;
}

}  // namespace zeq::app
