// Tests the commands that messages suggest.
#include "mtlsync/command_text.h"

#include <gtest/gtest.h>

#include <array>

namespace mtlsync {
namespace {

TEST(CommandWith, QuotesWhatAShellWouldNotTakeAsItStands) {
  Options options;
  options.url = "http://a/?x&y";
  options.directory = "C:\\my \"$HOME` dir\\";
  options.subPath = "b c";
  EXPECT_EQ(commandWith("--repair", options),
            "mtlsync --repair --sub-path \"b c\" \"http://a/?x&y\" "
            "\"C:/my \\\"\\$HOME\\` dir/\"");
}

TEST(CommandWith, KeepsTheProxy) {
  Options options;
  options.url = "http://a";
  options.directory = "m";
  options.proxyMode = PROXY_MODE_DISABLED;
  EXPECT_EQ(commandWith("--repair", options), "mtlsync --repair --no-proxy http://a m");
  options.proxyMode = PROXY_MODE_EXPLICIT;
  options.proxyAddress = "p q:80";
  EXPECT_EQ(commandWith("", options), "mtlsync --proxy \"p q:80\" http://a m");
}

TEST(CommandWith, ShowsNoPasswords) {
  Options options;
  options.url = "http://ada:s3cret@a";
  options.directory = "m";
  options.proxyMode = PROXY_MODE_EXPLICIT;
  options.proxyAddress = "http://eve:s3cret@proxy:80";
  EXPECT_EQ(commandWith("--repair", options),
            "mtlsync --repair --proxy http://proxy:80 http://a m");
}

TEST(CommandWith, PutsWhatLooksLikeAnOptionBehindThem) {
  Options options;
  options.url = "http://a";
  options.directory = "-m";
  EXPECT_EQ(commandWith("--repair", options), "mtlsync --repair -- http://a -m");
  const std::array<const char*, 5> words{"mtlsync", "--repair", "--", "http://a", "-m"};
  const CommandLine line = parseCommandLine(words.size(), words.data());
  EXPECT_EQ(line.options.url, "http://a");
  EXPECT_EQ(line.options.directory, "-m");
}

TEST(CommandWith, LeavesAnUnknownAddressToTheUser) {
  Options options;
  options.directory = "m";
  EXPECT_EQ(commandWith("", options), "mtlsync URL m");
}

}  // namespace
}  // namespace mtlsync
