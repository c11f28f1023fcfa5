// WinINet stand-in over libcurl: session, connection and request handles; each request drives
// its own curl multi handle from the calling thread, so every call here blocks like WinINet's
// synchronous mode. HTTPS verifies the peer and its name unless the caller's flags say otherwise.
#include "platform/wininet/wininet.h"

#include <curl/curl.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_set>

#include "platform/test_control.h"
#include "platform/wininet/wininet_test_control.h"

namespace {

// Each InetHandle carries one of these kinds so that Lookup can refuse a handle of the wrong type
// with ERROR_INTERNET_INCORRECT_HANDLE_TYPE. The value 0 is left unused so that Lookup can take it
// to mean "any kind".
enum HandleKind { kSession = 1, kConnect = 2, kRequest = 3 };

// Past this many unread bytes the transfer pauses until the reader catches up.
constexpr size_t kMaxBuffered = 1 << 20;

// One heap object backs every HINTERNET, and only the fields of its kind are filled. A child
// handle copies agent, direct and receiveTimeout from its parent when it is made, so later changes
// to the parent do not reach it.
struct InetHandle {
  explicit InetHandle(HandleKind k) : kind(k) {}
  HandleKind kind;
  // Session.
  std::string agent;
  // Set when the session was opened with INTERNET_OPEN_TYPE_DIRECT; Send then gives curl an empty
  // proxy.
  bool direct = false;
  // Connection (copied into its requests so that closing it early is harmless).
  std::string host;
  // 0 (INTERNET_INVALID_PORT_NUMBER) lets HttpOpenRequestA pick 80 or 443 from
  // INTERNET_FLAG_SECURE.
  INTERNET_PORT port = 0;
  // Request.
  std::string url;
  std::string verb;
  DWORD flags = 0;
  // SECURITY_FLAG_* bits. HttpOpenRequestA sets SECURE for https, and InternetSetOptionA may
  // replace them until the request is sent.
  DWORD securityFlags = 0;
  // Milliseconds a call may wait, 0: no limit of our own. Atomic: a session is shared by the
  // workers of a process, which may set it while another makes a request from it.
  std::atomic<DWORD> receiveTimeout{0};
  // Header lines, each ending in CRLF as AppendHeaders leaves them; Send splits them again into
  // curl's list.
  std::string extraHeaders;
  std::string body;
  // easy, multi and headerList belong to this request and are released only by FreeRequest.
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headerList = nullptr;
  // curl writes its failure text here; MapCurlError searches it to tell certificate failures
  // apart.
  char errorText[CURL_ERROR_SIZE] = {};
  std::string buffer;  // received body bytes; unread ones start at readPos
  size_t readPos = 0;
  // Set when OnBody refused a chunk with CURL_WRITEFUNC_PAUSE. Pump resumes the transfer once
  // fewer than kMaxBuffered bytes are unread.
  bool paused = false;
  // Set by Send before it pumps. From then on, header and security-flag changes are refused and
  // reads are allowed.
  bool sent = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  // Taken from the latest "HTTP/" status line, so after followed redirects it holds the final
  // response's code.
  long statusCode = 0;
  bool hasLocation = false;
  // Set by OnHeader at the end of the final header block; Send pumps until it holds.
  bool headersDone = false;
  bool started = false;  // the transfer has begun (counted once)
};

// Guards the set of live handles and the test hooks' state. Leaked on purpose: worker threads
// may still close handles while the process exits.
std::mutex& RegistryLock() {
  // Allocated and never freed, so no exit-time destructor can run while a worker thread still
  // locks it.
  static std::mutex* lock = new std::mutex;
  return *lock;
}
// Lookup and InternetCloseHandle check a pointer's membership here before they dereference it, so
// a closed or unknown handle is refused.
std::unordered_set<InetHandle*>& Registry() {
  static auto* set = new std::unordered_set<InetHandle*>;
  return *set;
}
// Set through WininetTestControl::SetCaBundle. When empty, Send falls back to the CURL_CA_BUNDLE
// environment variable.
std::string& CaBundleOverride() {  // guarded by RegistryLock
  static auto* path = new std::string;
  return *path;
}

// Both InternetOpenA and Send call this; call_once keeps curl_global_init to a single run even
// when threads race.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // A peer that hangs up mid-write must fail the call, not end the process; the original
    // platform has no such signal.
    signal(SIGPIPE, SIG_IGN);
  });
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}
// Like Fail, but for calls that return a handle, so that a failure path stays one return
// statement.
HINTERNET FailHandle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The live handle of the given kind (any kind for 0) behind h, or null with the error set.
InetHandle* Lookup(HINTERNET h, int kind) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  // The cast only yields an address to look up; p is dereferenced only after the set shows it is
  // live.
  auto* p = static_cast<InetHandle*>(h);
  if (!p || !Registry().count(p)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // InternetSetOptionA passes kind 0 for the receive time-out, which handles of every kind carry.
  if (kind && p->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return p;
}

// A handle becomes visible to Lookup only here. InternetOpenUrlA therefore registers its request
// only after Send succeeds.
HINTERNET Register(InetHandle* h) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().insert(h);
  return h;
}

