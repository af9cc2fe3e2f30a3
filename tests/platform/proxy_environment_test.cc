// Tests the proxy variables of the environment as Internet settings.
#include "platform/posix/proxy_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using posix::InternetSettings;
using Variables = std::map<std::string, std::string>;

InternetSettings translate(const Variables& variables) {
  return posix::internetSettingsFromEnvironment([&](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found != variables.end() ? found->second.c_str() : nullptr;
  });
}

std::string serverFor(const Variables& variables) {
  return translate(variables).proxyServer;
}

// The "ProxyServer" that a value of http_proxy gives.
std::string serverForHttp(const std::string& value) {
  return serverFor({{"http_proxy", value}});
}

std::string bypassFor(const std::string& value) {
  return translate({{"no_proxy", value}}).proxyOverride;
}

TEST(ProxyEnvironment, WithoutVariablesNoProxyIsSet) {
  const InternetSettings settings = translate({});
  EXPECT_EQ(settings.proxyEnable, 0U);
  EXPECT_EQ(settings.proxyServer, "");
  EXPECT_EQ(settings.proxyOverride, "");
}

TEST(ProxyEnvironment, EachVariableHasAnEntry) {
  const InternetSettings settings =
      translate({{"http_proxy", "http://a:1"}, {"https_proxy", "http://b:2"}});
  EXPECT_EQ(settings.proxyEnable, 1U);
  EXPECT_EQ(settings.proxyServer, "http=a:1;https=b:2;");
}

TEST(ProxyEnvironment, HttpAloneSetsTheHttpEntryOnly) {
  EXPECT_EQ(serverFor({{"http_proxy", "http://a:1"}}), "http=a:1;");
}

TEST(ProxyEnvironment, HttpsAloneSetsTheHttpsEntryOnly) {
  const InternetSettings settings = translate({{"https_proxy", "http://b:2"}});
  EXPECT_EQ(settings.proxyEnable, 1U);
  EXPECT_EQ(settings.proxyServer, "https=b:2;");
}

TEST(ProxyEnvironment, AllFillsWhatIsUnset) {
  EXPECT_EQ(serverFor({{"all_proxy", "http://c:3"}}), "http=c:3;https=c:3;");
  EXPECT_EQ(serverFor({{"all_proxy", "c:3"}, {"http_proxy", "a:1"}}), "http=a:1;https=c:3;");
  EXPECT_EQ(serverFor({{"all_proxy", "c:3"}, {"https_proxy", "b:2"}}), "http=c:3;https=b:2;");
}

TEST(ProxyEnvironment, UpperCaseNamesCountToo) {
  EXPECT_EQ(serverFor({{"HTTP_PROXY", "a:1"}, {"HTTPS_PROXY", "b:2"}}), "http=a:1;https=b:2;");
  EXPECT_EQ(serverFor({{"ALL_PROXY", "c:3"}}), "http=c:3;https=c:3;");
  EXPECT_EQ(translate({{"NO_PROXY", "x"}}).proxyOverride, "x;*.x");
}

TEST(ProxyEnvironment, LowerCaseNamesWin) {
  EXPECT_EQ(serverFor({{"HTTP_PROXY", "A:1"}, {"http_proxy", "a:1"}}), "http=a:1;");
  EXPECT_EQ(serverFor({{"HTTPS_PROXY", "B:2"}, {"https_proxy", "b:2"}}), "https=b:2;");
  EXPECT_EQ(serverFor({{"ALL_PROXY", "C:3"}, {"all_proxy", "c:3"}}), "http=c:3;https=c:3;");
  EXPECT_EQ(translate({{"NO_PROXY", "X"}, {"no_proxy", "x"}}).proxyOverride, "x;*.x");
}

TEST(ProxyEnvironment, AnEmptyVariableCountsAsUnset) {
  EXPECT_EQ(translate({{"http_proxy", ""}, {"https_proxy", " "}, {"all_proxy", ""}}).proxyEnable,
            0U);
  EXPECT_EQ(serverFor({{"http_proxy", ""}, {"HTTP_PROXY", "a:1"}}), "http=a:1;");
  EXPECT_EQ(serverFor({{"http_proxy", ""}, {"all_proxy", "c:3"}}), "http=c:3;https=c:3;");
}

