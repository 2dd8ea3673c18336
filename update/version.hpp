#pragma once
// Version sequences: "0.10.2" parses to 0, 10, 2 and compares number by number.
#include "compiler/value.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zeq::update {

// One whole number of a version, kept as text so that no width limits it: an optional
// "-" and decimal digits without leading zeros ("0", "12", "-3"; never "-0" or "007").
using VersionNumber = std::string;
using VersionSeq = std::vector<VersionNumber>;

// The version sequence of any data value; whatever is not a version gives {"0"}.
//   "0.2.0" -> 0,2,0   " 0. 3 " -> 0,3   "00.03" -> 0,3   0.3 (number) -> 0,3
//   "0.3.0-beta" -> 0   "0..3" -> 0   null -> 0
VersionSeq _ver_tuple(const Value& v);

// True when `a` is the greater version: the first differing number decides, and when
// one runs out while equal so far, the longer one is greater.
bool version_greater(const VersionSeq& a, const VersionSeq& b);

// The running program's version sequence.
const VersionSeq& program_version();

}  // namespace zeq::update
