// load_yaml on arbitrary text: a value or a YamlError, nothing else.
#include "compiler/olvek.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const zeq::Value v = zeq::olvek::load_yaml({reinterpret_cast<const char*>(data), size});
    (void)zeq::json_compact(v);
  } catch (const zeq::olvek::YamlError&) {
  }
  return 0;
}
