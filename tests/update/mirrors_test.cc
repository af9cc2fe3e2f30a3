// Tests a library at several addresses: servers that are down, lag behind, lie or die are passed
// over, and nothing takes effect that is not of one release.
#include "update/mirrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/signed_library.h"
#include "support/socket.h"
#include "update/own_files.h"
#include "updater_fixture.h"

namespace mtlupdate {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using testing::UnorderedElementsAre;

/// Chance always draws the same.
class DrawnTiming : public FastTiming {
 public:
  double random() override { return drawn; }

  double drawn = 0.999999;  ///< Leaves an order as it is; 0 turns one of two round.
};

class MirrorsTest : public UpdaterFixture {
 protected:
  /// Of the library on the first server, unsigned.
  void publishPlainly(const std::string& stamp, const Files& files, bool hasDigests = true) {
    publish(stamp, files, hasDigests);
    release_ = {stamp, library_.list(), files};
    serve(server_);
  }
  /// Puts the release that was published last on a server.
  void serve(ScriptedServer& server) const {
    for (const auto& [name, content] : release_.files)
      server.serve("/lib/" + name, content);
    server.serve("/lib/filelist.json", release_.list);
    server.serve("/lib/id.txt", release_.stamp);
    server.forgetRequests();
  }
  /// Nobody answers there.
  std::string deadAddress(const std::string& path = "/lib") const {
    return "http://127.0.0.1:" + std::to_string(dead_.port()) + path;
  }
  static std::string addressOf(const ScriptedServer& server) { return server.address() + "/lib"; }
  void useAddresses(const std::vector<std::string>& addresses) {
    options_.session.address = addresses.front();
    options_.mirrors.assign(addresses.begin() + 1, addresses.end());
  }

  Outcome update() {
    for (ScriptedServer* server : {&server_, &second_, &third_})
      server->forgetRequests();
    elsewhere_.clear();
    return Updater(options_, *this, &timing_).update(result_);
  }
  void updateWell() {
    const Outcome failure = update();
    ASSERT_FALSE(failure) << failure->about << ": " << failure->text;
  }
  void expectFailure(Kind kind, const std::string& text) {
    const Files before = copy();
    const Outcome failure = update();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, kind) << failure->text;
    EXPECT_THAT(failure->text, HasSubstr(text));
    EXPECT_EQ(copy(), before);
  }
  Files current() const { return with(release_.stamp, release_.files); }

  void onNextAddress(const Failure& failure, const std::string& address) override {
    elsewhere_.push_back(failure.text + " -> " + address);
  }
  void onRetry(const Failure& /*failure*/, std::chrono::milliseconds /*wait*/) override {
    ++waits_;
  }

  struct Release {
    std::string stamp;
    std::string list;
    Files files;
  };

  Socket dead_ = Socket::refuseOnLoopback();
  ScriptedServer second_;
  ScriptedServer third_;
  DrawnTiming timing_;
  Release release_;
  std::vector<std::string> elsewhere_;
  int waits_ = 0;
};

class SignedMirrorsTest : public MirrorsTest {
 protected:
  SignedMirrorsTest() {
    options_.trust.keys = {oak_.key.publicKey()};
    useAddresses({addressOf(server_), addressOf(second_)});
  }

  /// Signs the next release, and puts it on the first server.
  void sign(const Files& files, const std::string& entries = "") {
    oak_.publish(files);
    std::string list = oak_.list();
    if (!entries.empty()) {
      list.insert(1, entries + ",");
      oak_.serveList(list);
      oak_.serveStamp(oak_.signedStamp(list));
    }
    release_ = {oak_.stamp(), list, files};
  }
  static std::string mirrorEntry(const std::string& address) {
    return "{\"mirror\":\"" + address + "\"}";
  }

  SignedLibrary oak_{server_, "/lib"};
};

TEST_F(SignedMirrorsTest, OneThatIsDownIsPassedOver) {
  sign({{"a", "alpha"}, {"b", "beta"}});
  useAddresses({deadAddress(), addressOf(server_)});
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(elsewhere_, ElementsAre(HasSubstr("-> " + addressOf(server_))));
}

TEST_F(SignedMirrorsTest, AllThatAreDownAreWorthALaterTry) {
  useAddresses({deadAddress(), deadAddress("/other")});
  expectFailure(Kind::kNetwork, "none of 2 addresses");
}

