// _last_json of any text: null or a map, never a failure; the validity test and the
// profile conversion accept whatever it returns.
#include "inference/extract.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zeq::Value v = zeq::inference::_last_json({reinterpret_cast<const char*>(data), size});
  if (!v.is_null() && !v.is_object()) std::abort();
  if (zeq::inference::is_inferred_profile(v)) (void)zeq::inference::profile_from(v);
  return 0;
}
