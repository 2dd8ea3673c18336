#pragma once
// The batch file that copies the release over the program folder and restarts it.
#include "platform/launch.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

namespace zeq::update {

// Four lines, CR LF after each. The paths come from the environment of the launched
// cmd rather than from the file: cmd would expand a "%" inside them, and it reads a
// batch file in the console's code page, which mangles a Korean user name.
inline constexpr std::string_view UPDATE_SCRIPT =
    "@echo off\r\n"
    "ping 127.0.0.1 -n 3 >nul\r\n"
    "robocopy \"%ZEQ_UPDATE_RELEASE%\" \"%ZEQ_UPDATE_PROGRAM%\" /E /R:5 /W:1 /NFL /NDL /NJH /NJS >nul\r\n"
    "start \"\" \"%ZEQ_UPDATE_EXE%\"\r\n";

// The variables that UPDATE_SCRIPT reads: the release folder, the program folder and
// the executable's full path (the program folder, a separator and `exe_name`), each
// absolute, in native form, without a trailing separator.
std::vector<platform::EnvVar> update_script_env(const std::filesystem::path& release_dir,
                                                const std::filesystem::path& program_dir,
                                                const std::filesystem::path& exe_name);

}  // namespace zeq::update
