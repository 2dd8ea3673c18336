#pragma once
// Inferring a profile from a description through the `codex` or `claude` command-line
// tool.
#include "compiler/value.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace zeq::inference {

// The prompt template; "{{desc}}" is replaced by the description. (Defined in infer.cpp.)
extern const std::string_view INFER_PROMPT;

// Production time-out of one assistant run.
inline constexpr std::chrono::seconds AI_TIMEOUT{240};

// INFER_PROMPT with every "{{desc}}" replaced by `desc` in one pass.
std::string build_infer_prompt(std::string_view desc);

// "codex" or "claude", whichever is found first on PATH, or "". Looks again every call.
std::string ai_available();

// True when either tool is found.
bool codex_available();

// Runs codex, then claude, on `prompt`; the first non-empty map that a tool's output
// yields, or null. Never throws.
Value _run_ai(std::string_view prompt, std::chrono::milliseconds timeout = AI_TIMEOUT);

// The answer for `desc` when it passes is_inferred_profile, otherwise null. Never throws.
Value infer_profile(std::string_view desc, std::chrono::milliseconds timeout = AI_TIMEOUT);

}  // namespace zeq::inference
