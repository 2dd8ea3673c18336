/*
 * On systems without cmd, launching the update script always throws, and certificates are checked
 * against a CA bundle file.
 */
#include "platform/launch.hpp"

#include <stdexcept>

namespace zeq::platform {

void launch_detached(const std::filesystem::path&, const std::filesystem::path&,
                     const std::vector<EnvVar>&) {
  throw std::runtime_error("이 시스템에는 cmd가 없어 업데이트 스크립트를 실행할 수 없음");
}

bool use_native_ca_store() { return false; }

}  // namespace zeq::platform