// Requests that have begun their transfer, and those that have ended: sent and closed, or
// refused at the start (for test hooks).
std::atomic<int> gStartedRequests{0};
// FreeRequest increments this, so requests freed after a failed Send count as ended too.
std::atomic<int> gEndedRequests{0};

// The transfer clock under the manual clock (see InternetTransferTime).
std::atomic<uint32_t> gManualTransferNow{0};

// A counting function a test may offer through OfferProgramEndedCount; while it is null,
// EndedRequestCount is used.
std::atomic<int (*)()> gProgramEndedCount{nullptr};

// The easy handle is removed from its multi before either is cleaned up. The ended counter rises
// for every request freed, whether it was sent or not.
void FreeRequest(InetHandle* h) {
  gEndedRequests++;
  if (h->easy) {
    if (h->multi) curl_multi_remove_handle(h->multi, h->easy);
    curl_easy_cleanup(h->easy);
  }
  if (h->multi) curl_multi_cleanup(h->multi);
  if (h->headerList) curl_slist_free_all(h->headerList);
  delete h;
}

// Certificate failures are told apart by words in curl's text: a name mismatch gives CN invalid,
// an expired or not-yet-valid certificate gives date invalid, and anything else gives an unknown
// CA. Every unlisted code becomes ERROR_INTERNET_INTERNAL_ERROR.
DWORD MapCurlError(CURLcode code, const char* text) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_PEER_FAILED_VERIFICATION:
      if (strstr(text, "subject name") || strstr(text, "does not match"))
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
      if (strstr(text, "expired") || strstr(text, "not yet valid"))
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
      return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_SEND_ERROR:
      return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* h = static_cast<InetHandle*>(user);
  size_t n = size * count;
  // The check runs before appending, so the buffer can overshoot kMaxBuffered by one chunk. A
  // refused chunk is delivered again by curl after CURLPAUSE_CONT, so nothing is lost.
  if (h->buffer.size() - h->readPos >= kMaxBuffered) {
    h->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // Drops the read prefix once it is at least half the buffer. For example, with a size of 1000
  // and readPos 600, 600 bytes are erased and 400 remain at position 0.
  if (h->readPos > 0 && h->readPos >= h->buffer.size() / 2) {
    h->buffer.erase(0, h->readPos);
    h->readPos = 0;
  }
  h->buffer.append(data, n);
  return n;
}

// Notes the status of each header block; the last block that is not an informational or
// followed redirect marks the response as started.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* h = static_cast<InetHandle*>(user);
  size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    size_t sp = line.find(' ');
    // For "HTTP/1.1 302 Found" the number after the first space gives 302; a line with no space
    // gives 0.
    h->statusCode = sp == std::string::npos ? 0 : strtol(line.c_str() + sp + 1, nullptr, 10);
    h->hasLocation = false;
  } else if (strncasecmp(line.c_str(), "location:", 9) == 0) {
    h->hasLocation = true;
  } else if (line == "\r\n" || line == "\n") {
    bool informational = h->statusCode >= 100 && h->statusCode < 200;
    // A 3xx without Location is not followed by curl, so it counts as the final response.
    bool redirect = h->hasLocation && h->statusCode >= 300 && h->statusCode < 400;
    if (!informational && !redirect) h->headersDone = true;
  }
  return n;
}