TEST_F(SignedMirrorsTest, OneThatLagsIsPassedOver) {
  sign({{"a", "one"}});
  serve(second_);
  sign({{"a", "two"}});
  updateWell();
  sign({{"a", "three"}});
  useAddresses({addressOf(second_), addressOf(server_)});
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(second_.requestLines(), ElementsAre("GET /lib/id.txt"));
  EXPECT_THAT(elsewhere_, ElementsAre(HasSubstr("a mirror lags behind")));
}

TEST_F(SignedMirrorsTest, AllThatLagAreWorthALaterTry) {
  sign({{"a", "one"}});
  serve(second_);
  serve(third_);
  sign({{"a", "two"}});
  updateWell();
  useAddresses({addressOf(second_), addressOf(third_)});
  expectFailure(Kind::kNetwork, "a mirror lags behind");
}

TEST_F(SignedMirrorsTest, OneThatSignsWithAnotherKeyIsPassedOver) {
  sign({{"a", "alpha"}});
  SignedLibrary other{second_, "/lib"};
  other.publish({{"a", "poison"}});
  useAddresses({addressOf(second_), addressOf(server_)});
  updateWell();
  EXPECT_EQ(copy(), current());
}

TEST_F(SignedMirrorsTest, AllThatSignWithAnotherKeyAreUntrusted) {
  SignedLibrary one{server_, "/lib"};
  one.publish({{"a", "poison"}});
  SignedLibrary other{second_, "/lib"};
  other.publish({{"a", "poison"}});
  expectFailure(Kind::kUntrusted, "key");
}

TEST_F(SignedMirrorsTest, OneWithOtherContentsIsPassedOverForTheFilesAndForTheRestOfTheRun) {
  Files files;
  for (char name = 'a'; name <= 'z'; ++name)
    files[std::string(1, name)] = std::string("content of ") + name;
  sign(files);
  serve(second_);
  for (const auto& [name, content] : files)
    second_.serve("/lib/" + name, std::string(content.size(), 'X'));
  useAddresses({addressOf(second_), addressOf(server_)});
  updateWell();
  EXPECT_EQ(copy(), current());
  // As many as were under way, behind stamp and list.
  EXPECT_LE(second_.requestLines().size(), 2U + 5U);
}

TEST_F(SignedMirrorsTest, FilesThatNoneHasAreWorthALaterTry) {
  sign({{"a", "alpha"}});
  serve(second_);
  server_.remove("/lib/a");
  second_.serve("/lib/a", "older");
  expectFailure(Kind::kNetwork, "none of 2 addresses has it at the moment");
}

TEST_F(SignedMirrorsTest, OneWithTheListOfAnotherReleaseIsPassedOverForTheList) {
  sign({{"a", "one"}});
  const std::string before = release_.list;
  sign({{"a", "two"}, {"b", "beta"}});
  serve(second_);
  server_.serve("/lib/filelist.json", before);
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(second_.requestLines(), Contains("GET /lib/filelist.json"));
}

TEST_F(SignedMirrorsTest, OneThatDiesInTheMiddleIsPassedOverForTheRest) {
  Files files;
  for (int i = 0; i < 40; ++i)
    files["f" + std::to_string(i)] = "content " + std::to_string(i);
  sign(files);
  serve(second_);
  for (int i = 10; i < 40; ++i)
    server_.handle("/lib/f" + std::to_string(i),
                   [](const ServerRequest& /*request*/, Socket& /*socket*/) { return false; });
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(elsewhere_, Not(IsEmpty()));
}

TEST_F(SignedMirrorsTest, NothingOlderThanTheStampThatWasSeenTakesEffect) {
  sign({{"a", "one"}});
  updateWell();
  sign({{"a", "two"}});
  serve(second_);
  sign({{"a", "three"}});
  server_.remove("/lib/filelist.json");
  onSecondLook_ = [this] { server_.remove("/lib/id.txt"); };
  expectFailure(Kind::kNetwork, "none of 2 addresses");
  EXPECT_EQ(secondLooks_, 1);
}

