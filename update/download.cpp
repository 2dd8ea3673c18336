/*
 * Streams a response body straight into a file through http_get's sink, writing each chunk as it
 * arrives.
 */
#include "update/download.hpp"

#include "compiler/text_file.hpp"

#include <fstream>
#include <stdexcept>

namespace zeq::update {

void download_to_file(const HttpRequest& req, const std::filesystem::path& dest) {
  std::ofstream out(dest, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("받은 파일을 저장할 수 없음: " + path_text(dest));
  http_get(req, [&](std::string_view chunk) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // A failed write returns false, which makes http_get stop and throw. The check after close
    // catches data lost on the final flush.
    return static_cast<bool>(out);
  });
  out.close();
  if (!out) throw std::runtime_error("받은 파일을 저장할 수 없음: " + path_text(dest));
}

}  // namespace zeq::update