// Runs the transfer until stop() holds or it has ended. A call that waits longer than the
// handle's receive time-out ends the transfer as timed out.
template <typename Stop>
void Pump(InetHandle* h, Stop stop) {
  // The start is taken on each call, so the receive time-out bounds one call's wait, not the whole
  // transfer.
  DWORD start = InternetTransferTime();
  // Counted once the time-out runs, so that a test that moves the clock after the count knows it
  // counts against this call.
  if (!h->started) {
    h->started = true;
    gStartedRequests++;
  }
  while (!h->done && !stop()) {
    // Read on every pass, so a time-out set through InternetSetOptionA from another thread applies
    // to a wait already running.
    DWORD limit = h->receiveTimeout;
    // Unsigned subtraction gives the right elapsed time even when the millisecond clock wraps.
    if (limit && InternetTransferTime() - start >= limit) {
      h->done = true;
      h->result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    // Space frees up only after InternetReadFile consumes bytes. The continue rechecks done and
    // stop before curl runs again.
    if (h->paused && h->buffer.size() - h->readPos < kMaxBuffered) {
      h->paused = false;
      curl_easy_pause(h->easy, CURLPAUSE_CONT);
      continue;
    }
    int running = 0;
    curl_multi_perform(h->multi, &running);
    int queued = 0;
    // Every queued message is drained; only CURLMSG_DONE ends the transfer, since the multi holds
    // a single easy handle.
    while (CURLMsg* msg = curl_multi_info_read(h->multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        h->done = true;
        h->result = msg->data.result;
      }
    }
    if (h->done || stop()) break;
    if (h->paused) break;  // the reader must drain the buffer first
    // Waits at most 100 ms, so the time-out and stop() are rechecked that often even without
    // socket activity, as under the manual clock.
    curl_multi_poll(h->multi, nullptr, 0, 100, nullptr);
  }
}

// Holds while bytes remain past readPos; reads and availability checks pump until it does.
bool Unread(const InetHandle* h) { return h->buffer.size() > h->readPos; }

// Builds the curl transfer for a request handle and runs it until the response has started.
BOOL Send(InetHandle* h) {
  // Runs once per request, from InternetOpenUrlA or HttpSendRequestA. If initialisation fails,
  // whatever was created is left for FreeRequest.
  GlobalInit();
  h->easy = curl_easy_init();
  h->multi = curl_multi_init();
  if (!h->easy || !h->multi) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  CURL* e = h->easy;
  // The prefix test is case-sensitive; HttpOpenRequestA always builds a lowercase scheme.
  bool secure = h->url.rfind("https:", 0) == 0;
  curl_easy_setopt(e, CURLOPT_URL, h->url.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, h->errorText);
  // Keeps curl from using signals for its own time-outs, since calls run on worker threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  // A secure request never follows a redirect down to plain HTTP.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
  // These limits run on real time, apart from receiveTimeout and the manual clock. Fewer than 1
  // byte a second over 60 seconds ends the transfer as CURLE_OPERATION_TIMEDOUT, which maps to
  // ERROR_INTERNET_TIMEOUT.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
  // Local addresses never go through a proxy, including one taken from the environment.
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  if (h->direct) curl_easy_setopt(e, CURLOPT_PROXY, "");
  if (!h->agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, h->agent.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, h);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, h);

  // The name check can be turned off by the request flag or by the security flag, the CA check
  // only by the security flag. VERIFYHOST 2 makes curl require the name to match.
  bool ignoreName = (h->flags & INTERNET_FLAG_IGNORE_CERT_CN_INVALID) ||
                    (h->securityFlags & SECURITY_FLAG_IGNORE_CERT_CN_INVALID);
  bool ignoreCa = h->securityFlags & SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, ignoreCa ? 0L : 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, ignoreName ? 0L : 2L);
  // The CA file comes from the test override first, then from CURL_CA_BUNDLE, else from curl's
  // defaults. CAPATH is cleared so that only the chosen file is used.
  std::string bundle;
  {
    std::lock_guard<std::mutex> lock(RegistryLock());
    bundle = CaBundleOverride();
  }
  if (bundle.empty()) {
    const char* env = getenv("CURL_CA_BUNDLE");
    if (env) bundle = env;
  }
  if (!bundle.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, bundle.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }

  if (h->verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (h->verb == "POST") {
    // The size is set before COPYPOSTFIELDS so that curl copies exactly body.size() bytes,
    // embedded NULs included, and the body may change afterwards.
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)h->body.size());
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, h->body.c_str());
  } else if (h->verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // Any other verb is sent under its own name, without a request body.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, h->verb.c_str());
  }

  // Only the headers the caller added go out: no content type or expectation of curl's own.
  bool hasContentType = false;
  size_t start = 0;
  // For "A: 1\r\nB: 2\r\n" this gives two entries, and empty lines are skipped. After the last
  // line, start passes the end and the loop stops.
  while (start < h->extraHeaders.size()) {
    size_t end = h->extraHeaders.find("\r\n", start);
    if (end == std::string::npos) end = h->extraHeaders.size();
    std::string line = h->extraHeaders.substr(start, end - start);
    if (!line.empty()) {
      if (strncasecmp(line.c_str(), "content-type:", 13) == 0) hasContentType = true;
      h->headerList = curl_slist_append(h->headerList, line.c_str());
    }
    start = end + 2;
  }
  // A header with no value makes curl send none. This drops the form content type curl adds to a
  // POST and its "Expect: 100-continue".
  if (!hasContentType) h->headerList = curl_slist_append(h->headerList, "Content-Type:");
  h->headerList = curl_slist_append(h->headerList, "Expect:");
  if (h->flags & INTERNET_FLAG_PRAGMA_NOCACHE) {
    h->headerList = curl_slist_append(h->headerList, "Pragma: no-cache");
    h->headerList = curl_slist_append(h->headerList, "Cache-Control: no-cache");
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, h->headerList);

  curl_multi_add_handle(h->multi, e);
  // Set before pumping, so even a failed Send leaves the handle sent and a second HttpSendRequestA
  // is refused.
  h->sent = true;
  Pump(h, [h] { return h->headersDone; });
  // Fails only if the final headers never arrived. An error that comes later, in the body,
  // surfaces from InternetReadFile or InternetQueryDataAvailable.
  if (h->done && h->result != CURLE_OK && !h->headersDone)
    return Fail(MapCurlError(h->result, h->errorText));
  return TRUE;
}

