// Tests libraries in a folder and behind a server, seen as clients see them.
#include "mtlpublish/verify.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "mtlpublish/list_differences.h"
#include "mtlpublish/list_forms.h"
#include "mtlpublish/publisher.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "update/gzip.h"

namespace {

namespace fs = std::filesystem;
using mtlpublish::VerifyOptions;
using mtlpublish::VerifyResult;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

class VerifyTest : public testing::Test {
 protected:
  VerifyTest() {
    writeFile(dir_ / "a b/é.mat", "material");
    writeFile(dir_ / "oak.tx", "large map");
    writeFile(dir_ / "oak.jpeg.tx", "small");
    writeFile(dir_ / "empty", "");
    mtlpublish::PublishOptions options;
    options.lossy = true;
    EXPECT_THAT(mtlpublish::publish(dir_.path(), options).problems, IsEmpty());
  }

  TempDir dir_;
  VerifyOptions options_;
};

class VerifyFolder : public VerifyTest {
 protected:
  VerifyResult verify() { return mtlpublish::verifyFolder(dir_.path(), options_); }

  /// In the place of the one that was built, with a stamp that says nothing of it.
  void writeList(const std::string& list) {
    writeFile(dir_ / "filelist.json", list);
    writeFile(dir_ / "id.txt", "1");
  }
};

TEST_F(VerifyFolder, FindsNothingWrongWithWhatWasBuilt) {
  fs::remove(dir_ / "oak.tx");  // Clients fetch its variant.
  const VerifyResult result = verify();
  EXPECT_THAT(result.problems, IsEmpty());
  EXPECT_EQ(result.files, 3U);
  EXPECT_EQ(result.bytes, 13U);
  EXPECT_EQ(result.withoutDigest, 0U);
}

TEST_F(VerifyFolder, NamesEveryFileThatIsNotWhatTheListSays) {
  fs::remove(dir_ / "oak.jpeg.tx");
  fs::create_directory(dir_ / "oak.jpeg.tx");
  writeFile(dir_ / "empty", "1");
  writeFile(dir_ / "a b/é.mat", "MATERIAL");
  EXPECT_THAT(verify().problems, ElementsAre("a b/é.mat: has the listed size, but another content",
                                             "empty: has 1 byte, the list says 0 bytes",
                                             "oak.jpeg.tx (for oak.tx): is missing"));
}

TEST_F(VerifyFolder, ComparesSizesAloneWhenAsked) {
  writeFile(dir_ / "a b/é.mat", "MATERIAL");
  options_.quick = true;
  EXPECT_THAT(verify().problems, IsEmpty());
  writeFile(dir_ / "a b/é.mat", "MAT");
  EXPECT_THAT(verify().problems, ElementsAre("a b/é.mat: has 3 bytes, the list says 8 bytes"));
}

TEST_F(VerifyFolder, ComparesSizesAloneWhereTheListHasNoDigest) {
  writeList("[{\"path\":\"empty\",\"size\":0},{\"path\":\"oak.tx\"}]\n");
  VerifyResult result = verify();
  EXPECT_THAT(result.problems, IsEmpty());
  EXPECT_EQ(result.withoutDigest, 2U);
}

TEST_F(VerifyFolder, WantsTheStampAndTheList) {
  writeFile(dir_ / "id.txt", "");
  fs::remove(dir_ / "filelist.json");
  EXPECT_THAT(verify().problems, ElementsAre("id.txt: is empty", "filelist.json: is missing"));
  fs::remove(dir_ / "id.txt");
  writeFile(dir_ / "filelist.json", "[]");
  EXPECT_THAT(verify().problems,
              ElementsAre("id.txt: is missing",
                          "filelist.json: does not end in a line break; clients leave out the "
                          "last byte"));
}

TEST_F(VerifyFolder, WantsTheListThatTheStampIsOf) {
  writeFile(dir_ / "filelist.json", "[{\"path\":\"oak.tx\",\"size\":9}]\n");
  EXPECT_THAT(verify().problems,
              ElementsAre("filelist.json: is not the list that the stamp is of"));
}

TEST_F(VerifyFolder, UnpacksTheCompressedList) {
  const std::string list = readFile(dir_ / "filelist.json");
  const std::string packed = readFile(dir_ / "filelist.json.gz");
  for (const std::string& wrong :
       {std::string("not gzip"), packed.substr(0, packed.size() - 1), packed + "1",
        mtlupdate::gzipped("[]\n"), mtlupdate::gzipped(list + std::string(10000000, ' '))}) {
    writeFile(dir_ / "filelist.json.gz", wrong);
    EXPECT_THAT(verify().problems,
                ElementsAre("filelist.json.gz: is damaged, or of another list; clients fetch the "
                            "whole list"));
  }
  fs::remove(dir_ / "filelist.json.gz");
  EXPECT_THAT(verify().problems, ElementsAre("filelist.json.gz: is missing"));
}

TEST_F(VerifyFolder, CarriesDifferencesOut) {
  for (int i = 0; i < 100; ++i)
    writeFile(dir_ / ("files/" + std::to_string(i)), std::to_string(i));
  mtlpublish::PublishOptions options;
  options.keep = 3;
  mtlpublish::publish(dir_.path(), options);
  const std::string first = readFile(dir_ / "filelist.json");
  writeFile(dir_ / "files/new", "1");
  mtlpublish::publish(dir_.path(), options);
  const std::string second = readFile(dir_ / "filelist.json");
  std::vector<std::string> names = mtlpublish::listFormsIn(dir_.path());
  ASSERT_EQ(names.size(), 2U);
  EXPECT_THAT(verify().problems, IsEmpty());

  const mtlupdate::ListDifference right = mtlpublish::differenceBetween(first, second);
  const auto expectProblem = [&](const std::string& content, const std::string& problem) {
    writeFile(dir_ / names[0], content);
    EXPECT_THAT(verify().problems, ElementsAre(names[0] + ": " + problem));
  };
  const std::string packed = mtlupdate::gzipped(differenceText(right));
  expectProblem(packed.substr(0, packed.size() / 2), "is damaged");
  expectProblem(mtlupdate::gzipped(differenceText(right) + "="), "is damaged");
  expectProblem(mtlupdate::gzipped(std::string(10000000, '=')), "is damaged");
  expectProblem(mtlupdate::gzipped(differenceText(mtlpublish::differenceBetween(second, first))),
                "leads to another list");
  mtlupdate::ListDifference wrong = right;
  for (mtlupdate::ListDifference::Piece& piece : wrong.pieces) {
    if (!piece.text.empty()) piece.text[0] ^= 1;
  }
  expectProblem(mtlupdate::gzipped(differenceText(wrong)), "does not make the list that it says");
  wrong = right;
  ASSERT_GT(wrong.pieces.size(), 2U);
  ++wrong.pieces.back().offset;
  --wrong.pieces.back().size;
  wrong.pieces[wrong.pieces.size() - 2].text +=
      second[second.size() - wrong.pieces.back().size - 1];
  ++wrong.pieces[wrong.pieces.size() - 2].size;
  --wrong.pieces[0].size;
  wrong.pieces[1].text.insert(0, 1, '?');
  ++wrong.pieces[1].size;
  expectProblem(mtlupdate::gzipped(differenceText(wrong)), "does not make the list that it says");
}

TEST_F(VerifyFolder, FindsFilesHoweverTheListWritesTheirPaths) {
  writeList("[{\"path\":\"a b\\\\é.mat\",\"size\":8},{\"path\":\"x/.././/empty\"}]\n");
  EXPECT_THAT(verify().problems, IsEmpty());
}

TEST_F(VerifyFolder, ReadsNoFileThatLinksLeadOutside) {
  writeFile(dir_ / "lib/id.txt", "1");
  writeFile(dir_ / "lib/filelist.json", "[{\"path\":\"link\"},{\"path\":\"../oak.tx\"}]\n");
  std::error_code noLinksHere;
  fs::create_symlink("../oak.tx", dir_.path() / "lib" / "link", noLinksHere);
  EXPECT_THAT(mtlpublish::verifyFolder(dir_.path() / "lib", options_).problems,
              ElementsAre("../oak.tx: clients refuse the list: a path leaves the target directory",
                          "link: is missing"));
}

TEST_F(VerifyFolder, TellsWhenTheLibraryIsPublishedMeanwhile) {
  options_.onProgress = [this](const mtlpublish::WorkProgress& progress) {
    if (progress.filesDone == progress.files) writeFile(dir_ / "id.txt", "2");
  };
  EXPECT_THAT(verify().problems, ElementsAre("id.txt: changed meanwhile; verify again"));
}

class VerifyAddress : public VerifyTest {
 protected:
  VerifyAddress() {
    const std::pair<const char*, const char*> targets[] = {
        {"/lib/id.txt", "id.txt"},
        {"/lib/filelist.json", "filelist.json"},
        {"/lib/filelist.json.gz", "filelist.json.gz"},
        {"/lib/a%20b/%C3%A9.mat", "a b/é.mat"},
        {"/lib/oak.jpeg.tx", "oak.jpeg.tx"},
        {"/lib/empty", "empty"}};
    for (const auto& [target, file] : targets)
      server_.serve(target, readFile(dir_ / file));
    // Past whatever proxy the environment names.
    session_.proxy = "";
    session_.userAgent = "tester/1.2";
  }

