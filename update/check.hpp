#pragma once
// The update check: the version manifest on the download server, compared with the
// running program's version.
#include "compiler/value.hpp"
#include "update/http.hpp"
#include "zeq/build_config.hpp"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace zeq::update {

inline const std::string UPDATE_VERSION_URL = std::string("https://") + build::UPDATE_HOST + "/dl/version.json";
inline const std::string UPDATE_ZIP_URL = std::string("https://") + build::UPDATE_HOST + "/dl/ZEQ-env.zip";

// The manifest is a few lines; anything larger is not one.
inline constexpr std::uint64_t MANIFEST_MAX_BYTES = 1u << 20;

// Where the manifest comes from. Production uses the defaults; tests point it at their
// own server and CA and shorten the waits.
struct ManifestSource {
  std::string url = UPDATE_VERSION_URL;
  std::string ca_file;  // empty: the system's trust store
  std::chrono::milliseconds connect_limit = WAIT_LIMIT;
  std::chrono::milliseconds stall_limit = WAIT_LIMIT;
};

// One GET of the manifest: a non-empty JSON object, or nothing on any failure (network,
// certificate, status outside 2xx, malformed UTF-8, a byte-order mark, bad JSON, any
// other JSON value). Never throws.
std::optional<Value> fetch_latest(const ManifestSource& source = {});

// The manifest when its `version` is greater than the program's; fetches anew each call.
std::optional<Value> update_available(const ManifestSource& source = {});

// "현재 v0.2.0 · 원격 {remote} · 업데이트 {verdict}" (no line feed). Two requests: the
// first gives {remote}, `update_available` makes the second, which gives {verdict}.
std::string update_report_line(const ManifestSource& source = {});

// The `--check-update` road: prints the report line and returns exit code 0.
int print_update_report(std::ostream& out);

}  // namespace zeq::update
