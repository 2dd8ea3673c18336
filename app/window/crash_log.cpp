/*
 * Builds failure reports from exceptions wrapped by in_frame and writes them to the crash log.
 * trail_of unwinds the chain of nested CallFrame exceptions, collecting their names from the
 * outermost inward, and ends with the innermost exception's type and message. report_text formats
 * a trail, and failure_report and failure_line each build the trail again from the same exception.
 * write_crash_log converts the line endings and replaces the log file.
 */
#include "app/window/crash_log.hpp"

#include "compiler/utf8.hpp"
#include "platform/platform.hpp"
#include "zeq/build_config.hpp"

#include <cstdlib>
#include <typeinfo>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

namespace zeq::window {

namespace {

// The dynamic type of the exception being handled, as the source spells it.
std::string current_kind() {
#if defined(__GNUC__) || defined(__clang__)
  // Null when no exception is being handled.
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) return "unknown";
  int status = 0;
  char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  // Falls back to the raw type name when demangling fails.
  std::string kind = status == 0 && demangled ? demangled : type->name();
  std::free(demangled);
  return kind;
#else
  // On other compilers the kind is always the word "exception".
  return "exception";
#endif
}

struct Trail {
  std::vector<std::string> frames;  // outermost first
  std::string kind;
  std::string message;
};

Trail trail_of(std::exception_ptr failure) {
  Trail trail;
  while (failure) {
    try {
      // Rethrown only so that the catch clauses can sort it by type.
      std::rethrow_exception(failure);
    } catch (const CallFrame& frame) {
      trail.frames.push_back(frame.name);
      // in_frame throws with throw_with_nested, whose object derives from both CallFrame and
      // std::nested_exception; a frame without a nested part ends the walk with kind and message
      // left empty.
      const auto* nested = dynamic_cast<const std::nested_exception*>(&frame);
      failure = nested ? nested->nested_ptr() : nullptr;
      continue;
    } catch (const std::exception& e) {
      trail.kind = current_kind();
      // Invalid bytes are replaced: "\xff" becomes U+FFFD.
      trail.message = decode_utf8_lossy(e.what());
    } catch (...) {
      // Non-std exceptions get only a kind: a thrown int yields "int: ".
      trail.kind = current_kind();
    }
    break;
  }
  return trail;
}

}  // namespace

std::string report_text(const std::vector<std::string>& frames, std::string_view kind, std::string_view message) {
  std::string report = "zeq-env v" + std::string(build::PROGRAM_VERSION) + ": 처리되지 않은 오류\n";
  report += "호출 경로 (바깥쪽부터):\n";
  for (const std::string& frame : frames) report += "  " + frame + "\n";
  report += std::string(kind) + ": " + std::string(message) + "\n";
  return report;
}

std::string failure_report(std::exception_ptr failure) {
  const Trail trail = trail_of(failure);
  return report_text(trail.frames, trail.kind, trail.message);
}

std::string failure_line(std::exception_ptr failure) {
  const Trail trail = trail_of(failure);
  return trail.kind + ": " + trail.message;
}

std::string last_code_points(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  std::size_t seen = 0;
  // For "a😀b" with count 2: 'b' counts 1, the three continuation bytes are skipped, and the lead
  // byte of 😀 counts 2, giving "😀b"; with count 0 the result is empty.
  while (start > 0 && seen < count) {
    --start;
    // Continuation bytes (10xxxxxx) belong to the code point that starts before them.
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++seen;
  }
  return std::string(text.substr(start));
}

std::filesystem::path crash_log_path() {
  return (platform::temp_dir() / "zeq-env-error.log").make_preferred();
}

void write_crash_log(std::string_view report) {
  std::string text;
  // Each line feed becomes the platform's native line ending.
  for (char c : report) {
    if (c == '\n')
      text += platform::native_line_ending();
    else
      text += c;
  }
  platform::replace_file_no_follow(crash_log_path(), text);
}

}  // namespace zeq::window