std::string AppendHeaders(LPCSTR headers, DWORD length) {
  if (!headers) return {};
  // A length of (DWORD)-1 means the text is NUL-terminated. A CRLF is added when missing so the
  // next append starts a new line.
  std::string text = length == (DWORD)-1 ? std::string(headers) : std::string(headers, length);
  if (!text.empty() && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") != 0)
    text += "\r\n";
  return text;
}

}  // namespace

DWORD InternetTransferTime() {
  // Under the manual clock only AdvanceTransferClock moves this value.
  if (!TestControl::IsManualClock()) return timeGetTime();
  return gManualTransferNow.load();
}

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass,
                        DWORD flags) {
  // Only the agent and the access type are kept; the proxy names and flags go unused.
  GlobalInit();
  auto* h = new InetHandle(kSession);
  h->agent = agent ? agent : "";
  h->direct = accessType == INTERNET_OPEN_TYPE_DIRECT;
  return Register(h);
}

HINTERNET InternetOpenUrlA(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength,
                           DWORD flags, DWORD_PTR context) {
  InetHandle* s = Lookup(session, kSession);
  if (!s) return nullptr;
  if (!url) return FailHandle(ERROR_INVALID_PARAMETER);
  std::string text = url;
  if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0)
    return FailHandle(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  auto* h = new InetHandle(kRequest);
  h->agent = s->agent;
  h->direct = s->direct;
  h->url = text;
  h->verb = "GET";
  h->flags = flags;
  h->receiveTimeout = s->receiveTimeout.load();
  h->extraHeaders = AppendHeaders(headers, headersLength);
  // The error is saved before FreeRequest, and the failed request is never registered.
  if (!Send(h)) {
    DWORD error = GetLastError();
    FreeRequest(h);
    return FailHandle(error);
  }
  return Register(h);
}

BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* c) {
  if (!url || !c) return Fail(ERROR_INVALID_PARAMETER);
  std::string text = urlLength ? std::string(url, urlLength) : std::string(url);
  size_t colon = text.find("://");
  if (colon == std::string::npos) return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  std::string scheme = text.substr(0, colon);
  // The scheme is compared in lowercase but copied out as written.
  for (char& ch : scheme) ch = (char)tolower((unsigned char)ch);
  INTERNET_SCHEME kind;
  INTERNET_PORT port;
  if (scheme == "http") {
    kind = INTERNET_SCHEME_HTTP;
    port = INTERNET_DEFAULT_HTTP_PORT;
  } else if (scheme == "https") {
    kind = INTERNET_SCHEME_HTTPS;
    port = INTERNET_DEFAULT_HTTPS_PORT;
  } else {
    return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  }
  size_t authStart = colon + 3;
  size_t pathStart = text.find_first_of("/?#", authStart);
  if (pathStart == std::string::npos) pathStart = text.size();
  std::string authority = text.substr(authStart, pathStart - authStart);
  std::string user, pass;
  // The last '@' ends the user info, so in "a@b@host" the info is "a@b".
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string info = authority.substr(0, at);
    authority = authority.substr(at + 1);
    size_t sep = info.find(':');
    user = info.substr(0, sep);
    if (sep != std::string::npos) pass = info.substr(sep + 1);
  }
  std::string host = authority;
  size_t portSep = authority.rfind(':');
  size_t bracket = authority.rfind(']');
  // Only a colon after the last ']' starts a port: "[::1]:8080" yields port 8080, while "[::1]"
  // keeps the default.
  if (portSep != std::string::npos && (bracket == std::string::npos || portSep > bracket)) {
    host = authority.substr(0, portSep);
    std::string digits = authority.substr(portSep + 1);
    // An empty port ("host:") keeps the scheme's default. Trailing non-digits or a value outside
    // 1..65535 fail.
    if (!digits.empty()) {
      char* end = nullptr;
      long value = strtol(digits.c_str(), &end, 10);
      if (*end || value <= 0 || value > 65535) return Fail(ERROR_INTERNET_INVALID_URL);
      port = (INTERNET_PORT)value;
    }
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) return Fail(ERROR_INTERNET_INVALID_URL);
  std::string path = text.substr(pathStart);
  size_t fragment = path.find('#');
  if (fragment != std::string::npos) path.resize(fragment);
  std::string extra;
  // The query is split off only when the caller asked for extra info; otherwise it stays in the
  // path.
  if (c->lpszExtraInfo || c->dwExtraInfoLength) {
    size_t q = path.find('?');
    if (q != std::string::npos) {
      extra = path.substr(q);
      path.resize(q);
    }
  }

  // Fills one component; false when its buffer is too small.
  auto put = [&](LPSTR& ptr, DWORD& length, const std::string& value, size_t offset) {
    if (ptr) {
      if (length <= value.size()) {
        length = (DWORD)value.size() + 1;
        return false;
      }
      memcpy(ptr, value.c_str(), value.size() + 1);
      length = (DWORD)value.size();
    } else if (length) {
      ptr = const_cast<LPSTR>(url) + offset;
      length = (DWORD)value.size();
    }
    return true;
  };
  // The first match at or after the authority start; for "[::1]" it lands just past the bracket.
  size_t hostOffset = text.find(host, authStart);
  bool ok = put(c->lpszScheme, c->dwSchemeLength, text.substr(0, colon), 0);
  // Each put runs even after an earlier one failed, so every short buffer learns its needed size
  // in one call.
  ok = put(c->lpszHostName, c->dwHostNameLength, host, hostOffset) && ok;
  ok = put(c->lpszUserName, c->dwUserNameLength, user, authStart) && ok;
  ok = put(c->lpszPassword, c->dwPasswordLength, pass, authStart + user.size() + 1) && ok;
  ok = put(c->lpszUrlPath, c->dwUrlPathLength, path, pathStart) && ok;
  ok = put(c->lpszExtraInfo, c->dwExtraInfoLength, extra, pathStart + path.size()) && ok;
  // Scheme and port are filled even when a buffer was too small.
  c->nScheme = kind;
  c->nPort = port;
  return ok ? TRUE : Fail(ERROR_INSUFFICIENT_BUFFER);
}

