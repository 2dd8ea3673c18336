/*
 * Tests do_update end to end against the local HTTPS server from the test support. Each case
 * publishes a signed archive under the server's root and builds an UpdateSetup aimed at a fixture
 * made of a fake program folder and a temporary directory, with a launcher that only records its
 * calls. It then checks the work folder, the recorded launch and that the program folder still
 * equals the snapshot taken in SetUp. The failure test runs a table of broken releases and
 * transport faults and compares only the start of each description. Two plain tests cover
 * release_address's fallback and launch_detached on a system without cmd.
 */
#include "update/do_update.hpp"
#include "update/check.hpp"
#include "update/http.hpp"
#include "update/test_support.hpp"
#include "zeq/build_config.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stdexcept>

namespace zeq::update {
namespace {

namespace fs = std::filesystem;
using testing::EntryKind;
using testing::file_bytes;
using testing::fresh_dir;
using testing::https;
using testing::sign;
using testing::url;
using testing::write_zip;
using testing::ZipEntry;

// Every file below `dir` with its bytes, to show that a folder was left as it was.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keys are paths relative to `dir` in generic form and values are file contents, so two
  // snapshots compare equal only when no entry was added, removed or changed. Directories map to
  // "<dir>".
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files[e.path().lexically_relative(dir).generic_string()] = e.is_regular_file() ? file_bytes(e.path()) : "<dir>";
  return files;
}

// One recorded launcher call, with its three arguments kept by value so they can be inspected
// after do_update returns.
struct Launch {
  fs::path script, work_dir;
  std::vector<platform::EnvVar> env;
};

class DoUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The base folder is named after the running test, so each test starts from its own fresh
    // tree.
    base = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Both the program path and the temp path contain spaces, which the quoted %…% references in
    // the update script have to cope with.
    program = base / "Program Files" / "ZEQ env";
    temp = base / "temp dir";
    fs::create_directories(program / "config");
    fs::create_directories(temp);
    std::ofstream(program / "zeq-env.exe") << "old program";
    std::ofstream(program / "config" / "roles.json") << "{}";
    // Taken after the old program and its config are written; each test that changes nothing in
    // the program folder compares against this at its end.
    before = snapshot(program);
  }

  // Serves `entries` as `name`.zip, signed with the trusted comment `comment`.
  std::string publish(const std::string& name, const std::vector<ZipEntry>& entries,
                      const std::string& comment = "version=0.3.0") {
    // The archive goes under the server's root, and its `.minisig` is written next to it with the
    // trusted key and `comment`. The returned route is relative to the server, ready for setup().
    const fs::path zip = https().root / (name + ".zip");
    write_zip(zip, entries);
    sign(zip, comment, https().key);
    return "files/" + name + ".zip";
  }

  // Points every outside-world field at the fixture. connect_limit keeps WAIT_LIMIT, but
  // stall_limit drops to one second so the "silent" route fails in about a second, which is why
  // its message reads in seconds.
  UpdateSetup setup(const std::string& route) {
    UpdateSetup s;
    s.url = url(route);
    s.ca_file = https().ca_file.string();
    s.executable = program / "zeq-env.exe";
    s.temp_dir = temp;
    s.public_key = https().public_key;
    // The launcher captures `this` and only appends to `launched`, so nothing is started and each
    // test sees the exact script, work folder and environment.
    s.launch = [this](const fs::path& script, const fs::path& work, const std::vector<platform::EnvVar>& env) {
      launched.push_back({script, work, env});
    };
    s.stall_limit = std::chrono::seconds(1);
    return s;
  }

  // Returns the runtime_error text, or "<no failure>" when do_update returns normally, so a string
  // comparison also catches an unexpected success. Other exception types propagate and fail the
  // test.
  std::string failure(const UpdateSetup& s) {
    try {
      do_update(s);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "<no failure>";
  }

  fs::path base, program, temp;
  std::map<std::string, std::string> before;
  std::vector<Launch> launched;
};

// The smallest accepted shape: a ZEQ-env top folder, given here with an explicit directory entry,
// holding an executable named like the fixture's program plus a config file.
const std::vector<ZipEntry> GOOD = {
    {"ZEQ-env/", "", EntryKind::directory},
    {"ZEQ-env/zeq-env.exe", "new program"},
    {"ZEQ-env/config/roles.json", R"({"new": true})"},
};

