/*
 * Checks entry_path against a table of names, including traversal, drive, UNC, dotted and
 * non-ASCII names. Then unpacks archives written by write_zip: a valid one must replace and add
 * files while keeping files it does not name. Archives that must be refused are checked by the
 * prefix of their error message and by the absence of any file or staging leftover.
 */
#include "update/unpack.hpp"
#include "update/test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace zeq::update {
namespace {

namespace fs = std::filesystem;
using testing::EntryKind;
using testing::file_bytes;
using testing::fresh_dir;
using testing::write_zip;

TEST(EntryPath, KeepsEveryEntryInsideTheFolder) {
  const std::pair<std::string, std::string> rows[] = {
      {"ZEQ-env/zeq-env.exe", "ZEQ-env/zeq-env.exe"},
      {"ZEQ-env\\config\\roles.json", "ZEQ-env/config/roles.json"},
      {"../../x", "x"},
      {"a/../../b", "a/b"},
      {"/etc/passwd", "etc/passwd"},
      {"C:\\Windows\\x.dll", "Windows/x.dll"},
      {"c:/x", "x"},
      {"C:x", "x"},
      {"\\\\server\\share\\x", "server/share/x"},
      {"//server/share/x", "server/share/x"},
      {"./a//b/./c", "a/b/c"},
      {"a/.../b/. ./c", "a/b/c"},
      {"..", ""},
      {"/", ""},
      {"C:", ""},
      {"dir/", "dir"},
      {"한글/파일.txt", "한글/파일.txt"},
  };
  for (const auto& [name, expected] : rows) EXPECT_EQ(entry_path(name), expected) << name;
  // Both names hold ':' outside a leading drive prefix, so they must throw.
  EXPECT_THROW(entry_path("ZEQ-env/zeq-env.exe:stream"), std::runtime_error);
  EXPECT_THROW(entry_path("a/C:/b"), std::runtime_error);
}

// Returns the error text, or empty text when unpacking succeeded, so a success never matches a
// row's non-empty message.
std::string failure(const fs::path& archive, const fs::path& dest, const UnpackLimits& limits = {}) {
  try {
    unpack_zip(archive, dest, limits);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(UnpackZip, WritesFilesAndFoldersAndReplacesOldFiles) {
  const fs::path dir = fresh_dir("unpack-ok");
  const fs::path dest = dir / "extract";
  fs::create_directories(dest / "ZEQ-env");
  std::ofstream(dest / "ZEQ-env" / "old.txt") << "old";
  std::ofstream(dest / "ZEQ-env" / "kept.txt") << "kept";
  // 300000 bytes is more than the unpacker's 64 KiB buffer, so its read loop runs five times for
  // this entry.
  const std::string big(300000, 'z');
  write_zip(dir / "r.zip", {{"ZEQ-env/", "", EntryKind::directory},
                            {"ZEQ-env/empty/", "", EntryKind::directory},
                            {"ZEQ-env/old.txt", "new"},
                            {"ZEQ-env/big.bin", big},
                            {"ZEQ-env/stored.txt", "stored", EntryKind::stored},
                            {"ZEQ-env/한글.txt", "가"}});
  unpack_zip(dir / "r.zip", dest);
  EXPECT_EQ(file_bytes(dest / "ZEQ-env/old.txt"), "new");
  EXPECT_EQ(file_bytes(dest / "ZEQ-env/kept.txt"), "kept");
  EXPECT_EQ(file_bytes(dest / "ZEQ-env/big.bin"), big);
  EXPECT_EQ(file_bytes(dest / "ZEQ-env/stored.txt"), "stored");
  EXPECT_EQ(file_bytes(dest / fs::path(u8"ZEQ-env/한글.txt")), "가");
  EXPECT_TRUE(fs::is_directory(dest / "ZEQ-env/empty"));
  EXPECT_FALSE(fs::exists(dir / "extract.part"));
}

TEST(UnpackZip, RefusesWhatCannotBeReadSafely) {
  const fs::path dir = fresh_dir("unpack-bad");
  // The link entry comes first, so the refusal happens before the second entry could be written.
  write_zip(dir / "link.zip", {{"ZEQ-env/link", "/etc/passwd", EntryKind::symlink}, {"ZEQ-env/zeq-env", "x"}});
  write_zip(dir / "secret.zip", {{"ZEQ-env/zeq-env", "x", EntryKind::encrypted}});
  // Stored data appears verbatim in the file, so the first "CRC-MARKER" found is inside the
  // entry's data. Changing one byte keeps the size but breaks the checksum.
  write_zip(dir / "crc.zip", {{"ZEQ-env/zeq-env", "BEFORE-CRC-MARKER-AFTER", EntryKind::stored}});
  std::string bytes = file_bytes(dir / "crc.zip");
  bytes[bytes.find("CRC-MARKER")] = 'X';
  std::ofstream(dir / "crc.zip", std::ios::binary | std::ios::trunc) << bytes;
  std::ofstream(dir / "not.zip") << "this is no zip archive";
  write_zip(dir / "many.zip", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  write_zip(dir / "large.zip", {{"a", std::string(6, 'a')}, {"b", std::string(6, 'b')}});
  write_zip(dir / "stream.zip", {{"ZEQ-env/x:y", "1"}});

  struct Row {
    std::string archive;
    std::string message;
    UnpackLimits limits;
  };
  // missing.zip is never written and fails on open like not.zip. many.zip has 3 entries against a
  // limit of 2. large.zip unpacks 6 + 6 = 12 bytes against 10.
  const Row rows[] = {
      {"link.zip", "zip 항목이 심볼릭 링크임: ZEQ-env/link", {}},
      {"secret.zip", "암호화된 zip 항목은 풀 수 없음: ZEQ-env/zeq-env", {}},
      {"crc.zip", "zip 항목의 체크섬이 맞지 않음 (손상됨): ZEQ-env/zeq-env", {}},
      {"not.zip", "받은 파일이 올바른 zip이 아님", {}},
      {"missing.zip", "받은 파일이 올바른 zip이 아님", {}},
      {"many.zip", "zip 항목이 너무 많음 (2개 초과)", {2, 1000}},
      {"large.zip", "압축을 푼 크기가 너무 큼 (10바이트 초과)", {10, 10}},
      {"stream.zip", "zip 항목 이름에 ':'가 있음: ZEQ-env/x:y", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.archive);
    const fs::path dest = dir / ("out-" + row.archive);
    // The streamed call runs only when the check fails, to show the actual message.
    EXPECT_TRUE(failure(dir / row.archive, dest, row.limits).starts_with(row.message))
        << failure(dir / row.archive, dest, row.limits);
    // A file whose data failed its check is never left in place.
    EXPECT_FALSE(fs::exists(dest / "ZEQ-env" / "zeq-env"));
    EXPECT_FALSE(fs::exists(dest / "ZEQ-env" / "link"));
    EXPECT_FALSE(fs::exists(dir / ("out-" + row.archive + ".part")));
  }
}

}  // namespace
}  // namespace zeq::update