HINTERNET InternetConnectA(HINTERNET session, LPCSTR serverName, INTERNET_PORT port,
                           LPCSTR userName, LPCSTR password, DWORD service, DWORD flags,
                           DWORD_PTR context) {
  InetHandle* s = Lookup(session, kSession);
  if (!s) return nullptr;
  if (!serverName || !*serverName) return FailHandle(ERROR_INVALID_PARAMETER);
  // Only the HTTP service is accepted; nothing is contacted until the request is sent.
  if (service != INTERNET_SERVICE_HTTP) return FailHandle(ERROR_INVALID_PARAMETER);
  auto* h = new InetHandle(kConnect);
  h->agent = s->agent;
  h->direct = s->direct;
  h->host = serverName;
  h->port = port;
  h->receiveTimeout = s->receiveTimeout.load();
  return Register(h);
}

HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR version,
                           LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context) {
  InetHandle* c = Lookup(connect, kConnect);
  if (!c) return nullptr;
  auto* h = new InetHandle(kRequest);
  h->agent = c->agent;
  h->direct = c->direct;
  h->verb = verb && *verb ? verb : "GET";
  h->flags = flags;
  h->receiveTimeout = c->receiveTimeout.load();
  bool secure = flags & INTERNET_FLAG_SECURE;
  INTERNET_PORT port = c->port;
  if (port == INTERNET_INVALID_PORT_NUMBER)
    port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  std::string host = c->host.find(':') != std::string::npos ? "[" + c->host + "]" : c->host;
  std::string object = objectName && *objectName ? objectName : "/";
  if (object[0] != '/') object = "/" + object;
  h->url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) + object;
  if (secure) h->securityFlags = SECURITY_FLAG_SECURE;
  return Register(h);
}