TEST(ProxyEnvironment, UnderCgiTheUpperCaseHttpVariableIsTheClients) {
  EXPECT_EQ(translate({{"HTTP_PROXY", "evil:1"}, {"REQUEST_METHOD", "GET"}}).proxyEnable, 0U);
  EXPECT_EQ(translate({{"HTTP_PROXY", "evil:1"}, {"REQUEST_METHOD", ""}}).proxyEnable, 0U);
  EXPECT_EQ(serverFor({{"HTTP_PROXY", "evil:1"}, {"http_proxy", "a:1"}, {"REQUEST_METHOD", "GET"}}),
            "http=a:1;");
  EXPECT_EQ(serverFor({{"HTTPS_PROXY", "b:2"}, {"ALL_PROXY", "c:3"}, {"REQUEST_METHOD", "GET"}}),
            "http=c:3;https=b:2;");
}

TEST(ProxyEnvironment, TheHttpSchemeIsRemovedInAnyCase) {
  EXPECT_EQ(serverForHttp("http://proxy.lan:3128"), "http=proxy.lan:3128;");
  EXPECT_EQ(serverForHttp("HTTP://proxy.lan:3128"), "http=proxy.lan:3128;");
  EXPECT_EQ(serverForHttp("proxy.lan:3128"), "http=proxy.lan:3128;");
  EXPECT_EQ(serverForHttp("proxy.lan"), "http=proxy.lan;");
}

TEST(ProxyEnvironment, ATrailingSlashIsRemoved) {
  EXPECT_EQ(serverForHttp("http://proxy.lan:3128/"), "http=proxy.lan:3128;");
  EXPECT_EQ(serverForHttp("proxy.lan/"), "http=proxy.lan;");
}

TEST(ProxyEnvironment, APathStaysToBeRefused) {
  EXPECT_EQ(serverForHttp("http://proxy.lan:3128/proxy.pac"), "http=proxy.lan:3128/proxy.pac;");
}

TEST(ProxyEnvironment, BlanksAroundAnAddressAreRemoved) {
  EXPECT_EQ(serverForHttp(" http://proxy.lan:3128\n"), "http=proxy.lan:3128;");
}

TEST(ProxyEnvironment, OtherSchemesStayToBeRefused) {
  EXPECT_EQ(serverForHttp("socks5://proxy.lan:1080"), "http=socks5://proxy.lan:1080;");
  EXPECT_EQ(serverForHttp("https://proxy.lan:443/"), "http=https://proxy.lan:443/;");
  EXPECT_EQ(serverForHttp("://proxy.lan"), "http=://proxy.lan;");
}

TEST(ProxyEnvironment, CredentialsAreDropped) {
  EXPECT_EQ(serverForHttp("http://user:secret@proxy.lan:3128"), "http=proxy.lan:3128;");
  EXPECT_EQ(serverForHttp("http://user:secret@proxy.lan:3128/"), "http=proxy.lan:3128;");
  EXPECT_EQ(serverForHttp("user:secret@proxy.lan:3128"), "http=proxy.lan:3128;");
  EXPECT_EQ(serverForHttp("http://user@proxy.lan"), "http=proxy.lan;");
  EXPECT_EQ(serverForHttp("socks5://user:secret@proxy.lan:1080"), "http=socks5://proxy.lan:1080;");
}

TEST(ProxyEnvironment, NothingIsLeftOfAPasswordWithSpecialCharacters) {
  EXPECT_EQ(serverForHttp("http://user:s/e@c;r=e?t#@proxy.lan:3128"), "http=proxy.lan:3128;");
  EXPECT_EQ(serverForHttp("user:a://b@proxy.lan:3128"), "http=proxy.lan:3128;");
}

TEST(ProxyEnvironment, AnAddressThatIsOnlyCredentialsCountsAsUnset) {
  EXPECT_EQ(translate({{"http_proxy", "http://user:secret@"}}).proxyEnable, 0U);
  EXPECT_EQ(translate({{"http_proxy", "http://"}}).proxyEnable, 0U);
}