  VerifyResult verifyAt(const std::string& address) {
    session_.address = address;
    return mtlpublish::verifyAddress(session_, options_);
  }
  VerifyResult verify() { return verifyAt(server_.address() + "/lib/"); }

  ScriptedServer server_;
  mtlupdate::SessionOptions session_;
};

TEST_F(VerifyAddress, FetchesWhatClientsFetch) {
  std::vector<mtlpublish::WorkProgress> progress;
  options_.onProgress = [&](const mtlpublish::WorkProgress& now) { progress.push_back(now); };
  const VerifyResult result = verify();
  EXPECT_THAT(result.problems, IsEmpty());
  EXPECT_EQ(result.files, 3U);
  EXPECT_EQ(result.bytes, 13U);
  auto lines = server_.requestLines();
  ASSERT_EQ(lines.size(), 7U);
  std::sort(lines.begin() + 3, lines.begin() + 6);
  EXPECT_THAT(lines, ElementsAre("GET /lib/id.txt", "GET /lib/filelist.json",
                                 "GET /lib/filelist.json.gz", "GET /lib/a%20b/%C3%A9.mat",
                                 "GET /lib/empty", "GET /lib/oak.jpeg.tx", "GET /lib/id.txt"));
  EXPECT_EQ(server_.requests()[4].header("User-Agent"), "tester/1.2");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().filesDone, 3U);
  EXPECT_EQ(progress.back().bytesDone, 13U);
  EXPECT_EQ(progress.back().bytes, 13U);
}

