#pragma once
// One HTTPS GET over libcurl, shared by the manifest fetch and the release download.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zeq::update {

inline constexpr std::chrono::milliseconds WAIT_LIMIT{15000};

struct HttpRequest {
  std::string url;
  std::string ca_file;     // empty: the system's trust store
  std::string user_agent;  // empty: no User-Agent header at all
  std::chrono::milliseconds connect_limit = WAIT_LIMIT;
  // Longest silence between two arrivals of data once connected.
  std::chrono::milliseconds stall_limit = WAIT_LIMIT;
  std::uint64_t max_bytes = 0;  // a larger body is refused
};

// Fetches `req.url` (https only, also after redirects; the certificate always verified)
// and hands the body to `sink` as it arrives. Returns normally only for a complete body
// with a final status 200 to 299; otherwise throws std::runtime_error with a Korean
// description. A `sink` that returns false stops the transfer as a failure.
void http_get(const HttpRequest& req, const std::function<bool(std::string_view)>& sink);

// The whole body in memory (for small documents).
std::string http_get_text(const HttpRequest& req);

}  // namespace zeq::update
