// Loopback HTTP(S) server for tests: one thread accepts, one thread a connection.
#include "tests/core/base/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/guard.h"

namespace {

// One connection's byte stream, plain or TLS.
struct Stream {
  // The connection's socket; ssl stays null for plain HTTP.
  int fd;
  SSL* ssl = nullptr;
  // Returns the byte count, or zero or less on close, error or the receive time-out AcceptLoop
  // sets.
  int Read(char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : (int)recv(fd, buf, n, 0); }
  // Loops because one send or SSL_write may take fewer bytes than asked; returns false at the
  // first failed write, possibly after part of the data went out. MSG_NOSIGNAL keeps a closed peer
  // from raising SIGPIPE on plain sockets.
  bool WriteAll(const char* buf, size_t n) {
    while (n > 0) {
      int w = ssl ? SSL_write(ssl, buf, (int)n) : (int)send(fd, buf, n, MSG_NOSIGNAL);
      if (w <= 0) return false;
      buf += w;
      n -= w;
    }
    return true;
  }
};

// Reason phrase for the status line; any code not listed gets "Status", and the client still reads
// the number.
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// Each '%' followed by two hex digits becomes that byte; anything else is copied, so "a%20b" gives
// "a b", while "%zz", a cut "%4" and '+' stay as they are.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && isxdigit((unsigned char)text[i + 1]) &&
        isxdigit((unsigned char)text[i + 2])) {
      out += (char)strtol(text.substr(i + 1, 2).c_str(), nullptr, 16);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Serve stores header names lowercased, so the name must be lowercase; a missing header and an
// empty one both give an empty string.
std::string HttpRequestRecord::Header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

// Splits the raw query on '&', then each pair at its first '=', decoding both sides; a pair
// without '=' gets an empty value. Duplicates keep their order, an empty query gives nothing, and
// "a=1&" also yields an empty name and value.
std::vector<std::pair<std::string, std::string>> HttpRequestRecord::QueryParams() const {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start <= query.size() && !query.empty()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq == std::string::npos)
      out.emplace_back(PercentDecode(pair), "");
    else
      out.emplace_back(PercentDecode(pair.substr(0, eq)), PercentDecode(pair.substr(eq + 1)));
    start = end + 1;
  }
  return out;
}

// The first parameter with that name wins; none gives an empty string.
std::string HttpRequestRecord::Param(const std::string& name) const {
  for (auto& [k, v] : QueryParams())
    if (k == name) return v;
  return {};
}

// Runs the openssl command line to write a self-signed P-256 certificate and an unencrypted key
// into folder; altNames goes straight into subjectAltName. ok is false when the command fails or
// no certificate file appears.
TestCertificate MakeTestCertificate(const std::string& folder, const std::string& altNames) {
  TestCertificate cert;
  cert.certFile = folder + "/cert.pem";
  cert.keyFile = folder + "/key.pem";
  std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                    " -days 2 -subj /CN=orvella-test -keyout '" + cert.keyFile + "' -out '" +
                    cert.certFile + "' -addext 'subjectAltName=" + altNames +
                    "' >/dev/null 2>&1";
  cert.ok = std::system(cmd.c_str()) == 0 && std::filesystem::exists(cert.certFile);
  return cert;
}

// Binds port 0 on loopback so the kernel picks a free port, reads it back and closes the socket.
int UnusedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, (sockaddr*)&addr, sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, (sockaddr*)&addr, &len);
  close(fd);
  return ntohs(addr.sin_port);
}

LoopbackServer::LoopbackServer() {
  // Until a handler is set, every request is answered with a default CannedReply.
  mHandler = [](const HttpRequestRecord&) { return CannedReply{}; };
}

// Stopping here joins every thread before the members they use are destroyed.
LoopbackServer::~LoopbackServer() { Stop(); }

// With tls null the server speaks plain HTTP; otherwise a context is built from the certificate
// chain and key, and failing to load either returns false before any socket exists.
bool LoopbackServer::Start(const TestCertificate* tls) {
  signal(SIGPIPE, SIG_IGN);  // a client that drops a TLS connection must not end the tests
  if (tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, tls->certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, tls->keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      if (ctx) SSL_CTX_free(ctx);
      return false;
    }
    mTls = ctx;
  }
  mListen = socket(AF_INET, SOCK_STREAM, 0);
  if (mListen < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(mListen, (sockaddr*)&addr, sizeof addr) != 0 || listen(mListen, 16) != 0) return false;
  socklen_t len = sizeof addr;
  getsockname(mListen, (sockaddr*)&addr, &len);
  // Port 0 let the kernel choose; reading it back gives Url its number.
  mPort = ntohs(addr.sin_port);
  // Cleared before the accept thread starts, so a restarted server does not exit at once.
  mStop = false;
  mAcceptThread = std::thread([this] { AcceptLoop(); });
  return true;
}

void LoopbackServer::Stop() {
  // A negative listen socket means never started or already stopped, so a second Stop, such as the
  // destructor's, does nothing.
  if (mListen < 0) return;
  mStop = true;
  // The accept thread is joined first so no connection thread is added after the list is taken.
  if (mAcceptThread.joinable()) mAcceptThread.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Shutting each open socket wakes a Serve blocked in a read; the threads are joined outside
    // the lock because Serve takes mLock as it ends.
    for (int fd : mOpenFds) shutdown(fd, SHUT_RDWR);
    threads.swap(mConnections);
  }
  for (auto& t : threads) t.join();
  close(mListen);
  mListen = -1;
  // Freed only after every connection thread, which uses it, has ended.
  if (mTls) SSL_CTX_free((SSL_CTX*)mTls);
  mTls = nullptr;
}

