/*
 * On the first call to https(), a temporary folder is filled with two test CAs, a server
 * certificate signed by each, two passwordless minisign key pairs and two HTTPS server processes;
 * all of it is torn down at process exit. url, serve_file and fresh_dir reach the fixture through
 * https(), so any of them sets it up on demand. Outside tools run through the shell with
 * single-quoted paths, and run() aborts the whole process when one fails. write_zip builds test
 * archives with libzip, including entry kinds that the unpacker must refuse.
 */
#include "update/test_support.hpp"

#include "zeq/build_config.hpp"

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

namespace zeq::update::testing {

namespace fs = std::filesystem;

namespace {

std::string q(const fs::path& p) {
  return shell_quote(p);
}

void make_certificate(const fs::path& dir, const std::string& ca, const std::string& server) {
  const auto key = [](const fs::path& out) {
    return " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + q(out);
  };
  run("openssl req -x509" + key(dir / (ca + ".key")) + " -out " + q(dir / (ca + ".pem")) + " -days 2 -subj '/CN=" + ca +
      "' 2>/dev/null");
  run("openssl req" + key(dir / (server + ".key")) + " -out " + q(dir / (server + ".csr")) +
      " -subj '/CN=127.0.0.1' 2>/dev/null");
  std::ofstream(dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                    "extendedKeyUsage=serverAuth\n";
  run("openssl x509 -req -in " + q(dir / (server + ".csr")) + " -CA " + q(dir / (ca + ".pem")) + " -CAkey " +
      q(dir / (ca + ".key")) + " -CAcreateserial -days 2 -extfile " + q(dir / "ext.cnf") + " -out " +
      q(dir / (server + ".pem")) + " 2>/dev/null");
}

// `pipe` is the popen handle, kept so that the fixture can pclose it at the end.
struct Server {
  FILE* pipe = nullptr;
  int port = 0;
  int plain_port = 0;
};

// Each server writes its HTTPS port and then its plain-http port into the port file. The loop
// waits up to 200 × 50 ms = 10 s for that file, and a port still 0 afterwards means the file was
// missing or unreadable.
Server start(const fs::path& dir, const std::string& name, const fs::path& root) {
  const fs::path port_file = dir / (name + ".port");
  const std::string cmd = "python3 " + q(fs::path(build::SOURCE_DIR) / "tests" / "https_server.py") + " --cert " +
                          q(dir / (name + ".pem")) + " --key " + q(dir / (name + ".key")) + " --root " + q(root) +
                          " --port-file " + q(port_file);
  Server s;
  s.pipe = popen(cmd.c_str(), "w");
  if (!s.pipe) throw std::runtime_error("cannot start " + cmd);
  for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream(port_file) >> s.port >> s.plain_port;
  if (s.port == 0) throw std::runtime_error("server did not start: " + cmd);
  return s;
}

// Certificates and keys are made before the servers start, because each server is given its
// certificate and key paths on its command line.
struct Fixture {
  HttpsFixture f;
  Server main, other;

  Fixture() {
    std::random_device rd;
    // A random number in the name keeps concurrent test processes out of each other's folders.
    f.dir = fs::temp_directory_path() / ("zeq-update-test-" + std::to_string(rd()));
    fs::create_directories(f.dir);
    f.root = f.dir / "served";
    fs::create_directories(f.root);
    make_certificate(f.dir, "ca", "server");
    make_certificate(f.dir, "other-ca", "other");
    f.ca_file = f.dir / "ca.pem";
    f.key = f.dir / "minisign.key";
    f.pub = f.dir / "minisign.pub";
    f.other_key = f.dir / "other-minisign.key";
    run("minisign -G -W -f -p " + q(f.pub) + " -s " + q(f.key) + " >/dev/null");
    run("minisign -G -W -f -p " + q(f.dir / "other-minisign.pub") + " -s " + q(f.other_key) + " >/dev/null");
    // A minisign.pub holds a comment line and then the base64 key, so the second getline keeps the
    // key.
    std::ifstream pub(f.pub);
    std::getline(pub, f.public_key);
    std::getline(pub, f.public_key);
    main = start(f.dir, "server", f.root);
    other = start(f.dir, "other", f.root);
    f.port = main.port;
    f.other_port = other.port;
    f.plain_port = main.plain_port;
  }

  // pclose waits for each child to exit; the error_code form of remove_all keeps a failed cleanup
  // from throwing out of a destructor.
  ~Fixture() {
    if (main.pipe) pclose(main.pipe);
    if (other.pipe) pclose(other.pipe);
    std::error_code ec;
    fs::remove_all(f.dir, ec);
  }
};

}  // namespace

std::string shell_quote(const fs::path& path) {
  std::string quoted(1, '\'');
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::cerr << "command failed: " << command << "\n";
    std::abort();
  }
}

const HttpsFixture& https() {
  // Function-local static: built on the first call and destroyed at process exit.
  static Fixture fixture;
  return fixture.f;
}

std::string url(std::string_view route) {
  return "https://127.0.0.1:" + std::to_string(https().port) + "/" + std::string(route);
}

void serve_file(std::string_view name, std::string_view bytes) {
  // `name` may contain folders, so its parent folders are created first.
  const fs::path path = https().root / fs::path(std::string(name));
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_zip(const fs::path& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) throw std::runtime_error("zip_open " + path.string());
  for (const auto& e : entries) {
    zip_int64_t i = -1;
    if (e.kind == EntryKind::directory) {
      i = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // libzip reads this buffer only when zip_close writes the archive; `entries` is still alive
      // then. ZIP_FL_OVERWRITE lets a later entry replace an earlier one with the same name.
      zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
      i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    if (i < 0) throw std::runtime_error(std::string("zip add ") + e.name + ": " + zip_strerror(za));
    const auto idx = static_cast<zip_uint64_t>(i);
    // A stored entry keeps its bytes uncompressed, so a test can find and alter them inside the
    // archive.
    if (e.kind == EntryKind::stored) zip_set_file_compression(za, idx, ZIP_CM_STORE, 0);
    // The high 16 bits of the external attributes carry the Unix mode; 0120777 is the link file
    // type with full permissions, which is what is_symlink_entry in the unpacker looks for.
    if (e.kind == EntryKind::symlink) zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    if (e.kind == EntryKind::encrypted && zip_file_set_encryption(za, idx, ZIP_EM_AES_256, "secret") != 0)
      throw std::runtime_error(std::string("zip encryption: ") + zip_strerror(za));
  }
  if (zip_close(za) != 0) throw std::runtime_error(std::string("zip_close: ") + zip_strerror(za));
}

// minisign writes `file`.minisig beside the file; the trusted comment is passed in single quotes.
void sign(const fs::path& file, std::string_view trusted_comment, const fs::path& secret_key) {
  run("minisign -S -s " + q(secret_key) + " -m " + q(file) + " -t '" + std::string(trusted_comment) + "' >/dev/null");
}

// Lives under the fixture's "work" folder; a failed removal of old contents is ignored, while
// create_directories throws when it fails.
fs::path fresh_dir(std::string_view name) {
  const fs::path dir = https().dir / "work" / fs::path(std::string(name));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

}  // namespace zeq::update::testing
