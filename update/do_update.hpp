#pragma once
// The self-replacing update: download, verify, unpack and hand over to the update
// script, which copies the release over the program folder and restarts the program.
#include "compiler/value.hpp"
#include "platform/launch.hpp"
#include "platform/platform.hpp"
#include "update/http.hpp"
#include "zeq/build_config.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zeq::update {

using Launcher = std::function<void(const std::filesystem::path& script, const std::filesystem::path& work_dir,
                                    const std::vector<platform::EnvVar>& env)>;

// Everything do_update takes from the outside world. The defaults are production's;
// tests replace them with their own server, folders, key and a launcher that records.
struct UpdateSetup {
  Value url = nullptr;  // the release address; missing, null or empty: UPDATE_ZIP_URL
  std::string ca_file;  // empty: the system's trust store
  std::filesystem::path executable = platform::executable_path();
  std::filesystem::path temp_dir = platform::temp_dir();
  std::string public_key = build::RELEASE_PUBKEY;  // minisign public key, base64
  Launcher launch = platform::launch_detached;
  std::chrono::milliseconds connect_limit = WAIT_LIMIT;
  std::chrono::milliseconds stall_limit = WAIT_LIMIT;
};

// The release address: `url` when it is truthy, otherwise UPDATE_ZIP_URL.
std::string release_address(const Value& url);

// Installs the release at `url` (see UpdateSetup::url): the work folder `zeq-update`
// in the temporary directory is cleared as far as possible, the archive and its
// `.minisig` signature downloaded, the signature and its signed version checked, the
// archive unpacked into `extract`, the executable looked for in `extract/ZEQ-env`,
// the update script written and launched. Returns once the script runs; the caller
// then ends the process. Any failure throws std::runtime_error with a Korean
// description; the program folder is untouched then.
void do_update(const Value& url = nullptr);
void do_update(const UpdateSetup& setup);

}  // namespace zeq::update