std::string LoopbackServer::Url(const std::string& path) const {
  return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

void LoopbackServer::SetHandler(Handler handler) {
  // Under the lock because Serve copies the handler under the same lock.
  std::lock_guard<std::mutex> lock(mLock);
  mHandler = std::move(handler);
}

void LoopbackServer::SetReply(const CannedReply& reply) {
  // Every later request gets a copy of this one reply.
  SetHandler([reply](const HttpRequestRecord&) { return reply; });
}

std::vector<HttpRequestRecord> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mRequests;
}

bool LoopbackServer::WaitForRequests(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mLock);
  // Returns the predicate's result, so true when count requests were recorded, even if that
  // happens at the time-out; GuardMs decides the wait's length.
  return mArrived.wait_for(lock, std::chrono::milliseconds(GuardMs(timeoutMs)),
                           [&] { return mRequests.size() >= count; });
}

void LoopbackServer::AcceptLoop() {
  while (!mStop) {
    pollfd p{mListen, POLLIN, 0};
    // The 20 ms poll makes the loop see mStop within about 20 ms.
    if (poll(&p, 1, 20) <= 0) continue;
    int fd = accept(mListen, nullptr, nullptr);
    if (fd < 0) continue;
    // Three-second send and receive time-outs keep a stalled client from holding a Serve thread
    // for good.
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::lock_guard<std::mutex> lock(mLock);
    // Recorded before the thread starts, so Stop can always shut the socket down.
    mOpenFds.push_back(fd);
    mConnections.emplace_back([this, fd] { Serve(fd); });
  }
}

// Serves one request per connection: TLS handshake, headers, body, record, reply, close. Every
// exit goes through done.
void LoopbackServer::Serve(int fd) {
  Stream s{fd};
  if (mTls) {
    s.ssl = SSL_new((SSL_CTX*)mTls);
    SSL_set_fd(s.ssl, fd);
    if (SSL_accept(s.ssl) != 1) {
      // A failed handshake is counted and the connection closed, with no request recorded.
      ++mFailedHandshakes;
      SSL_free(s.ssl);
      s.ssl = nullptr;
      // Clears this thread's OpenSSL error queue so the failure does not show in later calls.
      ERR_clear_error();
      goto done;
    }
  }
  {
    std::string data;
    char buf[16384];
    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      int n = s.Read(buf, sizeof buf);
      // Gives up, recording nothing, on close, time-out, or over 1 MiB read without the header
      // end.
      if (n <= 0 || data.size() > (1u << 20)) goto done;
      data.append(buf, n);
    }
    HttpRequestRecord req;
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // Method before the first space, target between the first and the last; the version is
    // dropped.
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = requestLine.rfind(' ');
    req.method = requestLine.substr(0, sp1);
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // Path before '?', query after it, kept undecoded.
    size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // Names are lowercased and the value's leading spaces removed; a repeated header keeps its
        // last value.
        req.headers[name] = value;
      }
      pos = end + 2;
    }
    // No Content-Length reads as 0, and the body is then whatever arrived with the headers.
    size_t contentLength = strtoul(req.Header("content-length").c_str(), nullptr, 10);
    req.body = data.substr(headerEnd + 4);
    while (req.body.size() < contentLength) {
      int n = s.Read(buf, sizeof buf);
      if (n <= 0) goto done;
      req.body.append(buf, n);
    }
    Handler handler;
    {
      // Recording the request and copying the handler under one lock; the handler then runs
      // unlocked, so it may call Requests or SetHandler.
      std::lock_guard<std::mutex> lock(mLock);
      mRequests.push_back(req);
      handler = mHandler;
    }
    mArrived.notify_all();
    CannedReply reply = handler(req);
    // Closes without any reply.
    if (reply.dropConnection) goto done;
    // Waits in 10 ms steps so Stop can end a long delay.
    for (int waited = 0; waited < reply.replyDelayMs && !mStop; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Content-Length is the whole body even when it goes out in pieces, which are spaced writes
    // and not chunked encoding.
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                      "\r\nContent-Type: " + reply.contentType +
                      "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                      "\r\nConnection: close\r\n\r\n";
    if (!s.WriteAll(out.data(), out.size())) goto done;
    if (reply.chunkSize == 0) {
      s.WriteAll(reply.body.data(), reply.body.size());
    } else {
      // Pieces of chunkSize bytes with chunkDelayMs between them, e.g. 10 bytes at 4 go out as 4,
      // 4 and 2; Stop or a failed write ends it early.
      for (size_t off = 0; off < reply.body.size() && !mStop; off += reply.chunkSize) {
        size_t n = std::min(reply.chunkSize, reply.body.size() - off);
        if (!s.WriteAll(reply.body.data() + off, n)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.chunkDelayMs));
      }
    }
  }
// Every path ends here: TLS is shut down and freed, and the socket is taken out of mOpenFds before
// it is closed, so Stop never shuts down a closed number.
done:
  if (s.ssl) {
    SSL_shutdown(s.ssl);
    SSL_free(s.ssl);
  }
  {
    std::lock_guard<std::mutex> lock(mLock);
    mOpenFds.erase(std::remove(mOpenFds.begin(), mOpenFds.end(), fd), mOpenFds.end());
  }
  close(fd);
}
