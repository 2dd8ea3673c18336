// Measures the memory that do_update needs for a release: resident memory before the
// call, and the peak while it downloads, verifies and unpacks (Linux: /proc/self).
// Driven by scripts/measure-update-memory.sh, which serves a large release.
#include "update/do_update.hpp"

#include <fstream>
#include <iostream>
#include <string>

namespace {

long status_kib(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: update_memory URL CA_FILE PUBLIC_KEY TEMP_DIR EXECUTABLE\n";
    return 2;
  }
  zeq::update::UpdateSetup setup;
  setup.url = argv[1];
  setup.ca_file = argv[2];
  setup.public_key = argv[3];
  setup.temp_dir = argv[4];
  setup.executable = argv[5];
  setup.launch = [](const auto&, const auto&, const auto&) {};

  const long baseline = status_kib("VmRSS");
  std::ofstream("/proc/self/clear_refs") << "5";  // peak := now
  try {
    zeq::update::do_update(setup);
  } catch (const std::exception& e) {
    std::cerr << "do_update: " << e.what() << "\n";
    return 1;
  }
  const long peak = status_kib("VmHWM");
  std::cout << "baseline " << baseline / 1024.0 << " MiB, peak " << peak / 1024.0 << " MiB, above baseline "
            << (peak - baseline) / 1024.0 << " MiB\n";
  return 0;
}
