/// @file
/// The options with which requests are sent.
///
/// @since 1.0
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

/// How the engine sends requests. The module supports none of these options: if one is set, the
/// module is not opened.
struct NetworkSettings {
  /// A file (PEM) with the certificates of the trusted authorities, in place of those of the
  /// system. "" for those of the system.
  std::string caFile{};
  /// User name for the proxy, sent to whichever proxy is used (Basic). If "", user name and
  /// password are those in the proxy's address: "http://USER:PASSWORD@HOST:PORT".
  std::string proxyUser{};
  std::string proxyPassword{};  ///< Appears in no message.
  /// Sent with every request to the server of Settings::remoteAddress, over https only: with an
  /// http address they are a failure. Other servers, such as mirrors, do not receive them.
  std::vector<RequestField> fields{};
  /// Appended after '?' to the URL of each of these requests, as in signed URLs. Appears in no
  /// message.
  std::string query{};
  std::string userAgent{};                      ///< "" for "mtllib/VERSION".
  std::chrono::milliseconds connectTimeout{0};  ///< For connecting, at most; 0 for 30 s.
  std::chrono::seconds stallTimeout{0};         ///< Without a byte, at most; 0 for 60 s.
};

}  // namespace mtlhost

#endif  // MTLLIB_HOST_NETWORK_H_
