#pragma once
// The release download: the body streamed into a file, never held in memory whole.
#include "update/http.hpp"

#include <filesystem>

namespace zeq::update {

// A release archive larger than this is refused.
inline constexpr std::uint64_t RELEASE_MAX_BYTES = 512ull << 20;

// GETs `req.url` into `dest` (replaced). Throws std::runtime_error with a Korean
// description on any failure, a short body included; `dest` may then hold a part.
void download_to_file(const HttpRequest& req, const std::filesystem::path& dest);

}  // namespace zeq::update
