#pragma once
#include "tests/test_files.hpp"
// Test support: a test CA, certificates made with openssl, the HTTPS server of
// tests/https_server.py on 127.0.0.1, minisign key pairs, and zip archives written with
// libzip. Made once per test process, removed at its end.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::update::testing {

struct HttpsFixture {
  std::filesystem::path dir;        // everything below is inside
  std::filesystem::path ca_file;    // the test CA that signed the main server's certificate
  std::filesystem::path root;       // what /files/... serves
  int port = 0;                     // main server, certificate signed by the test CA
  int other_port = 0;               // certificate signed by another CA
  int plain_port = 0;               // the main server's routes over plain http
  std::filesystem::path key, pub;   // minisign key pair without password
  std::filesystem::path other_key;  // a second pair's secret key
  std::string public_key;           // base64 public key of `pub`
};

const HttpsFixture& https();

// "https://127.0.0.1:PORT/route" on the main server.
std::string url(std::string_view route);

// Writes `bytes` to the served folder under `name`.
void serve_file(std::string_view name, std::string_view bytes);

// The path in single quotes, for a shell command line.
std::string shell_quote(const std::filesystem::path& path);

// Runs a shell command; fails the process with its text when it does not succeed.
void run(const std::string& command);

// A fresh empty folder inside the fixture's folder.
std::filesystem::path fresh_dir(std::string_view name);

using zeq::testing::file_bytes;

enum class EntryKind { file, stored, directory, symlink, encrypted };

struct ZipEntry {
  std::string name;
  std::string data;
  EntryKind kind = EntryKind::file;
};

// Writes a zip archive with libzip, entries in order.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// Signs `file` with minisign into `file`.minisig with the given trusted comment.
void sign(const std::filesystem::path& file, std::string_view trusted_comment, const std::filesystem::path& secret_key);

}  // namespace zeq::update::testing
