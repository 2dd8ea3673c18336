/*
 * Performs one HTTPS GET through libcurl loaded at run time. curl() resolves the seven needed
 * functions once and initialises libcurl globally. http_get configures an easy handle from an
 * HttpRequest and shares a Transfer record with the two callbacks: on_data counts bytes and
 * forwards chunks to the sink, and on_progress times silences. Each callback marks why it stopped
 * a transfer, so describe can turn the outcome into one Korean description.
 */
#include "update/http.hpp"

#include "platform/launch.hpp"
#include "platform/platform.hpp"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace zeq::update {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl is loaded on first use rather than linked: its thirty-odd libraries would cost
// every start of zeq-env about 4 ms, and only the update check and the update need them.
struct CurlApi {
  // Typed from the real declarations, so every call through these pointers is checked against
  // curl.h.
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_strerror) easy_strerror;
};

const CurlApi& curl() {
  // A function-local static: loading and global init run once, on first use. If the lambda throws,
  // the static stays uninitialised and the next call tries again.
  static const CurlApi api = [] {
    CurlApi a{};
    std::string error;
    const auto load = [&](auto& fn, const char* name) {
      // Stops at the first failure, so `error` names the first function or library that could not
      // be loaded.
      if (!error.empty()) return;
      const auto found = platform::library_function(ZEQ_LIBCURL, name, error);
      // library_function may report its own error; a bare null result gets a generic one.
      if (!found && error.empty()) error = std::string(name) + ": not found";
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(found);
    };
    load(a.global_init, "curl_global_init");
    load(a.easy_init, "curl_easy_init");
    load(a.easy_cleanup, "curl_easy_cleanup");
    load(a.easy_setopt, "curl_easy_setopt");
    load(a.easy_getinfo, "curl_easy_getinfo");
    load(a.easy_perform, "curl_easy_perform");
    load(a.easy_strerror, "curl_easy_strerror");
    const bool complete = a.global_init && a.easy_init && a.easy_cleanup && a.easy_setopt && a.easy_getinfo &&
                          a.easy_perform && a.easy_strerror;
    if (!complete) throw std::runtime_error("통신 라이브러리(libcurl)를 불러올 수 없음: " + error);
    // Must precede any easy handle; its return code is not looked at.
    a.global_init(CURL_GLOBAL_DEFAULT);
    return a;
  }();
  return api;
}

// Lives on http_get's stack for the whole transfer and reaches both callbacks through their user
// pointers. last_dlnow starts at -1 so the first progress call after connecting, with dlnow 0,
// counts as an arrival and starts the silence clock.
struct Transfer {
  const HttpRequest* req;
  const std::function<bool(std::string_view)>* sink;
  CURL* curl;
  std::uint64_t received = 0;
  bool too_large = false;
  bool sink_refused = false;
  bool stalled = false;
  curl_off_t last_dlnow = -1;
  Clock::time_point last_arrival = Clock::now();
};

std::size_t on_data(char* data, std::size_t size, std::size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  // `received` is checked before the sink is called, so the chunk that crosses the limit never
  // reaches it. With max_bytes 100 and chunks of 60, only the first 60 bytes are passed on. A
  // max_bytes of 0 means no limit.
  const std::size_t len = size * n;
  t.received += len;
  if (t.req->max_bytes && t.received > t.req->max_bytes) {
    t.too_large = true;
    // Returning anything but `len` makes libcurl abort with a write error; the flag tells describe
    // the real reason.
    return 0;
  }
  if (!(*t.sink)(std::string_view(data, len))) {
    t.sink_refused = true;
    return 0;
  }
  return len;
}

// libcurl's own low-speed check averages over a window; a reset on every byte gives
// a true limit on each silence. While connecting, the connect limit governs instead.
int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  const auto now = Clock::now();
  curl_off_t connected = 0;
  curl().easy_getinfo(t.curl, CURLINFO_APPCONNECT_TIME_T, &connected);
  // An app-connect time of 0 means the TLS handshake has not finished, so the clock keeps
  // resetting and only CURLOPT_CONNECTTIMEOUT_MS applies. Afterwards, any change in dlnow resets
  // it.
  if (connected == 0 || dlnow != t.last_dlnow) {
    t.last_dlnow = dlnow;
    t.last_arrival = now;
    return 0;
  }
  if (now - t.last_arrival > t.req->stall_limit) {
    t.stalled = true;
    // A nonzero return aborts the transfer.
    return 1;
  }
  return 0;
}