TEST(ProxyEnvironment, ASemicolonDoesNotBeginAnotherEntry) {
  EXPECT_EQ(serverForHttp("proxy.lan:1;https=evil:2"), "http=proxy.lan:1/https=evil:2;");
}

TEST(ProxyEnvironment, IPv6ProxiesKeepTheirBrackets) {
  EXPECT_EQ(serverForHttp("http://[::1]:3128/"), "http=[::1]:3128;");
}

TEST(ProxyEnvironment, ABypassListAloneSetsNoProxy) {
  const InternetSettings settings = translate({{"no_proxy", "x"}});
  EXPECT_EQ(settings.proxyEnable, 0U);
  EXPECT_EQ(settings.proxyOverride, "x;*.x");
}

TEST(NoProxy, ADomainStandsForItselfAndItsSubdomains) {
  EXPECT_EQ(bypassFor("example.com"), "example.com;*.example.com");
}

TEST(NoProxy, ALeadingDotMakesNoDifference) {
  EXPECT_EQ(bypassFor(".example.com"), "example.com;*.example.com");
  EXPECT_EQ(bypassFor("..example.com"), "example.com;*.example.com");
}

TEST(NoProxy, EntriesAreSeparatedByCommasOrBlanks) {
  EXPECT_EQ(bypassFor("a,b"), "a;*.a;b;*.b");
  EXPECT_EQ(bypassFor("a b"), "a;*.a;b;*.b");
  EXPECT_EQ(bypassFor(" ,a ,,\t b,\n"), "a;*.a;b;*.b");
}

TEST(NoProxy, WithoutEntriesIsEmpty) {
  EXPECT_EQ(bypassFor(""), "");
  EXPECT_EQ(bypassFor(" , ,"), "");
  EXPECT_EQ(bypassFor(".,..,:80"), "");
}

TEST(NoProxy, APortIsDroppedSoThatEveryPortIsBypassed) {
  EXPECT_EQ(bypassFor("host:8080"), "host;*.host");
  EXPECT_EQ(bypassFor(".example.com:443"), "example.com;*.example.com");
  EXPECT_EQ(bypassFor("10.0.0.1:80"), "10.0.0.1");
}

TEST(NoProxy, TheLoneAsteriskMatchesEverything) {
  EXPECT_EQ(bypassFor("*"), "*");
  EXPECT_EQ(bypassFor(" * "), "*");
  EXPECT_EQ(bypassFor("a,*"), "a;*.a;*");
}

TEST(NoProxy, AnEntryWithAnAsteriskStaysAsGiven) {
  EXPECT_EQ(bypassFor("*.example.com"), "*.example.com");
  EXPECT_EQ(bypassFor("10.*"), "10.*");
}

TEST(NoProxy, OtherWildcardsAreTakenLiterally) {
  EXPECT_EQ(bypassFor("a?b"), "a\\?b;*.a\\?b");
  EXPECT_EQ(bypassFor("a\\b"), "a\\\\b;*.a\\\\b");
  EXPECT_EQ(bypassFor("a[b]c"), "a\\[b\\]c;*.a\\[b\\]c");
  EXPECT_EQ(bypassFor("[ab"), "\\[ab;*.\\[ab");
}

TEST(NoProxy, NothingLiesBelowAnIPv4Address) {
  EXPECT_EQ(bypassFor("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(bypassFor("0.1"), "0.1");
  EXPECT_EQ(bypassFor("1.example"), "1.example;*.1.example");
}

TEST(NoProxy, IPv6AddressesLoseTheirBracketsAndPort) {
  EXPECT_EQ(bypassFor("[::1]"), "::1");
  EXPECT_EQ(bypassFor("[::1]:8080"), "::1");
  EXPECT_EQ(bypassFor("::1"), "::1");
  EXPECT_EQ(bypassFor("fe80::2:1"), "fe80::2:1");
}

TEST(NoProxy, AnEntryWithASemicolonIsLeftOut) {
  EXPECT_EQ(bypassFor("a;*,b"), "b;*.b");
}

}  // namespace
