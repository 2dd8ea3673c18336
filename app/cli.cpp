#include "app/cli.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>

namespace zeq::app {

namespace {

struct LongOption {
  std::string_view name;
  bool takes_value;
};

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

inline constexpr std::string_view USAGE =
    "사용법: zeq-env [-h] [--headless] [--platform {game,web,app}] [--monetized] [--accounts] [--backend]\n"
    "               [--multiplayer] [--name NAME] [--describe DESCRIBE] [--target TARGET] [--check-update]\n";

struct UsageError {
  std::string message;
};

// CLI11 knows no abbreviations: "--plat=web" becomes "--platform=web" here when exactly
// one option starts with "plat". Exact names win; unknown and ambiguous names fail.
std::vector<std::string> expand_prefixes(std::vector<std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string& arg = args[i];
    if (arg == "-h") continue;
    if (!arg.starts_with("--") || arg == "--") {
      throw UsageError{arg.starts_with("-") || arg == "--" ? "알 수 없는 옵션입니다: " + arg
                                                           : "위치 인수는 받지 않습니다: " + arg};
    }
    const auto eq = arg.find('=');
    const std::string_view given = std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const LongOption* match = nullptr;
    std::vector<const LongOption*> prefixed;
    for (const auto& opt : LONG_OPTIONS) {
      if (opt.name == given) match = &opt;
      else if (!given.empty() && opt.name.starts_with(given)) prefixed.push_back(&opt);
    }
    if (!match) {
      if (prefixed.empty()) throw UsageError{"알 수 없는 옵션입니다: --" + std::string(given)};
      if (prefixed.size() > 1) {
        std::string names;
        for (const auto* opt : prefixed) names += (names.empty() ? "--" : ", --") + std::string(opt->name);
        throw UsageError{"모호한 옵션입니다: --" + std::string(given) + " (" + names + ")"};
      }
      match = prefixed.front();
    }
    arg = "--" + std::string(match->name) + (eq == std::string::npos ? "" : arg.substr(eq));
    // The next argument is this option's value, whatever it looks like.
    if (match->takes_value && eq == std::string::npos && i + 1 < args.size()) ++i;
  }
  return args;
}

}  // namespace

std::variant<Options, int> parse_options(std::vector<std::string> args) {
  Options opts;
  CLI::App app{"ZEQ 환경 컴파일러 (GUI / headless).", "zeq-env"};
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "도움말을 보이고 끝냅니다");
  app.add_flag("--headless", opts.headless);
  app.add_option("--platform", opts.platform)->check(CLI::IsMember({"game", "web", "app"}));
  app.add_flag("--monetized", opts.monetized);
  app.add_flag("--accounts", opts.accounts);
  app.add_flag("--backend", opts.backend);
  app.add_flag("--multiplayer", opts.multiplayer);
  app.add_option("--name", opts.name);
  app.add_option("--describe", opts.describe, "자유서술 → codex가 프로필 추론(headless 테스트)");
  app.add_option("--target", opts.target);
  app.add_flag("--check-update", opts.check_update, "R2 version.json 체크");

  try {
    auto expanded = expand_prefixes(std::move(args));
    std::reverse(expanded.begin(), expanded.end());  // CLI11 takes the arguments reversed
    app.parse(expanded);
  } catch (const UsageError& e) {
    std::cerr << USAGE << "zeq-env: 오류: " << e.message << "\n";
    return 2;
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    if (e.get_name() == "ValidationError") message = "--platform 값은 game, web, app 중 하나여야 합니다 (" + message + ")";
    else if (e.get_name() == "ArgumentMismatch") message = "옵션에 값이 없습니다 (" + message + ")";
    std::cerr << USAGE << "zeq-env: 오류: " << message << "\n";
    return 2;
  }
  return opts;
}

}  // namespace zeq::app
