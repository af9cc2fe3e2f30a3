// Tests parsing addresses, and the URLs of a library's files.
#include "rules/address.h"

#include <gtest/gtest.h>

namespace mtlrules {
namespace {

using Scheme = AddressParts::Scheme;

void expectParts(std::string_view address, Scheme scheme, std::string_view server,
                 std::string_view path) {
  const AddressParts parts = splitAddress(address);
  EXPECT_EQ(parts.scheme, scheme) << address;
  EXPECT_EQ(parts.server, server) << address;
  EXPECT_EQ(parts.path, path) << address;
}

TEST(SplitAddress, TakesSchemeServerAndPath) {
  expectParts("http://h:8080/a/b", Scheme::kHttp, "h:8080", "/a/b");
  expectParts("HttpS://h", Scheme::kHttps, "h", "");
  expectParts("h/lib", Scheme::kHttp, "h", "/lib");
  expectParts("", Scheme::kHttp, "", "");
  expectParts("//h/lib", Scheme::kHttp, "", "//h/lib");
  expectParts("http://h?x/y#z", Scheme::kHttp, "h?x", "/y#z");
}

TEST(SplitAddress, KnowsNoOtherScheme) {
  expectParts("ftp://h/x", Scheme::kOther, "h", "/x");
  expectParts("://h", Scheme::kOther, "h", "");
  expectParts("htt://h", Scheme::kOther, "h", "");
  expectParts("h/x://y", Scheme::kOther, "y", "");
}

TEST(DefaultAddress, IsThatOfALibrary) {
  const AddressParts parts = splitAddress(defaultAddress());
  EXPECT_EQ(parts.scheme, Scheme::kHttp);
  EXPECT_NE(parts.server, "");
  EXPECT_EQ(parts.path, "/mtllib");
}

TEST(WithoutTrailingSlashes, KeepsNothingBehindTheLastName) {
  EXPECT_EQ(withoutTrailingSlashes("http://a/"), "http://a");
  EXPECT_EQ(withoutTrailingSlashes("http://a/b//"), "http://a/b");
  EXPECT_EQ(withoutTrailingSlashes("a/"), "a");
}

TEST(WithoutTrailingSlashes, KeepsEveryOtherSlash) {
  for (const char* address : {"http://a", "http://a//b", "//a", "http://", "x://", "/", "//", ""})
    EXPECT_EQ(withoutTrailingSlashes(address), address);
  EXPECT_EQ(withoutTrailingSlashes("http:///"), "http://");
}

TEST(WithoutUserName, DropsWhatNobodyIsToSee) {
  EXPECT_EQ(withoutUserName("https://ada:secret@host/lib"), "https://host/lib");
  EXPECT_EQ(withoutUserName("http://ada@host:80"), "http://host:80");
  EXPECT_EQ(withoutUserName("ada:secret@host:3128"), "host:3128");
  EXPECT_EQ(withoutUserName("socks5://a:p@ss@host"), "socks5://host");
  EXPECT_EQ(withoutUserName("http://a:p/w@host/lib"), "http://host/lib") << "ends the server";
}

TEST(WithoutUserName, LeavesOtherAddressesAlone) {
  for (const char* address :
       {"https://host/lib", "http://host:80/a@b", "host", "", "http://[::1]:80/a@b"})
    EXPECT_EQ(withoutUserName(address), address);
}

TEST(HasUserName, LooksAtTheServerAlone) {
  for (const char* address : {"http://me@h/lib", "me:secret@h", "https://me:secret@h:8443"})
    EXPECT_TRUE(hasUserName(address)) << address;
  for (const char* address : {"http://h/me@x", "h", "http://h?me@x", "http://h#me@x/"})
    EXPECT_FALSE(hasUserName(address)) << address;
}

TEST(IsMirrorAddress, WantsASchemeAndAHostAndNothingThatIsForSomeAlone) {
  for (const char* address :
       {"http://h", "https://h:8443/lib/", "HTTPS://h/a%20b", "http://[::1]/"})
    EXPECT_TRUE(isMirrorAddress(address)) << address;
  for (const char* address :
       {"", "h/lib", "ftp://h/lib", "http://", "http:///lib", "http://me@h/", "http://h/lib?key=1",
        "http://h/#top", "http://h/a b", "http://h/\n", "http://h/\xC3\xA4", "http://h\\lib"}) {
    EXPECT_FALSE(isMirrorAddress(address)) << address;
  }
  EXPECT_FALSE(isMirrorAddress("http://h/" + std::string(2048, 'a')));
}

TEST(ListUrl, StandsBelowTheAddress) {
  EXPECT_EQ(listUrl("http://a.example/lib", ""), "http://a.example/lib/filelist.json");
  EXPECT_EQ(listUrl("https://a.example:8443", ""), "https://a.example:8443/filelist.json");
  EXPECT_EQ(listUrl("HTTPS://a.example/x", ""), "https://a.example/x/filelist.json");
  EXPECT_EQ(listUrl("a.example:80/x", ""), "http://a.example:80/x/filelist.json");
  EXPECT_EQ(listUrl("http://[::1]:80/x", ""), "http://[::1]:80/x/filelist.json");
}

TEST(ListUrl, HasTheSubPathInFrontAndAsItStands) {
  EXPECT_EQ(listUrl("http://a/lib", "beta"), "http://a/beta/lib/filelist.json");
  EXPECT_EQ(listUrl("http://a", "x%20y/../z"), "http://a/x%20y/../z/filelist.json");
}

TEST(ListUrl, HasACanonicalEncodedPath) {
  EXPECT_EQ(listUrl("http://a/b//./c\\d/../e", ""), "http://a/b/c/e/filelist.json");
  EXPECT_EQ(listUrl("http://a/../b", ""), "http://a/../b/filelist.json");
  EXPECT_EQ(listUrl("http://a/./b", ""), "http://a/b/filelist.json");
  EXPECT_EQ(listUrl("http://a/", ""), "http://a//filelist.json");
  EXPECT_EQ(listUrl("http://a///b", ""), "http://a//b/filelist.json");
  EXPECT_EQ(listUrl("http://a//./b/.", ""), "http://a//./b/filelist.json");
  EXPECT_EQ(listUrl("http://a/b c/é%41?x#y+~_-.", ""),
            "http://a/b%20c/%C3%A9%2541%3Fx%23y%2B~_-./filelist.json");
}

TEST(ListUrl, IsOfHttpAndNamesAHost) {
  for (const char* address : {"", "/lib", "ftp://a/lib", "file:///etc", "http://", "http:///lib",
                              "http://me:secret@a/lib", "http://a?b/lib", "http://a#b", "a\\b"}) {
    EXPECT_EQ(listUrl(address, ""), "") << address;
  }
}

TEST(FileUrl, StandsBelowTheAddress) {
  EXPECT_EQ(fileUrl("HTTPS://host:8443/lib", "a b/é.tx"), "https://host:8443/lib/a%20b/%C3%A9.tx");
  EXPECT_EQ(fileUrl("host", "a\\./b/../c"), "http://host/a/c");
  EXPECT_EQ(fileUrl("ftp://host", "a"), "");
}

}  // namespace
}  // namespace mtlrules