std::string seconds_text(std::chrono::milliseconds ms) {
  // Whole seconds, truncated, when the limit is at least one second: 1500 ms gives "1" and 800 ms
  // stays "800ms".
  const auto s = ms.count() / 1000;
  return s > 0 ? std::to_string(s) + "초" : std::to_string(ms.count()) + "ms";
}

std::string describe(CURLcode rc, const Transfer& t, long status) {
  // The flags are checked before `rc`, since a callback's abort reaches here only as a generic
  // write or abort code.
  if (t.too_large) return "받을 파일이 너무 큼 (" + std::to_string(t.req->max_bytes) + "바이트 초과)";
  if (t.stalled) return seconds_text(t.req->stall_limit) + " 동안 서버에서 받은 데이터가 없음";
  if (t.sink_refused) return "받은 데이터를 저장할 수 없음";
  switch (rc) {
    // Protocols are limited to https, so an http address or a redirect to one ends here.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
      return "https 주소가 아니거나 잘못된 전달(redirect)";
    case CURLE_URL_MALFORMAT:
      return "주소 형식이 잘못됨";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "서버 이름을 찾을 수 없음";
    case CURLE_COULDNT_CONNECT:
      return "서버에 연결할 수 없음";
    case CURLE_OPERATION_TIMEDOUT:
      return "서버 연결 시간 초과";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
      return "서버 인증서를 확인할 수 없음";
    case CURLE_HTTP_RETURNED_ERROR:
      // CURLOPT_FAILONERROR turns a status of 400 or more into this code, and `status` holds it.
      return "서버 응답 HTTP " + std::to_string(status);
    case CURLE_PARTIAL_FILE:
      return "받은 크기가 서버가 알린 크기보다 작음 (전송이 중간에 끊김)";
    // Raised by CURLOPT_MAXFILESIZE_LARGE when the server announces a size above max_bytes before
    // sending.
    case CURLE_FILESIZE_EXCEEDED:
      return "받을 파일이 너무 큼 (" + std::to_string(t.req->max_bytes) + "바이트 초과)";
    default:
      return std::string("통신 오류: ") + curl().easy_strerror(rc);
  }
}

}  // namespace

void http_get(const HttpRequest& req, const std::function<bool(std::string_view)>& sink) {
  const CurlApi& api = curl();
  // The loaded cleanup function frees the handle on every path, including the throws below.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(api.easy_init(), api.easy_cleanup);
  if (!handle) throw std::runtime_error("통신 준비 실패 (libcurl)");
  CURL* c = handle.get();
  Transfer t{&req, &sink, c};

  api.easy_setopt(c, CURLOPT_URL, req.url.c_str());
  // https only, for the first request and for every redirect, at most 10 redirects.
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // Keeps libcurl from using signals for its timeouts.
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!req.ca_file.empty()) api.easy_setopt(c, CURLOPT_CAINFO, req.ca_file.c_str());
  // Turns on the platform's native certificate store where the platform asks for it, in addition
  // to any CA file.
  if (platform::use_native_ca_store()) api.easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
  if (!req.user_agent.empty()) api.easy_setopt(c, CURLOPT_USERAGENT, req.user_agent.c_str());
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connect_limit.count()));
  if (req.max_bytes) api.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_bytes));
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
  api.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Without this the progress callback is never called and the stall limit has no effect.
  api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode rc = api.easy_perform(c);
  long status = 0;
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (rc != CURLE_OK) throw std::runtime_error(describe(rc, t, status));
  // Also refuses a completed transfer whose final status is outside 2xx, such as a redirect
  // response that was not followed.
  if (status < 200 || status > 299) throw std::runtime_error("서버 응답 HTTP " + std::to_string(status));
}

// Holds the whole body; req.max_bytes is the only bound on its size.
std::string http_get_text(const HttpRequest& req) {
  std::string body;
  http_get(req, [&](std::string_view chunk) {
    body.append(chunk);
    return true;
  });
  return body;
}

}  // namespace zeq::update
