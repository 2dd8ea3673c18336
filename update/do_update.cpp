/*
 * Downloads a release zip, checks its signature and signed version, unpacks it and hands an update
 * script to a launcher. The UpdateSetup overload runs these steps in fixed order inside a
 * zeq-update folder under temp_dir: clear and recreate the folder, download, fetch and verify the
 * .minisig, require a newer version, unpack, check for the executable, write the script, launch.
 * Each failure throws std::runtime_error with a Korean message. The url-only overload fills just
 * url and keeps the other UpdateSetup defaults.
 */
#include "update/do_update.hpp"

#include "compiler/text_file.hpp"
#include "update/check.hpp"
#include "update/download.hpp"
#include "update/signature.hpp"
#include "update/unpack.hpp"
#include "update/update_script.hpp"
#include "update/version.hpp"

#include <fstream>
#include <stdexcept>

namespace zeq::update {

namespace fs = std::filesystem;

namespace {

// A signature file is a few hundred bytes.
constexpr std::uint64_t SIGNATURE_MAX_BYTES = 64u << 10;

// Removes what it can and leaves the rest: a file still held open by another process
// must not stop the update.
void remove_tree_best_effort(const fs::path& dir) {
  // Only error_code forms are used, so no step throws; a failed listing just stops the descent.
  std::error_code ec;
  // symlink_status keeps a link to a folder from being followed, so only the link itself is
  // removed.
  const auto status = fs::symlink_status(dir, ec);
  if (ec || !fs::exists(status)) return;
  if (fs::is_directory(status)) {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      remove_tree_best_effort(it->path());
  }
  // A folder that still holds something cannot be removed and stays quietly in place.
  fs::remove(dir, ec);
}

std::string fetch_signature(const HttpRequest& base, const std::string& archive_url) {
  HttpRequest req = base;
  // The signature address is the archive address with .minisig appended; CA and limits are reused,
  // with a smaller size cap.
  req.url = archive_url + ".minisig";
  req.max_bytes = SIGNATURE_MAX_BYTES;
  try {
    return http_get_text(req);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("릴리스 서명(.minisig)을 받을 수 없음: ") + e.what());
  }
}

}  // namespace

std::string release_address(const Value& url) {
  // A missing, null or otherwise falsy url falls back to the default zip address.
  if (!truthy(url)) return UPDATE_ZIP_URL;
  return text_of(url);
}

void do_update(const Value& url) {
  UpdateSetup setup;
  setup.url = url;
  do_update(setup);
}

void do_update(const UpdateSetup& setup) {
  // Checked first, before any network or disk work is done.
  if (setup.public_key.empty())
    throw std::runtime_error("서명 키가 없는 빌드라서 업데이트를 확인할 수 없음 (수동으로 받아주세요)");

  const std::string address = release_address(setup.url);
  if (setup.executable.empty() || !setup.executable.has_filename())
    throw std::runtime_error("실행 중인 프로그램의 경로를 알 수 없음");
  const fs::path program_dir = setup.executable.parent_path();
  const fs::path exe_name = setup.executable.filename();

  const fs::path work = setup.temp_dir / "zeq-update";
  const fs::path archive = work / "ZEQ-env.zip";
  const fs::path extract = work / "extract";
  const fs::path release = extract / "ZEQ-env";
  const fs::path script = work / "zeq-update.bat";

  // Leftovers of an earlier run are cleared before the download; parts that cannot be removed
  // stay.
  remove_tree_best_effort(work);
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec || !fs::is_directory(work)) throw std::runtime_error("작업 폴더를 만들 수 없음: " + path_text(work));

  HttpRequest req;
  req.url = address;
  req.ca_file = setup.ca_file;
  req.connect_limit = setup.connect_limit;
  req.stall_limit = setup.stall_limit;
  req.max_bytes = RELEASE_MAX_BYTES;
  try {
    download_to_file(req, archive);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("릴리스를 받을 수 없음: ") + e.what());
  }

  // Checked before unpacking, so that the unpacker only ever reads signed bytes.
  const std::string comment = verify_signature(archive, fetch_signature(req, address), setup.public_key);
  // The version comes from the comment verify_signature returns, not from the manifest.
  const std::string version = signed_version(comment);
  if (version.empty()) throw std::runtime_error("릴리스 서명에 버전이 없음");
  // Equal or older versions are refused, so an older signed release is never installed over a
  // newer program.
  if (!version_greater(_ver_tuple(Value(version)), program_version()))
    throw std::runtime_error("받은 릴리스(v" + version + ")가 지금 버전(v" + build::PROGRAM_VERSION +
                             ")보다 새롭지 않음");

  unpack_zip(archive, extract);

  // The release must hold a file with the running program's name under extract/ZEQ-env; a symlink
  // by that name also counts.
  if (!fs::exists(fs::symlink_status(release / exe_name, ec))) throw std::runtime_error("받은 zip에 실행파일이 없음");

  {
    // The stream is closed before it is checked, so a write that fails on flush is caught too.
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    out.write(UPDATE_SCRIPT.data(), static_cast<std::streamsize>(UPDATE_SCRIPT.size()));
    out.close();
    if (!out) throw std::runtime_error("업데이트 스크립트를 쓸 수 없음: " + path_text(script));
  }

  // The launcher receives the script, the work folder and an environment built from the release
  // folder, the program folder and the executable's name.
  setup.launch(script, work, update_script_env(release, program_dir, exe_name));
}

}  // namespace zeq::update
