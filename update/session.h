// A Session is a pool of connections to the server of a library, set up from the library's
// address. It is the only way in which the engine reaches a network.
#ifndef MTLLIB_UPDATE_SESSION_H_
#define MTLLIB_UPDATE_SESSION_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/context.h"
#include "net/http_client.h"
#include "rules/list_entry.h"
#include "update/failure.h"

namespace mtlupdate {

struct SessionOptions {
  std::string address;  ///< Of the library: http or https, which may be left out for http.
  std::string userAgent = "mtllib";
  /// "HOST:PORT" or "http://USER:PASSWORD@HOST:PORT"; "" connects directly. When not set, the
  /// user's own settings decide, which are the environment's outside of Windows.
  std::optional<std::string> proxy;
  std::string proxyUser{};  ///< Shown to the proxy with `proxyPassword`; "" for nobody.
  std::string proxyPassword{};
  std::string caFile{};  ///< The authorities to trust, in PEM; "" for those of the system.
  /// Sent with every request, to the library's own server, over https alone.
  std::vector<std::pair<std::string, std::string>> fields{};
  std::string query{};           ///< Behind the '?' of every URL; shown in no message.
  int connectMilliseconds = 0;   ///< To connect in at most; 0 for 30 s.
  int stallSeconds = 0;          ///< Without a byte at most; 0 for 60 s.
  long long bytesPerSecond = 0;  ///< Received at most; 0 for no limit.
  int connections = 5;
};

/// A proxy as it is used.
struct Proxy {
  std::string host{};  ///< "" connects directly.
  int port = 80;
  std::string user{};  ///< "" shows it nobody.
  std::string password{};

  /// "HOST:PORT"; "" for none.
  std::string text() const;
};

/// Takes a proxy's address apart: "HOST:PORT" or "http://USER:PASSWORD@HOST:PORT". kUsage for
/// anything else, without the password.
Outcome parseProxy(const std::string& address, Proxy& proxy);
/// The proxy of the user's settings for the server of a library, the one for https or the one for
/// http. kUsage when it cannot be used.
Outcome findSystemProxy(const std::string& address, bool isHttps, Proxy& proxy);

/// What one request is for.
struct Request {
  std::string_view target;      ///< The path of a URL, encoded.
  std::uint64_t firstByte = 0;  ///< More than 0 asks for the range from there to the end.
  std::string_view ifRange;     ///< What the range must be of; "" for anything.
  bool pastCaches = false;      ///< Caches on the way are not to answer.
  bool headOnly = false;        ///< The header of the answer, without its body.
  std::int64_t mostBytes = -1;  ///< Of the body; a longer one fails. -1 for any length.
};

/// An Exchange receives the events of one request. It is called on the session's thread, one call
/// at a time for all exchanges of a session; onEnd() comes last. It must outlive that.
class Exchange {
 public:
  virtual ~Exchange() = default;
  /// A field of the answer, before its status; the name in lower case.
  virtual void onField(std::string_view name, std::string_view value) = 0;
  virtual void onStatus(int status) = 0;
  using Room = Krell::Networking::HttpClient::Room;
  /// Where the next bytes of the body may be put; by default nowhere. onBytes() gets them there.
  virtual Room room() { return {nullptr, 0}; }
  /// Bytes of the body. Called without any at least ten times a second while the request runs.
  /// False ends the request, which is then not a failure.
  virtual bool onBytes(std::string_view bytes) = 0;
  virtual void onFailure(const Krell::Networking::ConnectionError& error,
                         const Krell::Networking::FailureDetail& detail) = 0;
  /// The request is over. The connection may be given its next request there and then.
  virtual void onEnd(int connection) = 0;
};

class Session {
 public:
  /// kUsage for an address or a proxy that cannot be used. Nothing is sent yet.
  static Outcome open(const SessionOptions& options, std::unique_ptr<Session>& session);
  /// Ends what still runs; their exchanges are notified.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int connectionCount() const { return connectionCount_; }
  /// "HOST:PORT" that all requests go through; "" when they go to the server directly.
  const std::string& proxy() const { return proxy_; }

  /// The target of a request for the file `relative` of the library.
  std::string fileTarget(std::string_view relative) const;
  /// The target of a request for the library's list, or for the file `name` beside it.
  std::string listTarget(std::string_view subPath,
                         std::string_view name = mtlrules::kListName) const;
  /// What a target is called in messages.
  std::string url(std::string_view target) const { return server_ + std::string(target); }

  /// Sends a request on an idle connection. One thread at a time.
  Outcome start(int connection, const Request& request, Exchange& exchange);
  /// Waits until the connection is idle, after its exchange has received the end.
  void waitUntilIdle(int connection);

 private:
  /// Keeps the networking library running.
  class Context {
   public:
    ~Context() { state_.deinitialize(started_); }
    Outcome start();

   private:
    Krell::Networking::NetworkingContextInitializerRAII state_;
    krbool started_ = 0;
  };

  Session() = default;
  Outcome configure(const SessionOptions& options);
  Outcome useProxy(const Proxy& proxy);
  Outcome configurePool(const SessionOptions& options);
  Outcome setFields(const SessionOptions& options);

  Context context_;
  Krell::Networking::HttpClientPool pool_;
  int connectionCount_ = 0;
  std::string server_;  ///< "https://host:port"
  std::string path_;    ///< Of the library.
  std::string query_;   ///< "?..." or "".
  std::string proxy_;
};

/// What a failure of the connection is to the engine.
Failure failureOf(const Krell::Networking::ConnectionError& error,
                  const Krell::Networking::FailureDetail& detail);

}  // namespace mtlupdate

#endif  // MTLLIB_UPDATE_SESSION_H_