// For a minute after a publication, behind a cache.
TEST_F(VerifyAddress, TakesAListThatIsNewerThanTheStamp) {
  server_.serve("/lib/filelist.json", "[ " + readFile(dir_ / "filelist.json").substr(1));
  EXPECT_THAT(verify().problems, IsEmpty());
}

TEST_F(VerifyAddress, TakesASlashBehindAHost) {
  server_.serve("/id.txt", "stamp");
  server_.serve("/filelist.json", "[]\n");
  EXPECT_THAT(verifyAt(server_.address() + "/").problems, IsEmpty());
}

TEST_F(VerifyAddress, NamesEveryFileThatIsNotWhatTheListSays) {
  server_.remove("/lib/oak.jpeg.tx");
  server_.serve("/lib/empty", "1");
  server_.serve("/lib/a%20b/%C3%A9.mat", "MATERIAL");
  EXPECT_THAT(
      verify().problems,
      ElementsAre("a b/é.mat: has the listed size, but another content",
                  "empty: has more than 0 bytes, the list says 0 bytes",
                  "oak.jpeg.tx (for oak.tx): cannot be fetched: unexpected HTTP status 404"));
}

TEST_F(VerifyAddress, NamesAFileThatIsCutShort) {
  server_.handle("/lib/oak.jpeg.tx", [](const ServerRequest&, Socket& socket) {
    socket.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nsm");
    return false;
  });
  server_.serve("/lib/a%20b/%C3%A9.mat", "mat");
  EXPECT_THAT(
      verify().problems,
      ElementsAre("a b/é.mat: has 3 bytes, the list says 8 bytes",
                  "oak.jpeg.tx (for oak.tx): cannot be fetched: only part of the file arrived"));
}

