#pragma once
// Test support: a test CA, certificates made with openssl, and the HTTPS server of
// tests/https_server.py on 127.0.0.1. Made once per test process, removed at its end.
#include <filesystem>
#include <string>
#include <string_view>

namespace zeq::update::testing {

struct HttpsFixture {
  std::filesystem::path dir;        // everything below is inside
  std::filesystem::path ca_file;    // the test CA that signed the main server's certificate
  std::filesystem::path root;       // what /files/... serves
  int port = 0;                     // main server, certificate signed by the test CA
  int other_port = 0;               // certificate signed by another CA
  int plain_port = 0;               // the main server's routes over plain http
};

const HttpsFixture& https();

// "https://127.0.0.1:PORT/route" on the main server.
std::string url(std::string_view route);

// Writes `bytes` to the served folder under `name`.
void serve_file(std::string_view name, std::string_view bytes);

// Runs a shell command; fails the process with its text when it does not succeed.
void run(const std::string& command);

// A fresh empty folder inside the fixture's folder.
std::filesystem::path fresh_dir(std::string_view name);

}  // namespace zeq::update::testing