// The modifiers are not read: every call appends. Adding headers is refused once the request has
// been sent.
BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD headersLength,
                            DWORD modifiers) {
  InetHandle* h = Lookup(request, kRequest);
  if (!h) return FALSE;
  if (!headers) return Fail(ERROR_INVALID_PARAMETER);
  if (h->sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  h->extraHeaders += AppendHeaders(headers, headersLength);
  return TRUE;
}

BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
  InetHandle* h = Lookup(request, kRequest);
  if (!h) return FALSE;
  if (h->sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  h->extraHeaders += AppendHeaders(headers, headersLength);
  // The body is copied, so the caller's buffer may go away after the call.
  if (optional && optionalLength) h->body.assign(static_cast<const char*>(optional), optionalLength);
  return Send(h);
}

// Only the status code is served, and index is not read. Before any response, statusCode is 0.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD index) {
  InetHandle* h = Lookup(request, kRequest);
  if (!h) return FALSE;
  if (!bufferLength) return Fail(ERROR_INVALID_PARAMETER);
  // The low 16 bits name the level, and the high bits are modifiers such as
  // HTTP_QUERY_FLAG_NUMBER.
  if ((infoLevel & 0xFFFF) != HTTP_QUERY_STATUS_CODE) return Fail(ERROR_INVALID_PARAMETER);
  if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
    if (*bufferLength < sizeof(DWORD) || !buffer) {
      *bufferLength = sizeof(DWORD);
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    DWORD code = (DWORD)h->statusCode;
    memcpy(buffer, &code, sizeof code);
    *bufferLength = sizeof(DWORD);
    return TRUE;
  }
  std::string text = std::to_string(h->statusCode);
  // Text form: for 404 the buffer needs 4 bytes, and 3 is written back as the length.
  if (!buffer || *bufferLength <= text.size()) {
    *bufferLength = (DWORD)text.size() + 1;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  *bufferLength = (DWORD)text.size();
  return TRUE;
}

BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength) {
  InetHandle* h = Lookup(handle, kRequest);
  if (!h) return FALSE;
  if (option != INTERNET_OPTION_SECURITY_FLAGS || !bufferLength)
    return Fail(ERROR_INTERNET_INVALID_OPTION);
  if (!buffer || *bufferLength < sizeof(DWORD)) {
    *bufferLength = sizeof(DWORD);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(buffer, &h->securityFlags, sizeof(DWORD));
  *bufferLength = sizeof(DWORD);
  return TRUE;
}

// The time-out may go on a handle of any kind. On a session or connection it reaches only handles
// made later; on a request it applies to the next or current wait.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
  if (option == INTERNET_OPTION_RECEIVE_TIMEOUT) {
    InetHandle* any = Lookup(handle, 0);
    if (!any) return FALSE;
    if (!buffer || bufferLength < sizeof(DWORD)) return Fail(ERROR_INVALID_PARAMETER);
    DWORD value;
    memcpy(&value, buffer, sizeof value);
    any->receiveTimeout = value;
    return TRUE;
  }
  InetHandle* h = Lookup(handle, kRequest);
  if (!h) return FALSE;
  if (option != INTERNET_OPTION_SECURITY_FLAGS) return Fail(ERROR_INTERNET_INVALID_OPTION);
  if (!buffer || bufferLength < sizeof(DWORD)) return Fail(ERROR_INVALID_PARAMETER);
  // Security flags are fixed once sent, because Send has already read them.
  if (h->sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  memcpy(&h->securityFlags, buffer, sizeof(DWORD));
  return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET file, LPDWORD available, DWORD flags,
                                DWORD_PTR context) {
  InetHandle* h = Lookup(file, kRequest);
  if (!h) return FALSE;
  if (!h->sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  // Returns as soon as one byte is buffered, so the count is what is buffered now, not the rest of
  // the body.
  Pump(h, [h] { return Unread(h); });
  if (Unread(h)) {
    if (available) *available = (DWORD)(h->buffer.size() - h->readPos);
    return TRUE;
  }
  // An error is reported only when nothing is buffered, so bytes received before a failure are
  // still delivered first.
  if (h->done && h->result != CURLE_OK) return Fail(MapCurlError(h->result, h->errorText));
  if (available) *available = 0;
  return TRUE;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read) {
  InetHandle* h = Lookup(file, kRequest);
  if (!h) return FALSE;
  if (!read || (!buffer && toRead)) return Fail(ERROR_INVALID_PARAMETER);
  if (!h->sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  *read = 0;
  // A zero-byte read returns at once, without pumping.
  if (toRead == 0) return TRUE;
  Pump(h, [h] { return Unread(h); });
  if (!Unread(h)) {
    if (h->done && h->result != CURLE_OK) return Fail(MapCurlError(h->result, h->errorText));
    return TRUE;  // end of the body
  }
  size_t n = std::min<size_t>(toRead, h->buffer.size() - h->readPos);
  memcpy(buffer, h->buffer.data() + h->readPos, n);
  h->readPos += n;
  // When everything has been read, the buffer is reset so that the next chunk starts at position
  // 0.
  if (h->readPos == h->buffer.size()) {
    h->buffer.clear();
    h->readPos = 0;
  }
  *read = (DWORD)n;
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  auto* h = static_cast<InetHandle*>(handle);
  {
    std::lock_guard<std::mutex> lock(RegistryLock());
    // Erasing under the lock makes a second close of the same pointer fail. The freeing happens
    // after the lock is released.
    if (!h || !Registry().erase(h)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // Closing a session or connection leaves its children working, since they hold copies of what
  // they need.
  if (h->kind == kRequest)
    FreeRequest(h);
  else
    delete h;
  return TRUE;
}

namespace WininetTestControl {

void SetCaBundle(const char* path) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  // A null path clears the override.
  CaBundleOverride() = path ? path : "";
}

// Deletes session handles directly, under the lock; connections and requests stay registered.
int CloseSessionHandles() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  int closed = 0;
  for (auto it = Registry().begin(); it != Registry().end();) {
    if ((*it)->kind == kSession) {
      delete *it;
      it = Registry().erase(it);
      ++closed;
    } else {
      ++it;
    }
  }
  return closed;
}

int EndedRequestCount() { return gEndedRequests.load(); }
int StartedRequestCount() { return gStartedRequests.load(); }

void OfferProgramEndedCount(int (*count)()) { gProgramEndedCount = count; }
int ProgramEndedRequestCount() {
  int (*count)() = gProgramEndedCount.load();
  // An offered counting function takes precedence over this module's own count.
  return count ? count() : EndedRequestCount();
}

// The counter wraps modulo 2^32, as timeGetTime does.
void AdvanceTransferClock(uint32_t ms) { gManualTransferNow += ms; }

// Counts live handles of all kinds.
int OpenHandleCount() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  return (int)Registry().size();
}

}  // namespace WininetTestControl
