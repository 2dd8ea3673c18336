/*
 * Tests the update check against a local HTTPS test server reached through test_support: version
 * parsing and comparison with the program's version 0.2.0, which answers fetch_latest takes as a
 * manifest, its request, stall and certificate handling, the two-request report line and the
 * update URLs. serve_file places a body under the files/ route; other routes such as status/,
 * redirect, silent and once-fail give the answers the rows expect of them.
 */
#include "update/check.hpp"
#include "update/test_support.hpp"
#include "update/version.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace zeq::update {
namespace {

using testing::https;
using testing::serve_file;
using testing::url;

// Rows show _ver_tuple trims surrounding white space, drops leading zeros and a leading plus, and
// falls back to {"0"} for malformed text, non-ASCII digits and any value that is neither string
// nor number.
TEST(VersionTuple, ParsesAndComparesWithTheProgramVersion) {
  struct Row {
    Value version;
    VersionSeq seq;
    bool offered;
  };
  const Row rows[] = {
      {"0.2.0", {"0", "2", "0"}, false},
      {"0.2.1", {"0", "2", "1"}, true},
      {"0.10.0", {"0", "10", "0"}, true},
      {"0.3", {"0", "3"}, true},
      {"1", {"1"}, true},
      {"0.2", {"0", "2"}, false},
      {"0.2.0.0", {"0", "2", "0", "0"}, true},
      {"0.1.9", {"0", "1", "9"}, false},
      {"  0.3.0 \t", {"0", "3", "0"}, true},
      {"0. 3", {"0", "3"}, true},
      {"00.03", {"0", "3"}, true},
      {"0.3.0-beta", {"0"}, false},
      {"v0.3.0", {"0"}, false},
      {"0..3", {"0"}, false},
      {"0.3.", {"0"}, false},
      {".3", {"0"}, false},
      {"", {"0"}, false},
      {"+0.+3", {"0", "3"}, true},
      {"0.-3", {"0", "-3"}, false},
      {"-0.3", {"0", "3"}, true},
      {"0.+ 3", {"0"}, false},
      {"0.3a", {"0"}, false},
      {"0.\xd9\xa3", {"0"}, false},  // an Arabic-Indic digit is no decimal digit here
      {Value::parse("0.3"), {"0", "3"}, true},
      {Value::parse("2"), {"2"}, true},
      {Value::parse("0.30"), {"0", "3"}, true},
      {Value::parse("-1"), {"-1"}, false},
      {Value::parse("1e300"), {"0"}, false},
      {nullptr, {"0"}, false},
      {true, {"0"}, false},
      {Value::array({0, 3}), {"0"}, false},
      {Value::object({{"v", "0.3"}}), {"0"}, false},
      // No fixed width: these overflow every machine integer and still compare as numbers.
      {"0.2.000000000000000000000000000001", {"0", "2", "1"}, true},
      {"0.99999999999999999999999999999", {"0", "99999999999999999999999999999"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.version.dump());
    EXPECT_EQ(_ver_tuple(row.version), row.seq);
    // offered is judged against the program's own version, so this column holds only while that
    // version is 0.2.0.
    EXPECT_EQ(version_greater(_ver_tuple(row.version), program_version()), row.offered);
  }
  // A missing key reads the same as any other unusable value.
  EXPECT_EQ(_ver_tuple(get(Value::object(), "version")), VersionSeq{"0"});
}

// Parts compare as whole signed integers of any length: ten to the twentieth beats twenty nines,
// and -5 beats -12.
TEST(VersionTuple, ComparesNumbersOfAnyWidth) {
  const VersionSeq big{"100000000000000000000"}, smaller{"99999999999999999999"};
  EXPECT_TRUE(version_greater(big, smaller));
  EXPECT_FALSE(version_greater(smaller, big));
  EXPECT_FALSE(version_greater(big, big));
  EXPECT_TRUE(version_greater({"0"}, {"-5"}));
  EXPECT_TRUE(version_greater({"-5"}, {"-12"}));
  EXPECT_FALSE(version_greater({"-12"}, {"-5"}));
}

// Points a source at a server route and the server's CA; the two-second stall limit keeps the
// silent-server test short.
ManifestSource source(std::string_view route) {
  ManifestSource s;
  s.url = url(route);
  s.ca_file = https().ca_file.string();
  s.stall_limit = std::chrono::seconds(2);
  return s;
}

TEST(FetchLatest, TakesOnlyANonEmptyJsonObjectServedWithSuccess) {
  serve_file("ok.json", R"({"version": "0.3.0", "url": "https://x/y.zip", "notes": "새 기능"})");
  serve_file("empty.json", "{}");
  serve_file("list.json", R"([{"version": "0.3.0"}])");
  serve_file("string.json", R"("0.3.0")");
  serve_file("number.json", "0.3");
  serve_file("null.json", "null");
  serve_file("broken.json", R"({"version": "0.3.0",)");
  serve_file("latin1.json", "{\"version\": \"0.3.0\", \"notes\": \"caf\xe9\"}");
  serve_file("bom.json", "\xef\xbb\xbf{\"version\": \"0.3.0\"}");
  // A mebibyte of notes plus the JSON around it exceeds MANIFEST_MAX_BYTES, so this fetch must
  // fail.
  serve_file("big.json", "{\"notes\": \"" + std::string(1u << 20, 'x') + "\"}");
  // Duplicate keys are accepted; the check after the table shows the later value wins.
  serve_file("dup.json", R"({"version": "0.1.0", "version": "0.4.0"})");
  // The same file over plain HTTP, so the last row can show a redirect to HTTP is refused while
  // one to HTTPS is followed.
  const std::string http_url = "http://127.0.0.1:" + std::to_string(https().plain_port) + "/files/ok.json";

  struct Row {
    std::string route;
    bool manifest;
  };
  const Row rows[] = {
      {"files/ok.json", true},
      {"files/dup.json", true},
      {"files/empty.json", false},
      {"files/list.json", false},
      {"files/string.json", false},
      {"files/number.json", false},
      {"files/null.json", false},
      {"files/broken.json", false},
      {"files/latin1.json", false},
      {"files/bom.json", false},
      {"bom/ok.json", false},
      {"files/big.json", false},
      {"status/404", false},
      {"status/500", false},
      {"status/204", false},
      {"files/missing.json", false},
      {"redirect?to=" + url("files/ok.json"), true},
      {"redirect?to=" + http_url, false},
  };
  // ASSERT stops the test at the first row that disagrees, and the trace names its route.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.route);
    const auto got = fetch_latest(source(row.route));
    ASSERT_EQ(got.has_value(), row.manifest);
  }
  const auto ok = fetch_latest(source("files/ok.json"));
  ASSERT_TRUE(ok);
  // The dump keeps the served key order and the UTF-8 notes unchanged.
  EXPECT_EQ(ok->dump(), R"({"version":"0.3.0","url":"https://x/y.zip","notes":"새 기능"})");
  EXPECT_EQ(get(*fetch_latest(source("files/dup.json")), "version"), "0.4.0");
}

TEST(FetchLatest, SendsOneRequestWithTheUserAgent) {
  serve_file("ua.json", R"({"version": "0.1.0"})");
  ASSERT_TRUE(fetch_latest(source("files/ua.json")));
  // The server's log is read with a second, separate request made after the fetch.
  const auto text = [] {
    HttpRequest req;
    req.url = url("log");
    req.ca_file = https().ca_file.string();
    return http_get_text(req);
  }();
  const auto count = [&](std::string_view needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  };
  // The path appears exactly once in the log, so the fetch made no retry, and it is followed by
  // the user agent.
  EXPECT_EQ(count("/files/ua.json ZEQ-env\n"), 1u) << text;
  EXPECT_EQ(count("/files/ua.json"), 1u) << text;
}

// The silent route never answers; the fetch must last at least the two-second stall limit and end
// well before eight seconds.
TEST(FetchLatest, GivesUpOnASilentServerAfterTheStallLimit) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(fetch_latest(source("silent")));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(2));
  EXPECT_LT(waited, std::chrono::seconds(8));
}

// The same file through other_port must fail while the usual port succeeds, so only the given CA
// file is trusted.
TEST(FetchLatest, RefusesACertificateFromAnotherCa) {
  serve_file("trusted.json", R"({"version": "0.3.0"})");
  ManifestSource other = source("files/trusted.json");
  other.url = "https://127.0.0.1:" + std::to_string(https().other_port) + "/files/trusted.json";
  EXPECT_FALSE(fetch_latest(other));
  EXPECT_TRUE(fetch_latest(source("files/trusted.json")));
}

// Nothing is timed here; a closed loopback port and a name under the reserved .invalid domain must
// both give no manifest.
TEST(FetchLatest, RefusesAnUnreachableServerQuickly) {
  ManifestSource closed = source("x");
  closed.url = "https://127.0.0.1:1/dl/version.json";
  EXPECT_FALSE(fetch_latest(closed));
  closed.url = "https://zeq-env.invalid/dl/version.json";
  EXPECT_FALSE(fetch_latest(closed));
}

// once-fail/late.json shows the two requests apart: the first fails, giving "?", and the second
// succeeds, giving an update. A non-string version is printed as text_of renders it (0.3, null,
// [0, 3]), and only the numeric one counts as newer.
TEST(UpdateReport, TakesRemoteFromTheFirstAnswerAndVerdictFromTheSecond) {
  serve_file("r030.json", R"({"version": "0.3.0"})");
  serve_file("r020.json", R"({"version": "0.2.0"})");
  serve_file("rempty.json", "{}");
  serve_file("rnum.json", R"({"version": 0.3})");
  serve_file("rnoversion.json", R"({"notes": "x"})");
  serve_file("rlist.json", R"({"version": [0, 3]})");
  serve_file("late.json", R"({"version": "0.3.0"})");
  struct Row {
    std::string route;
    std::string line;
  };
  const Row rows[] = {
      {"status/404", "현재 v0.2.0 · 원격 ? · 업데이트 없음"},
      {"files/r030.json", "현재 v0.2.0 · 원격 0.3.0 · 업데이트 있음"},
      {"files/r020.json", "현재 v0.2.0 · 원격 0.2.0 · 업데이트 없음"},
      {"files/rempty.json", "현재 v0.2.0 · 원격 ? · 업데이트 없음"},
      {"once-fail/late.json", "현재 v0.2.0 · 원격 ? · 업데이트 있음"},
      {"files/rnum.json", "현재 v0.2.0 · 원격 0.3 · 업데이트 있음"},
      {"files/rnoversion.json", "현재 v0.2.0 · 원격 null · 업데이트 없음"},
      {"files/rlist.json", "현재 v0.2.0 · 원격 [0, 3] · 업데이트 없음"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.route);
    EXPECT_EQ(update_report_line(source(row.route)), row.line);
  }
}

// The dump must match the served object in key order with its extra fields, so the manifest comes
// back untouched.
TEST(UpdateAvailable, ReturnsTheManifestUnchangedOnlyWhenNewer) {
  serve_file("newer.json", R"({"notes": "n", "version": "0.2.1", "extra": 1})");
  serve_file("same.json", R"({"version": "0.2.0"})");
  const auto newer = update_available(source("files/newer.json"));
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->dump(), R"({"notes":"n","version":"0.2.1","extra":1})");
  EXPECT_FALSE(update_available(source("files/same.json")));
  EXPECT_FALSE(update_available(source("status/404")));
}

// Both addresses must be built from the same build host.
TEST(UpdateUrls, ShareTheBuildsHost) {
  const std::string host = build::UPDATE_HOST;
  EXPECT_EQ(UPDATE_VERSION_URL, "https://" + host + "/dl/version.json");
  EXPECT_EQ(UPDATE_ZIP_URL, "https://" + host + "/dl/ZEQ-env.zip");
}

}  // namespace
}  // namespace zeq::update