TEST_F(SignedMirrorsTest, TheOrderIsDrawnForEachRun) {
  sign({{"a", "alpha"}});
  serve(second_);
  updateWell();
  EXPECT_THAT(second_.requestLines(), IsEmpty());
  timing_.drawn = 0;
  updateWell();
  EXPECT_THAT(second_.requestLines(), ElementsAre("GET /lib/id.txt"));
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(SignedMirrorsTest, AListMayAddSomeWhichHelpAtOnceAndLaterOn) {
  sign({{"a", "alpha"}, {"b", "beta"}}, mirrorEntry(addressOf(third_)));
  serve(third_);
  useAddresses({addressOf(server_)});
  server_.remove("/lib/b");
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(third_.requestLines(), ElementsAre("GET /lib/b"));

  sign({{"a", "other"}, {"b", "beta"}}, mirrorEntry(addressOf(third_)));
  serve(third_);
  useAddresses({deadAddress()});
  updateWell();
  EXPECT_EQ(copy(), current());
}

TEST_F(SignedMirrorsTest, WhatAListAddsNoLongerIsForgotten) {
  sign({{"a", "alpha"}}, mirrorEntry(addressOf(third_)));
  useAddresses({addressOf(server_)});
  updateWell();
  sign({{"a", "other"}});
  updateWell();
  useAddresses({deadAddress()});
  expectFailure(Kind::kNetwork, "");
  EXPECT_THAT(third_.requestLines(), IsEmpty());
}

TEST_F(SignedMirrorsTest, WhatAnOtherListAddsIsNotTaken) {
  sign({{"a", "alpha"}});
  serve(second_);
  second_.serve("/lib/filelist.json", "[" + mirrorEntry(addressOf(third_)) + "]\n");
  server_.remove("/lib/a");
  useAddresses({addressOf(second_), addressOf(server_)});
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(third_.requestLines(), IsEmpty());
  File file;
  Folder folder;
  ASSERT_FALSE(folder.open(options_.folder, false));
  EXPECT_TRUE(folder.openToRead(kMirrorsFile, file));
}

TEST_F(SignedMirrorsTest, WhatIsRememberedCountsWithKeysAlone) {
  publishPlainly("one", {{"a", "alpha"}});
  options_.trust.keys.clear();
  useAddresses({addressOf(server_)});
  updateWell();
  write(kMirrorsFile, addressOf(third_) + "\n");
  useAddresses({deadAddress()});
  expectFailure(Kind::kNetwork, "");
  EXPECT_THAT(third_.requestLines(), IsEmpty());
}

TEST_F(SignedMirrorsTest, DamagedMemoryIsNoHindrance) {
  sign({{"a", "alpha"}});
  useAddresses({addressOf(server_)});
  updateWell();
  write(kMirrorsFile, std::string("\0\xFF\nftp://x/\nhttp://me@h/\nhttp://\n", 34));
  sign({{"a", "other"}});
  updateWell();
  EXPECT_EQ(copy(), current());
}

TEST_F(SignedMirrorsTest, AServersWishToWaitConcernsThatServerAlone) {
  sign({{"a", "alpha"}});
  serve(second_);
  server_.handle("/lib/id.txt", [](const ServerRequest& /*request*/, Socket& socket) {
    socket.send("HTTP/1.1 503 Busy\r\nRetry-After: 100\r\nContent-Length: 0\r\n\r\n");
    return true;
  });
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(elsewhere_, ElementsAre(HasSubstr("HTTP status 503")));
  EXPECT_EQ(waits_, 0);
}

TEST_F(SignedMirrorsTest, NobodyWaitsForAServerThatAsksForAnHour) {
  server_.handle("/lib/id.txt", [](const ServerRequest& /*request*/, Socket& socket) {
    socket.send("HTTP/1.1 503 Busy\r\nRetry-After: 3600\r\nContent-Length: 0\r\n\r\n");
    return true;
  });
  // The other one has no stamp, which is worth a second look.
  const auto begun = timing_.now();
  expectFailure(Kind::kNetwork, "none of 2 addresses");
  EXPECT_EQ(secondLooks_, 1);
  EXPECT_LT(timing_.now() - begun, std::chrono::minutes(30));
}

TEST_F(SignedMirrorsTest, ALimitedRateIsNeverThatOfTwo) {
  sign({{"a", "alpha"}, {"b", "beta"}});
  serve(second_);
  server_.remove("/lib/b");
  server_.hold("/lib/a");
  options_.session.bytesPerSecond = 1000000;
  int looks = 0;
  shouldContinue_ = [&] {
    if (server_.requestLines().size() == 4 && ++looks == 20) {
      EXPECT_THAT(second_.requestLines(), IsEmpty());
      server_.release("/lib/a");
    }
    return true;
  };
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_GE(looks, 20);
}

/// Answers with the part of the body that was asked for.
ScriptedServer::Handler rangesOf(std::string body) {
  return [body = std::move(body)](const ServerRequest& request, Socket& socket) {
    const std::string range = request.header("Range");
    if (range.empty()) return socket.send(ScriptedServer::response(200, body));
    const std::size_t first = std::stoul(range.substr(range.find('=') + 1));
    socket.send("HTTP/1.1 206 Partial\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) +
                "\r\nContent-Length: " + std::to_string(body.size() - first) + "\r\n\r\n");
    return socket.send(body.substr(first));
  };
}

/// Begins with a part, and ends there.
ScriptedServer::Handler cutAfter(std::string part, std::size_t size) {
  return [part = std::move(part), size](const ServerRequest& /*request*/, Socket& socket) {
    socket.send("HTTP/1.1 200 OK\r\nETag: \"of the first\"\r\nContent-Length: " +
                std::to_string(size) + "\r\n\r\n" + part);
    return false;
  };
}

TEST_F(SignedMirrorsTest, ABodyThatWasCutGoesOnAtTheNext) {
  const std::string content(3000000, 'c');
  sign({{"a", content}});
  serve(second_);
  server_.handle("/lib/a", cutAfter(content.substr(0, 2000000), content.size()));
  second_.handle("/lib/a", rangesOf(content));
  updateWell();
  EXPECT_EQ(copy(), current());
  ASSERT_THAT(second_.requests(), SizeIs(1));
  EXPECT_THAT(second_.requests().front().header("Range"), Not(IsEmpty()));
  EXPECT_EQ(second_.requests().front().header("If-Range"), "");
}

TEST_F(SignedMirrorsTest, AWrongPartIsNotHeldAgainstWhoSendsTheRest) {
  const std::string content(3000000, 'c');
  sign({{"a", content}});
  serve(second_);
  server_.handle("/lib/a", cutAfter(std::string(2000000, 'X'), content.size()));
  second_.handle("/lib/a", rangesOf(content));
  updateWell();
  EXPECT_EQ(copy(), current());
  ASSERT_THAT(second_.requests(), SizeIs(2));
  EXPECT_EQ(second_.requests().back().header("Range"), "");
}

TEST_F(MirrorsTest, WithoutSignaturesTheFirstThatAnswersDecides) {
  publishPlainly("old", {{"a", "one"}});
  serve(second_);
  publishPlainly("new", {{"a", "two"}});
  useAddresses({addressOf(server_), addressOf(second_)});
  timing_.drawn = 0;
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(second_.requestLines(), Not(Contains("GET /lib/id.txt")));
  EXPECT_THAT(second_.requestLines(), Not(Contains("GET /lib/filelist.json")));

  useAddresses({deadAddress(), addressOf(server_), addressOf(second_)});
  updateWell();
  EXPECT_EQ(result_.stamp, "new");
}

TEST_F(MirrorsTest, WithoutSignaturesFilesWithDigestsComeFromAll) {
  publishPlainly("new", {{"a", "one"}, {"b", "two"}});
  serve(second_);
  useAddresses({addressOf(server_), addressOf(second_)});
  timing_.drawn = 0;
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(second_.requestLines(), UnorderedElementsAre("GET /lib/a", "GET /lib/b"));
}

TEST_F(MirrorsTest, WithoutDigestsFilesComeFromWhereTheListDoes) {
  publishPlainly("old", {{"a", "one"}}, false);
  serve(second_);
  publishPlainly("new", {{"a", "two"}}, false);
  useAddresses({addressOf(server_), addressOf(second_)});
  timing_.drawn = 0;
  updateWell();
  EXPECT_EQ(copy(), current());
  EXPECT_THAT(second_.requestLines(), IsEmpty());
}

TEST_F(MirrorsTest, WithoutSignaturesAnotherOneDecidesWhenTheFirstDiesBehindItsStamp) {
  publishPlainly("old", {{"a", "one"}});
  serve(second_);
  publishPlainly("new", {{"a", "two"}});
  server_.handle("/lib/filelist.json",
                 [](const ServerRequest& /*request*/, Socket& /*socket*/) { return false; });
  useAddresses({addressOf(server_), addressOf(second_)});
  updateWell();
  EXPECT_EQ(result_.stamp, "old");
  EXPECT_EQ(copy(), with("old", {{"a", "one"}}));
}

TEST_F(MirrorsTest, WithoutSignaturesAListAddsNone) {
  publishPlainly("new", {{"a", "one"}});
  serve(third_);
  server_.serve("/lib/filelist.json",
                "[{\"mirror\":\"" + addressOf(third_) + "\"},{\"path\":\"gone\"}]\n");
  useAddresses({addressOf(server_)});
  ASSERT_TRUE(update());
  EXPECT_THAT(third_.requestLines(), IsEmpty());
  useAddresses({deadAddress()});
  ASSERT_TRUE(update());
  EXPECT_THAT(third_.requestLines(), IsEmpty());
}

class AddedMirrors : public testing::Test {
 protected:
  void open(const std::string& address, const std::vector<std::string>& others = {}) {
    SessionOptions options;
    options.address = address;
    options.proxy = "";
    const Outcome failure = Mirrors::open(options, others, mirrors_);
    ASSERT_FALSE(failure) << failure->text;
  }

  std::unique_ptr<Mirrors> mirrors_;
};

TEST_F(AddedMirrors, AreNotOfHttpWhereTheHostNamedHttps) {
  open("https://a.example/lib");
  EXPECT_TRUE(mirrors_->add("http://b.example/lib"));
  EXPECT_FALSE(mirrors_->add("https://b.example/lib"));
  EXPECT_EQ(mirrors_->size(), 2U);
  open("http://a.example/lib", {"https://b.example/lib"});
  EXPECT_TRUE(mirrors_->add("http://c.example/lib"));
  open("http://a.example/lib");
  EXPECT_FALSE(mirrors_->add("http://b.example/lib"));
}

TEST_F(AddedMirrors, AreAddressesThatAnybodyMayAsk) {
  open("http://a.example/lib");
  for (const char* address : {"", "b.example/lib", "ftp://b.example/lib", "http://", "http:///lib",
                              "http://me:secret@b.example/lib", "http://b.example/lib?token=1",
                              "http://b.example/#x", "http://b.example/a b", "http://b:99999/"}) {
    EXPECT_TRUE(mirrors_->add(address)) << address;
  }
  EXPECT_EQ(mirrors_->size(), 1U);
}

TEST_F(AddedMirrors, CountOnce) {
  open("http://a.example/lib/", {"http://a.example/lib"});
  EXPECT_FALSE(mirrors_->add("http://a.example/lib//"));
  EXPECT_EQ(mirrors_->size(), 1U);
}

TEST(MirrorsOpen, RefusesWhatIsNotAnAddress) {
  SessionOptions options;
  options.address = "http://a.example/lib";
  options.proxy = "";
  std::unique_ptr<Mirrors> mirrors;
  const Outcome failure = Mirrors::open(options, {"gopher://b.example"}, mirrors);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, Failure::Kind::kUsage);
  EXPECT_EQ(failure->about, "gopher://b.example");
}

TEST(MirrorsOrder, HasEachAddressOnceWhateverIsDrawn) {
  SessionOptions options;
  options.address = "http://a.example/lib";
  options.proxy = "";
  std::unique_ptr<Mirrors> mirrors;
  ASSERT_FALSE(Mirrors::open(options, {"http://b/", "http://c/", "http://d/"}, mirrors));
  DrawnTiming timing;
  for (const double drawn : {0.0, 0.3, 0.5, 0.999999, 1.0}) {
    timing.drawn = drawn;
    mirrors->draw(timing);
    EXPECT_THAT(mirrors->asDrawn(), UnorderedElementsAre(0, 1, 2, 3)) << drawn;
    EXPECT_THAT(mirrors->asNamed(), ElementsAre(0, 1, 2, 3));
  }
}

}  // namespace
}  // namespace mtlupdate
