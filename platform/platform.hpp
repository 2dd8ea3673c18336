#pragma once
// The operating-system facts the rest of the program needs. Only platform/ holds
// system-specific code; everything else calls these.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::platform {

// The running executable, absolute, with symbolic links resolved.
std::filesystem::path executable_path();

// The system's temporary-files directory.
std::filesystem::path temp_dir();

// "\n" here, "\r\n" on Windows: what a line feed becomes in a written text file.
std::string_view native_line_ending();

// File beside the executable that marks an installed program folder.
inline constexpr std::string_view PACKAGED_MARKER = "zeq-env.packaged";

// True when the executable runs from a program folder (the marker lies beside it).
// Decided once per process from the executable's own location, so a moved or copied
// program folder keeps working.
bool is_packaged();

// Where config/ and 40_Skills/ live: the program folder in packaged mode, the source
// tree otherwise.
std::filesystem::path data_root();

// The process's arguments, without the program's name, as UTF-8.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Console output as UTF-8 (a no-op where that is already so).
void init_console();

// Puts a new file holding `bytes` at `path`, never writing through a link planted
// there: whatever the path names is removed first (a link, not its target) and the
// file is created afresh, readable by the owner only. False on any failure.
bool replace_file_no_follow(const std::filesystem::path& path, std::string_view bytes);

// A function of the shared library at `library`, which is loaded now (with the
// libraries it needs, searched beside it first on Windows) and stays loaded for the
// rest of the process. nullptr, with `error` saying why, when either cannot be found.
using LibraryFunction = void (*)();
LibraryFunction library_function(const std::filesystem::path& library, const char* name, std::string& error);

}  // namespace zeq::platform
