// _ver_tuple of any text or JSON value never fails and compares consistently.
#include "update/version.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Text that parses as JSON is fuzzed as that value, anything else as a plain string, so both
  // kinds reach _ver_tuple.
  zeq::Value v = zeq::Value::parse(text, nullptr, false);
  if (v.is_discarded()) v = text;
  const auto seq = zeq::update::_ver_tuple(v);
  if (seq.empty()) std::abort();
  const auto& mine = zeq::update::program_version();
  // No sequence may be greater than the program version and smaller than it at once, nor greater
  // than itself.
  if (zeq::update::version_greater(seq, mine) && zeq::update::version_greater(mine, seq)) std::abort();
  if (zeq::update::version_greater(seq, seq)) std::abort();
  return 0;
}