TEST_F(VerifyAddress, AsksForSizesAloneWhenQuick) {
  server_.handle("/lib/empty", [](const ServerRequest& request, Socket& socket) {
    EXPECT_EQ(request.method, "HEAD");
    socket.send("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n");
    return true;
  });
  for (const char* target : {"/lib/oak.jpeg.tx", "/lib/a%20b/%C3%A9.mat"}) {
    server_.handle(target, [](const ServerRequest& request, Socket& socket) {
      EXPECT_EQ(request.method, "HEAD");
      socket.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
      return true;
    });
  }
  options_.quick = true;
  EXPECT_THAT(verify().problems, ElementsAre("a b/é.mat: has 5 bytes, the list says 8 bytes",
                                             "empty: has 7 bytes, the list says 0 bytes"));
}

TEST_F(VerifyAddress, SaysWhatToDoWhenAServerTellsNoSize) {
  for (const char* target : {"/lib/empty", "/lib/oak.jpeg.tx", "/lib/a%20b/%C3%A9.mat"}) {
    server_.handle(target, [](const ServerRequest&, Socket& socket) {
      socket.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      return true;
    });
  }
  options_.quick = true;
  EXPECT_THAT(verify().problems,
              Contains("empty: the server does not tell its size; verify without --quick"));
}

TEST_F(VerifyAddress, UnpacksTheCompressedList) {
  server_.serve("/lib/filelist.json.gz", "damaged");
  EXPECT_THAT(verify().problems,
              ElementsAre("filelist.json.gz: is damaged, or of another list; clients fetch the "
                          "whole list"));
  server_.remove("/lib/filelist.json.gz");
  EXPECT_THAT(verify().problems,
              ElementsAre("filelist.json.gz: cannot be fetched: unexpected HTTP status 404"));
}

TEST_F(VerifyAddress, WantsTheStampAndTheList) {
  server_.serve("/lib/id.txt", "");
  server_.remove("/lib/filelist.json");
  EXPECT_THAT(verify().problems,
              ElementsAre("id.txt: is empty",
                          "filelist.json: cannot be fetched: unexpected HTTP status 404"));
}

TEST_F(VerifyAddress, TellsWhenTheLibraryIsPublishedMeanwhile) {
  server_.handle("/lib/empty", [this](const ServerRequest&, Socket& socket) {
    server_.serve("/lib/id.txt", "another");
    socket.send(ScriptedServer::response(200, ""));
    return true;
  });
  EXPECT_THAT(verify().problems, ElementsAre("id.txt: changed meanwhile; verify again"));
}

TEST_F(VerifyAddress, SaysWhyThereIsNoConnection) {
  EXPECT_THAT(verifyAt("http://127.0.0.1:1/").problems,
              ElementsAre(testing::StartsWith("id.txt: cannot be fetched: "),
                          testing::StartsWith("filelist.json: cannot be fetched: ")));
}

TEST_F(VerifyAddress, RefusesOtherProtocols) {
  EXPECT_THAT(verifyAt("ftp://host/lib").problems,
              ElementsAre("ftp://host/lib: is not an address of http or https"));
}

TEST_F(VerifyAddress, RefusesUserNamesWithoutShowingPasswords) {
  for (const char* address : {"http://user:secret@127.0.0.1:1/", "ftp://user:secret@host"}) {
    EXPECT_THAT(verifyAt(address).problems,
                ElementsAre("the address: one with a user name is not taken"));
  }
}

}  // namespace
