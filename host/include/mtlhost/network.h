/// @file
/// How requests are sent.
#ifndef MTLLIB_HOST_NETWORK_H_
#define MTLLIB_HOST_NETWORK_H_

#include <chrono>
#include <string>
#include <vector>

namespace mtlhost {

/// A field of a request's header, such as {"Authorization", "Bearer ..."}.
struct RequestField {
  std::string name;   ///< Not one of those that say how the request is to be read, such as "Host".
  std::string value;  ///< Appears in no message.
};

/// How the engine sends requests. The module knows none of this: where something of it is set, the
/// module is not opened.
struct NetworkSettings {
  /// A file (PEM) with the certificates of the authorities that are trusted, in place of those of
  /// the system. "" for those.
  std::string caFile{};
  /// Shown to the proxy, whichever it is, as Basic. "" for what the proxy's address has:
  /// "http://USER:PASSWORD@HOST:PORT".
  std::string proxyUser{};
  std::string proxyPassword{};  ///< Appears in no message.
  /// Sent with every request to the server of Settings::remoteAddress, over https alone: with an
  /// address of http they are a failure. Other servers, such as mirrors, do not get them.
  std::vector<RequestField> fields{};
  /// Stands behind the '?' of the URL of each of these requests, as signed URLs have it. Appears in
  /// no message.
  std::string query{};
  std::string userAgent{};                   ///< "" for "mtllib/VERSION".
  std::chrono::milliseconds connectTime{0};  ///< For connecting, at most; 0 for 30 s.
  std::chrono::seconds stallTime{0};         ///< Without a byte, at most; 0 for 60 s.
};

}  // namespace mtlhost

#endif  // MTLLIB_HOST_NETWORK_H_
