// Fetching, over plain HTTP.
#include "library_list/list_fetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "support/scripted_server.h"

namespace library_list {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Outcome = FetchResult::Outcome;

class ListFetchTest : public testing::Test {
 protected:
  /// For `target` of the server, past whatever proxy the environment names.
  FetchRequest requestFor(const std::string& target) const {
    FetchRequest request;
    request.url = server_.address() + target;
    request.userAgent = "tester/1.2";
    request.proxy = "";
    return request;
  }

  std::string problemWith(const FetchRequest& request) {
    const FetchResult result = fetchList(request);
    EXPECT_EQ(result.outcome, Outcome::kFailed);
    EXPECT_EQ(result.text, "");
    return result.problem;
  }

  /// Lets a test fail that would never end.
  static void stopAfterAWhile(FetchRequest& request) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    request.stop = [end](std::int64_t) { return std::chrono::steady_clock::now() > end; };
  }

  ScriptedServer server_;
};

TEST_F(ListFetchTest, GivesTheBodyByteForByte) {
  const std::string body("[]\0\r\n\xFF", 6);
  server_.serve("/a%20b/../filelist.json", body);
  const FetchResult result = fetchList(requestFor("/a%20b/../filelist.json"));
  EXPECT_EQ(result.outcome, Outcome::kFetched);
  EXPECT_EQ(result.text, body);
  ASSERT_EQ(server_.requests().size(), 1U);
  EXPECT_EQ(server_.requests()[0].method, "GET");
  EXPECT_EQ(server_.requests()[0].header("User-Agent"), "tester/1.2");
}

TEST_F(ListFetchTest, TakesStatus200Only) {
  for (const int status : {204, 301, 404, 500}) {
    server_.serveStatus("/l", status, "[]\n");
    EXPECT_EQ(problemWith(requestFor("/l")), "unexpected HTTP status " + std::to_string(status));
  }
}

TEST(FetchLimits, AreThoseOfThePlugIn) {
  EXPECT_EQ(FetchRequest().connectLimit, std::chrono::seconds(30));
  EXPECT_EQ(FetchRequest().stallLimit, std::chrono::seconds(60));
}

TEST_F(ListFetchTest, GivesUpAServerThatStandsStill) {
  FetchRequest request = requestFor("/l");
  request.stallLimit = std::chrono::seconds(1);
  stopAfterAWhile(request);
  for (const char* answer : {"", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n[]"}) {
    server_.handle("/l", [answer](const ServerRequest&, Socket& socket) {
      socket.send(answer);
      char byte = 0;
      socket.receive(&byte, 1);  // Until the client has given up.
      return false;
    });
    EXPECT_THAT(problemWith(request), HasSubstr("Less than 1 bytes/sec")) << answer;
  }
}

TEST_F(ListFetchTest, GivesUpAConnectionThatIsNotMade) {
  const Socket silent = Socket::listenOnLoopback();
  FetchRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(silent.port()) + "/l";
  request.proxy = "";
  request.connectLimit = std::chrono::milliseconds(300);
  stopAfterAWhile(request);
  EXPECT_THAT(problemWith(request), testing::AnyOf(HasSubstr("timed out"), HasSubstr("timeout")));
}

TEST_F(ListFetchTest, FollowsNoRedirect) {
  server_.serve("/elsewhere", "[]\n");
  server_.handle("/l", [](const ServerRequest&, Socket& socket) {
    socket.send("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n");
    return true;
  });
  EXPECT_EQ(problemWith(requestFor("/l")), "unexpected HTTP status 302");
  EXPECT_THAT(server_.requestLines(), ElementsAre("GET /l"));
}

TEST_F(ListFetchTest, RefusesOtherProtocolsAndCredentials) {
  FetchRequest request = requestFor("/l");
  request.url = "file:///etc/hosts";
  EXPECT_THAT(problemWith(request), HasSubstr("Protocol \"file\""));
  request.url = "http://me:secret@127.0.0.1:" + std::to_string(server_.port()) + "/l";
  EXPECT_NE(problemWith(request), "");
  EXPECT_EQ(server_.connectionCount(), 0);
}

TEST_F(ListFetchTest, RefusesWhatIsTooLarge) {
  server_.serve("/l", "12345");
  FetchRequest request = requestFor("/l");
  request.largestSize = 5;
  EXPECT_EQ(fetchList(request).outcome, Outcome::kFetched);
  request.largestSize = 4;
  EXPECT_EQ(problemWith(request), "it is larger than 4 bytes");
  server_.handle("/endless", [](const ServerRequest&, Socket& socket) {
    socket.send("HTTP/1.1 200 OK\r\n\r\n12345");
    return false;
  });
  request.url = server_.address() + "/endless";
  EXPECT_EQ(problemWith(request), "it is larger than 4 bytes");
  server_.handle("/huge", [](const ServerRequest&, Socket& socket) {
    socket.send("HTTP/1.1 200 OK\r\nContent-Length: 1073741825\r\n\r\n");
    return false;
  });
  EXPECT_EQ(problemWith(requestFor("/huge")), "it is larger than 1073741824 bytes");
}

TEST_F(ListFetchTest, RefusesABodyThatIsCutOff) {
  server_.handle("/l", [](const ServerRequest&, Socket& socket) {
    socket.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n[]\n");
    return false;
  });
  EXPECT_THAT(problemWith(requestFor("/l")), HasSubstr("transfer closed"));
}

TEST_F(ListFetchTest, SaysInWordsWhyThereIsNoConnection) {
  FetchRequest request = requestFor("/l");
  request.url = "http://127.0.0.1:1/l";
  EXPECT_THAT(problemWith(request), HasSubstr("connect"));
}

TEST_F(ListFetchTest, StopsWhenTold) {
  server_.serve("/l", "12345");
  FetchRequest request = requestFor("/l");
  request.stop = [](std::int64_t received) { return received == 5; };
  EXPECT_EQ(fetchList(request).outcome, Outcome::kStopped);
  server_.hold("/l");
  request.stop = [this](std::int64_t /*received*/) { return !server_.requests().empty(); };
  EXPECT_EQ(fetchList(request).outcome, Outcome::kStopped);
}

TEST_F(ListFetchTest, AsksAProxyOfThatName) {
  server_.serve("http://library.invalid/l", "[]\n");
  FetchRequest request;
  request.url = "http://library.invalid/l";
  request.proxy = "127.0.0.1:" + std::to_string(server_.port());
  EXPECT_EQ(fetchList(request).text, "[]\n");
}

TEST_F(ListFetchTest, AsksAProxyWithoutAPortAtPort80) {
  FetchRequest request = requestFor("/l");
  request.proxy = "127.0.0.1";
  const std::string problem = problemWith(request);
  if (problem.find("ailed to connect") == std::string::npos) {
    GTEST_SKIP() << "Somebody listens there: " << problem;
  }
  EXPECT_THAT(problem, HasSubstr(" port 80 "));
}

TEST(TrustStoreOf, PrefersTheBundle) {
  const auto storeWith = [](std::map<std::string, std::string> variables) {
    const TrustStore trust = trustStoreOf([&](const char* name) { return variables[name]; });
    return trust.file + "|" + trust.directory;
  };
  EXPECT_EQ(storeWith({}), "|");
  EXPECT_EQ(storeWith({{"CURL_CA_BUNDLE", "b"}, {"SSL_CERT_FILE", "f"}, {"SSL_CERT_DIR", "d"}}),
            "b|");
  EXPECT_EQ(storeWith({{"SSL_CERT_FILE", "f"}, {"SSL_CERT_DIR", "d"}}), "f|d");
}

}  // namespace
}  // namespace library_list