TEST_F(DoUpdate, DownloadsVerifiesUnpacksWritesTheScriptAndLaunchesIt) {
  do_update(setup(publish("good", GOOD)));

  const fs::path work = temp / "zeq-update";
  // Exactly one launch; the script is not started twice.
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].script, work / "zeq-update.bat");
  EXPECT_EQ(launched[0].work_dir, work);
  // The three variables are compared by index, so their order is part of what is checked.
  ASSERT_EQ(launched[0].env.size(), 3u);
  const std::pair<std::string, fs::path> env[] = {
      {"ZEQ_UPDATE_RELEASE", work / "extract" / "ZEQ-env"},
      {"ZEQ_UPDATE_PROGRAM", program},
      {"ZEQ_UPDATE_EXE", program / "zeq-env.exe"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(launched[0].env[i].name, env[i].first);
    EXPECT_EQ(launched[0].env[i].value, env[i].second.string());
  }
  // The script uses CRLF line endings and refers to the paths only through the three environment
  // variables, so its text is the same whatever the folders are called.
  EXPECT_EQ(file_bytes(work / "zeq-update.bat"),
            "@echo off\r\n"
            "ping 127.0.0.1 -n 3 >nul\r\n"
            "robocopy \"%ZEQ_UPDATE_RELEASE%\" \"%ZEQ_UPDATE_PROGRAM%\" /E /R:5 /W:1 /NFL /NDL /NJH /NJS >nul\r\n"
            "start \"\" \"%ZEQ_UPDATE_EXE%\"\r\n");
  EXPECT_EQ(file_bytes(work / "extract/ZEQ-env/zeq-env.exe"), "new program");
  EXPECT_EQ(file_bytes(work / "extract/ZEQ-env/config/roles.json"), R"({"new": true})");
  // The downloaded archive stays in the work folder under a fixed name and is byte-for-byte the
  // published one.
  EXPECT_EQ(file_bytes(work / "ZEQ-env.zip"), file_bytes(https().root / "good.zip"));
  // do_update itself never writes to the program folder; only the launched script would.
  EXPECT_EQ(snapshot(program), before);

  // The archive request carries no User-Agent of the program's own (the manifest's does).
  HttpRequest log;
  // The server's "log" route returns its request log. A line ending in " -" shows the request came
  // without a User-Agent of the program's own, and both the archive and its signature are checked
  // that way.
  log.url = url("log");
  log.ca_file = https().ca_file.string();
  const std::string seen = http_get_text(log);
  EXPECT_NE(seen.find("/files/good.zip -\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("/files/good.zip.minisig -\n"), std::string::npos) << seen;
}

TEST_F(DoUpdate, FailsWithADescriptionAndLeavesTheProgramFolderAlone) {
  publish("noexe", {{"ZEQ-env/other.exe", "x"}});
  publish("toplevel", {{"zeq-env.exe", "x"}, {"config/roles.json", "{}"}});
  publish("otherfolder", {{"ZEQ-env-0.3.0/zeq-env.exe", "x"}});
  publish("renamed", {{"ZEQ-env/zeq-env-new.exe", "x"}});
  publish("tampered", GOOD);
  // The bytes are appended after signing, so the file no longer matches its signature.
  std::ofstream(https().root / "tampered.zip", std::ios::app) << "extra";
  // Written but never signed, so the server has no `.minisig` for it and the signature request
  // gets 404.
  write_zip(https().root / "unsigned.zip", GOOD);
  write_zip(https().root / "otherkey.zip", GOOD);
  // The signature is valid but made with another key, so the key id in it differs from the
  // build's.
  sign(https().root / "otherkey.zip", "version=0.3.0", https().other_key);
  // With the build's version at 0.2.0, the next three are refused: an equal version, an older one,
  // and a pre-release of a newer one.
  publish("same", GOOD, "version=0.2.0");
  publish("older", GOOD, "version=0.1.9");
  publish("beta", GOOD, "version=0.3.0-beta");
  // The trusted comment has no `version=` word at all.
  publish("noversion", GOOD, "release of the year");
  publish("link", {{"ZEQ-env/zeq-env.exe", "x"}, {"ZEQ-env/link", "/etc/passwd", EntryKind::symlink}});
  publish("secret", {{"ZEQ-env/zeq-env.exe", "x", EntryKind::encrypted}});
  // A stored, uncompressed entry puts the marker text literally into the zip bytes. One byte of it
  // is changed afterwards and the result signed, so the signature passes and only the unpacker's
  // checksum check can catch the change.
  write_zip(https().root / "crc.zip", {{"ZEQ-env/zeq-env.exe", "BEFORE-CRC-MARKER-AFTER", EntryKind::stored}});
  std::string crc = file_bytes(https().root / "crc.zip");
  crc[crc.find("CRC-MARKER")] = 'X';
  std::ofstream(https().root / "crc.zip", std::ios::binary | std::ios::trunc) << crc;
  sign(https().root / "crc.zip", "version=0.3.0", https().key);
  // Correctly signed, but the file is not a zip.
  std::ofstream(https().root / "text.zip") << "not an archive";
  sign(https().root / "text.zip", "version=0.3.0", https().key);
  // Published normally; the table fetches it through the server's short/ route, whose transfer
  // ends before the announced size.
  publish("short", GOOD);
  // An old release relabelled as newer: the comment is covered by its own signature.
  publish("relabel", GOOD, "version=0.1.0");
  std::string sig = file_bytes(https().root / "relabel.zip.minisig");
  // Replaces 13 characters, the length of "version=0.1.0", with the equally long "version=9.9.9".
  // The file signature stays valid and only the global signature over the comment fails.
  sig.replace(sig.find("version=0.1.0"), 13, "version=9.9.9");
  std::ofstream(https().root / "relabel.zip.minisig", std::ios::binary | std::ios::trunc) << sig;
  write_zip(https().root / "legacy.zip", GOOD);
  // minisign's -l writes the legacy signature over the whole file, which verify_signature refuses.
  testing::run("minisign -S -l -s " + testing::shell_quote(https().key) + " -m " +
               testing::shell_quote(https().root / "legacy.zip") + " -t version=0.3.0 >/dev/null");

  // A plain-http address of the same server, used both directly and as a redirect target.
  const std::string plain_url = "http://127.0.0.1:" + std::to_string(https().plain_port) + "/files/noexe.zip";
  struct Row {
    std::string route;
    std::string message;  // the description starts with this
  };
  const Row rows[] = {
      {"files/noexe.zip", "받은 zip에 실행파일이 없음"},
      {"files/toplevel.zip", "받은 zip에 실행파일이 없음"},
      {"files/otherfolder.zip", "받은 zip에 실행파일이 없음"},
      {"files/renamed.zip", "받은 zip에 실행파일이 없음"},
      {"files/tampered.zip", "릴리스 서명이 맞지 않음 (받은 파일이 변조되었거나 손상됨)"},
      {"files/unsigned.zip", "릴리스 서명(.minisig)을 받을 수 없음: 서버 응답 HTTP 404"},
      {"files/otherkey.zip", "릴리스가 이 프로그램의 키가 아닌 다른 키로 서명됨"},
      {"files/same.zip", "받은 릴리스(v0.2.0)가 지금 버전(v0.2.0)보다 새롭지 않음"},
      {"files/older.zip", "받은 릴리스(v0.1.9)가 지금 버전(v0.2.0)보다 새롭지 않음"},
      {"files/beta.zip", "받은 릴리스(v0.3.0-beta)가 지금 버전(v0.2.0)보다 새롭지 않음"},
      {"files/noversion.zip", "릴리스 서명에 버전이 없음"},
      {"files/relabel.zip", "릴리스 서명의 설명(trusted comment)이 변조됨"},
      {"files/legacy.zip", "지원하지 않는 서명 방식"},
      {"files/link.zip", "zip 항목이 심볼릭 링크임: ZEQ-env/link"},
      {"files/secret.zip", "암호화된 zip 항목은 풀 수 없음: ZEQ-env/zeq-env.exe"},
      {"files/crc.zip", "zip 항목의 체크섬이 맞지 않음 (손상됨): ZEQ-env/zeq-env.exe"},
      {"files/text.zip", "받은 파일이 올바른 zip이 아님"},
      {"short/short.zip", "릴리스를 받을 수 없음: 받은 크기가 서버가 알린 크기보다 작음"},
      {"status/404", "릴리스를 받을 수 없음: 서버 응답 HTTP 404"},
      {"silent", "릴리스를 받을 수 없음: 1초 동안 서버에서 받은 데이터가 없음"},
      {"redirect?to=" + plain_url, "릴리스를 받을 수 없음: https 주소가 아니거나"},
  };
  // SCOPED_TRACE names the failing route in any assertion message.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.route);
    const std::string got = failure(setup(row.route));
    EXPECT_TRUE(got.starts_with(row.message)) << got;
    // A failed update never leaves a script behind.
    EXPECT_FALSE(fs::exists(temp / "zeq-update" / "zeq-update.bat"));
  }
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(snapshot(program), before);

  // The unpacker only ever sees signed bytes.
  failure(setup("files/otherkey.zip"));
  EXPECT_TRUE(fs::exists(temp / "zeq-update" / "ZEQ-env.zip"));
  EXPECT_FALSE(fs::exists(temp / "zeq-update" / "extract"));

  UpdateSetup wrong_ca = setup(publish("ca", GOOD));
  // The server's other port presents a certificate that the fixture's CA file does not verify.
  wrong_ca.url = "https://127.0.0.1:" + std::to_string(https().other_port) + "/files/ca.zip";
  EXPECT_TRUE(failure(wrong_ca).starts_with("릴리스를 받을 수 없음: 서버 인증서를 확인할 수 없음")) << failure(wrong_ca);
  UpdateSetup plain = setup("x");
  plain.url = plain_url;
  EXPECT_TRUE(failure(plain).starts_with("릴리스를 받을 수 없음: https 주소가 아니거나")) << failure(plain);
  UpdateSetup keyless = setup(publish("keyless", GOOD));
  keyless.public_key.clear();
  // An empty public key gives this exact description rather than a prefix.
  EXPECT_EQ(failure(keyless), "서명 키가 없는 빌드라서 업데이트를 확인할 수 없음 (수동으로 받아주세요)");
  EXPECT_TRUE(launched.empty());
}

// Hostile entry names are re-rooted inside `extract` instead of escaping it. A `..` component is
// dropped, not resolved: "ZEQ-env/../../../ZEQ-env/config/../roles-up.json" keeps ZEQ-env,
// ZEQ-env, config and roles-up.json, giving the path checked below. Drive letters and leading
// slashes are stripped the same way.
TEST_F(DoUpdate, KeepsEntriesWithDotDotAbsoluteDriveAndUncNamesInsideExtract) {
  std::vector<ZipEntry> entries = GOOD;
  entries.push_back({"../../escape-dotdot.txt", "1"});
  entries.push_back({"/escape-absolute.txt", "2"});
  entries.push_back({"C:\\escape\\drive.txt", "3"});
  entries.push_back({"\\\\server\\share\\unc.txt", "4"});
  entries.push_back({"ZEQ-env/../../../ZEQ-env/config/../roles-up.json", "5"});
  // Snapshot of the whole test folder, so an escape to anywhere under it would show.
  const auto outside = snapshot(base);
  do_update(setup(publish("names", entries)));

  const fs::path extract = temp / "zeq-update" / "extract";
  EXPECT_EQ(file_bytes(extract / "escape-dotdot.txt"), "1");
  EXPECT_EQ(file_bytes(extract / "escape-absolute.txt"), "2");
  EXPECT_EQ(file_bytes(extract / "escape/drive.txt"), "3");
  EXPECT_EQ(file_bytes(extract / "server/share/unc.txt"), "4");
  EXPECT_EQ(file_bytes(extract / "ZEQ-env/ZEQ-env/config/roles-up.json"), "5");
  // Nothing appeared anywhere else below the test's folder.
  auto after = snapshot(base);
  // Only the work folder may differ from the earlier snapshot.
  std::erase_if(after, [](const auto& kv) { return kv.first.starts_with("temp dir/zeq-update"); });
  EXPECT_EQ(after, outside);
  EXPECT_EQ(launched.size(), 1u);
}

// A work folder left from an earlier run is cleared as far as possible. Removable files are
// deleted, and a file that cannot be removed is left in place without failing the update.
TEST_F(DoUpdate, ClearsALeftOverWorkFolderAsFarAsItCan) {
  const fs::path work = temp / "zeq-update";
  fs::create_directories(work / "extract/ZEQ-env");
  std::ofstream(work / "extract/ZEQ-env/stale.dll") << "stale";
  std::ofstream(work / "zeq-update.bat") << "old script";
  fs::create_directories(work / "locked");
  const fs::path stuck = work / "locked" / "in-use.txt";
  std::ofstream(stuck) << "held by another process";
  // An immutable file stands for one that Windows keeps locked; root can remove anything else.
  if (std::system(("chattr +i " + testing::shell_quote(stuck) + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i is not available here";
  // The destructor clears the immutable flag when the test's scope ends, also after a failed
  // expectation, so the folder can be removed later.
  struct Unlock {
    fs::path p;
    ~Unlock() { std::system(("chattr -i " + testing::shell_quote(p)).c_str()); }
  } unlock{stuck};

  do_update(setup(publish("after-leftover", GOOD)));
  EXPECT_TRUE(fs::exists(stuck));
  EXPECT_FALSE(fs::exists(work / "extract/ZEQ-env/stale.dll"));
  EXPECT_EQ(file_bytes(work / "extract/ZEQ-env/zeq-env.exe"), "new program");
  // The first 11 characters are "@echo off" plus CRLF, showing the old script was replaced.
  EXPECT_EQ(file_bytes(work / "zeq-update.bat").substr(0, 11), "@echo off\r\n");
  EXPECT_EQ(launched.size(), 1u);
}

TEST_F(DoUpdate, AcceptsAReleaseMadeByTheReleaseScriptUpToTheLaunch) {
  // Stands for an installed program, including the zeq-env.packaged marker file, from which the
  // release script builds archive, signature and version.json.
  const fs::path installed = base / "installed";
  fs::create_directories(installed / "config");
  std::ofstream(installed / "zeq-env.exe") << "program 0.3.0";
  std::ofstream(installed / "zeq-env.packaged");
  std::ofstream(installed / "config" / "roles.json") << "{}";
  const fs::path out = https().root / "release";
  const std::string archive_url = url("files/release/ZEQ-env.zip");
  using testing::shell_quote;
  testing::run(shell_quote(fs::path(build::SOURCE_DIR) / "scripts/make-release.sh") + " --program " +
               shell_quote(installed) + " --version 0.3.0 --key " + shell_quote(https().key) + " --pubkey " +
               shell_quote(https().pub) + " --out " + shell_quote(out) + " --url " + shell_quote(archive_url) +
               " --notes '새 기능 — 업데이트' >/dev/null");

  ManifestSource source;
  source.url = url("files/release/version.json");
  source.ca_file = https().ca_file.string();
  // The manifest goes through the same check as the program's own update check, and its url then
  // feeds do_update.
  const auto manifest = update_available(source);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->dump(), R"({"version":"0.3.0","url":")" + archive_url + R"(","notes":"새 기능 — 업데이트"})");

  UpdateSetup s = setup("x");
  s.url = get(*manifest, "url");
  // The real launcher is used. Here it throws the no-cmd description, which do_update passes on
  // unchanged after everything before the launch has been done.
  s.launch = platform::launch_detached;
  EXPECT_EQ(failure(s), "이 시스템에는 cmd가 없어 업데이트 스크립트를 실행할 수 없음");
  const fs::path release = temp / "zeq-update" / "extract" / "ZEQ-env";
  // The unpacked ZEQ-env folder matches the installed program file for file.
  EXPECT_EQ(snapshot(release), snapshot(installed));
  EXPECT_TRUE(fs::exists(temp / "zeq-update" / "zeq-update.bat"));
  EXPECT_EQ(snapshot(program), before);
}

TEST(ReleaseAddress, FallsBackToTheBuildsArchiveAddress) {
  // Null, an empty string and a missing key all count as not truthy and fall back.
  EXPECT_EQ(release_address(nullptr), UPDATE_ZIP_URL);
  EXPECT_EQ(release_address(""), UPDATE_ZIP_URL);
  EXPECT_EQ(release_address(get(Value::object(), "url")), UPDATE_ZIP_URL);
  EXPECT_EQ(release_address("https://example.invalid/r.zip"), "https://example.invalid/r.zip");
}

TEST(Launch, FailsClearlyWhereThereIsNoCmd) {
  try {
    platform::launch_detached("/tmp/zeq-update.bat", "/tmp", {});
    FAIL() << "launched";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "이 시스템에는 cmd가 없어 업데이트 스크립트를 실행할 수 없음");
  }
}

}  // namespace
}  // namespace zeq::update
