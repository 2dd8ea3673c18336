/*
 * Platform answers common to both systems, built on the per-system executable_path. is_packaged
 * and data_root compute their answer once per process in function-local statics and return it
 * unchanged afterwards.
 */
#include "platform/platform.hpp"

#include "zeq/build_config.hpp"

#include <system_error>

namespace zeq::platform {

std::filesystem::path temp_dir() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  // Without a usable temporary directory, files go to the current folder.
  return ec ? std::filesystem::path(".") : dir;
}

bool is_packaged() {
  static const bool packaged = [] {
    std::error_code ec;
    return std::filesystem::is_regular_file(executable_path().parent_path() / PACKAGED_MARKER, ec);
  }();
  return packaged;
}

std::filesystem::path data_root() {
  static const std::filesystem::path root = [] {
    if (is_packaged()) return executable_path().parent_path();
    std::error_code ec;
    // weakly_canonical resolves what exists of SOURCE_DIR; on error the configured path is used as
    // written.
    auto source = std::filesystem::weakly_canonical(build::SOURCE_DIR, ec);
    return ec ? std::filesystem::path(build::SOURCE_DIR) : source;
  }();
  return root;
}

}  // namespace zeq::platform
