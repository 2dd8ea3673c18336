#pragma once
// Hand-over to the update script: the command interpreter, started on its own.
#include <filesystem>
#include <string>
#include <vector>

namespace zeq::platform {

// One variable added to (or replacing one in) the launched process's environment, UTF-8.
struct EnvVar {
  std::string name;
  std::string value;
};

// Starts `cmd /c <script>` detached from this process (no console, no window, no
// inherited handles) in `work_dir`, with `env` on top of this process's environment,
// and returns without waiting. Throws std::runtime_error with a Korean description when
// the interpreter cannot be started; always so on systems without `cmd`.
void launch_detached(const std::filesystem::path& script, const std::filesystem::path& work_dir,
                     const std::vector<EnvVar>& env);

// True where HTTPS certificates are to be checked against the system's own certificate
// store rather than a CA bundle file (Windows).
bool use_native_ca_store();

}  // namespace zeq::platform
