#include "inference/extract.hpp"

#include <algorithm>
#include <cstring>

namespace zeq::inference {

namespace {

const char* find_byte(const char* from, const char* end, char c) {
  return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
}

}  // namespace

// Only a "}" can bring the depth back to 0, so inside a candidate it is enough to jump
// from one "}" to the next and add the "{" counted in between; at depth 0 a "}" means
// nothing and the scan jumps to the next "{". Both jumps are memchr/count over bytes,
// which is safe for UTF-8 since brace bytes never occur inside a multi-byte sequence.
Value _last_json(std::string_view text) {
  try {
    Value answer = nullptr;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
      const char* start = find_byte(p, end, '{');
      if (!start) break;
      std::size_t depth = 1;
      p = start + 1;
      for (;;) {
        const char* close = find_byte(p, end, '}');
        if (!close) return answer;  // a candidate still open at the end yields nothing
        depth += static_cast<std::size_t>(std::count(p, close, '{'));
        p = close + 1;
        if (--depth == 0) break;
      }
      Value v = Value::parse(start, p, nullptr, false);
      if (!v.is_discarded()) answer = std::move(v);
    }
    return answer;
  } catch (...) {
    return nullptr;
  }
}

bool is_inferred_profile(const Value& v) {
  if (!v.is_object() || v.empty()) return false;
  const Value* platform = find_key(v, "platform");
  return platform && (is_word(*platform, "game") || is_word(*platform, "web") || is_word(*platform, "app"));
}

Profile profile_from(const Value& v) {
  const Value* platform = find_key(v, "platform");
  const auto flag = [&](std::string_view key) {
    const Value* field = find_key(v, key);
    return field && truthy(*field);
  };
  Profile profile;
  profile.platform = platform ? text_of(*platform) : "web";
  profile.monetized = flag("monetized");
  profile.accounts = flag("accounts");
  profile.backend = flag("backend");
  profile.multiplayer = flag("multiplayer");
  return profile;
}

}  // namespace zeq::inference
