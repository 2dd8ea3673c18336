/*
 * Zip entry names are turned into relative paths that cannot leave the target folder. The archive
 * is then extracted entry by entry. Each entry is checked before anything is written for it
 * (encryption, compression method, symbolic link, links already on disk). File data goes into one
 * shared staging file beside `dest` and is renamed onto its target only after the whole entry was
 * read and its size and checksum held. The entry count is checked up front; the byte total is
 * summed over all entries while reading.
 */
#include "update/unpack.hpp"

#include "compiler/text_file.hpp"

#include <zip.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zeq::update {

namespace fs = std::filesystem;

namespace {

// An empty component also counts as all dots, but entry_path skips empty ones before calling this.
bool all_dots_or_blanks(std::string_view c) {
  // Windows drops trailing dots and blanks from a name, so "..." and ". ." could act as
  // ".." there; such components are dropped like ".." itself.
  return c.find_first_not_of(". ") == std::string_view::npos;
}

std::string zip_message(zip_error_t* e) {
  return zip_error_strerror(e);
}

// zip_discard frees the handle without writing anything back, which fits an archive opened
// read-only.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// 0170000 masks the file-type bits of the Unix mode and 0120000 is the link type. An entry whose
// attributes cannot be read counts as no link.
bool is_symlink_entry(zip_t* za, zip_uint64_t i) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
}

// A folder or file on the way that is a link could lead outside `dest` (left behind by
// an earlier run that could not be removed).
void refuse_links_on_the_way(const fs::path& dest, const fs::path& rel) {
  // For rel "a/b/c" this checks dest/a, dest/a/b and dest/a/b/c. symlink_status does not follow
  // links, and a part that does not exist yet simply reads as no link.
  fs::path at = dest;
  for (const auto& part : rel) {
    at /= part;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(at, ec)))
      throw std::runtime_error("압축을 풀 경로에 링크가 있음: " + path_text(at));
  }
}

}  // namespace

// Splits on "/" or "\" and rebuilds the path from the components that survive. For "a/../../b" the
// ".." parts are dropped and "a/b" is left; for "a/C:/b" the drive rule does not apply past the
// first component, so "C:" reaches the ':' check and throws.
std::string entry_path(std::string_view name) {
  const std::string_view whole = name;
  std::string out;
  bool first = true;
  while (true) {
    const auto sep = name.find_first_of("/\\");
    std::string_view part = name.substr(0, sep);
    if (first && part.size() >= 2 && part[1] == ':' &&
        ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z')))
      part.remove_prefix(2);  // "C:" and the drive-relative "C:name"
    first = false;
    // Empty parts come from leading, doubled or trailing separators, for example "//server" or
    // "dir/".
    if (!part.empty() && !all_dots_or_blanks(part)) {
      if (part.find(':') != std::string_view::npos)
        throw std::runtime_error("zip 항목 이름에 ':'가 있음: " + std::string(whole));
      if (!out.empty()) out += '/';
      out += part;
    }
    if (sep == std::string_view::npos) break;
    name.remove_prefix(sep + 1);
  }
  return out;
}

void unpack_zip(const fs::path& archive, const fs::path& dest, const UnpackLimits& limits) {
  int open_error = 0;
  // libzip takes the file name as UTF-8 on Windows as well.
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(path_text(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &open_error));
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, open_error);
    const std::string why = zip_message(&e);
    zip_error_fini(&e);
    throw std::runtime_error("받은 파일이 올바른 zip이 아님 (" + why + ")");
  }
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  // A negative count, which is libzip's error result, takes the same refusal.
  if (count < 0 || static_cast<std::uint64_t>(count) > limits.max_entries)
    throw std::runtime_error("zip 항목이 너무 많음 (" + std::to_string(limits.max_entries) + "개 초과)");

  std::error_code ec;
  fs::create_directories(dest, ec);
  if (ec) throw std::runtime_error("압축을 풀 폴더를 만들 수 없음: " + path_text(dest));
  // For dest "x/extract" the staging file is "x/extract.part". It sits outside `dest`, and every
  // file entry reuses it.
  const fs::path staging = dest.parent_path() / (dest.filename().string() + ".part");
  std::uint64_t total = 0;
  std::vector<char> buf(1 << 16);

  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      throw std::runtime_error("zip 항목을 읽을 수 없음 (" + zip_message(zip_get_error(za.get())) + ")");
    const std::string name = st.name;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      throw std::runtime_error("암호화된 zip 항목은 풀 수 없음: " + name);
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
      throw std::runtime_error("지원하지 않는 압축 방식의 zip 항목: " + name);
    if (is_symlink_entry(za.get(), i)) throw std::runtime_error("zip 항목이 심볼릭 링크임: " + name);

    const std::string rel = entry_path(name);
    // Names that reduce to nothing, such as ".." or "/", are skipped.
    if (rel.empty()) continue;
    const fs::path rel_path = path_from_utf8(rel);
    const fs::path target = dest / rel_path;
    refuse_links_on_the_way(dest, rel_path);
    // A folder is recognised by the raw name's trailing separator, because entry_path drops that
    // separator.
    if (name.back() == '/' || name.back() == '\\') {
      fs::create_directories(target, ec);
      if (ec) throw std::runtime_error("폴더를 만들 수 없음: " + path_text(target));
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error("폴더를 만들 수 없음: " + path_text(target.parent_path()));

    std::unique_ptr<zip_file_t, FileCloser> zf(zip_fopen_index(za.get(), i, 0));
    if (!zf)
      throw std::runtime_error("zip 항목을 열 수 없음: " + name + " (" + zip_message(zip_get_error(za.get())) + ")");
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("압축을 푼 파일을 쓸 수 없음: " + path_text(staging));
    // Closes and deletes the staging file before throwing, so a failed entry leaves neither a
    // partial staging file nor a changed target.
    const auto fail = [&](const std::string& why) {
      out.close();
      fs::remove(staging, ec);
      throw std::runtime_error(why);
    };
    std::uint64_t written = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(zf.get(), buf.data(), buf.size());
      if (n < 0) {
        zip_error_t* e = zip_file_get_error(zf.get());
        // fail always throws, so the general message below is reached only for errors other than a
        // checksum mismatch.
        if (zip_error_code_zip(e) == ZIP_ER_CRC) fail("zip 항목의 체크섬이 맞지 않음 (손상됨): " + name);
        fail("zip 항목을 읽을 수 없음 (손상됨): " + name + " (" + zip_message(e) + ")");
      }
      if (n == 0) break;
      written += static_cast<std::uint64_t>(n);
      total += static_cast<std::uint64_t>(n);
      // The total is checked before the chunk is written, so data past the limit never reaches
      // disk. With max_bytes 10 and two 6-byte entries, the total reaches 12 on the second entry
      // and that entry fails.
      if (total > limits.max_bytes)
        fail("압축을 푼 크기가 너무 큼 (" + std::to_string(limits.max_bytes) + "바이트 초과)");
      out.write(buf.data(), n);
      if (!out) fail("압축을 푼 파일을 쓸 수 없음: " + path_text(target));
    }
    // release() hands the handle to zip_fclose here, so FileCloser does not close it a second
    // time; the return value reports read errors.
    const int close_error = zip_fclose(zf.release());
    if (close_error != 0) fail("zip 항목을 읽을 수 없음 (손상됨): " + name);
    // Compares the bytes read with the uncompressed size that the archive records.
    if ((st.valid & ZIP_STAT_SIZE) && written != st.size) fail("zip 항목의 크기가 맞지 않음 (손상됨): " + name);
    out.close();
    if (!out) fail("압축을 푼 파일을 쓸 수 없음: " + path_text(target));
    // Renaming replaces an existing file at `target`, which is how an older file gets updated.
    fs::rename(staging, target, ec);
    if (ec) fail("압축을 푼 파일을 놓을 수 없음: " + path_text(target));
  }
}

}  // namespace zeq::update
