// Tests proxies that the environment names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

using testing::HasSubstr;
using testing::Not;

ProcessResult run(const std::string& url, const std::string& variable, const std::string& proxy) {
  const TempDir dir;
  return runProcess({MTLSYNC, "-q", "--retries", "0", url, dir / "copy"},
                    {{variable, proxy}, {"no_proxy", ""}, {"NO_PROXY", ""}});
}

TEST(SystemProxy, ServesHttpsByTheVariableForIt) {
  ScriptedServer proxy;
  proxy.serveStatus("library.invalid:443", 403, "");
  const ProcessResult result = run("https://library.invalid/lib", "https_proxy", proxy.address());
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(proxy.requestLines(), std::vector<std::string>{"CONNECT library.invalid:443"});
  EXPECT_THAT(result.err, HasSubstr(" through the proxy 127.0.0.1:"));
}

TEST(SystemProxy, IsNeverPassedOver) {
  ScriptedServer server;
  for (const std::string way : {"", "module"}) {
    const TempDir dir;
    std::vector<std::string> command{MTLSYNC, "-q", server.address() + "/lib", dir / "copy"};
    if (!way.empty()) command.insert(command.end(), {"--module", MTLSYNC_REAL_MODULE});
    const ProcessResult result = runProcess(
        command,
        {{"http_proxy", "socks5://ada:s3cret@proxy.lan:1080"}, {"no_proxy", ""}, {"NO_PROXY", ""}});
    EXPECT_EQ(result.exitCode, 2) << way;
    EXPECT_THAT(result.err,
                HasSubstr("mtlsync: error: The proxy \"socks5://proxy.lan:1080\" cannot"));
    EXPECT_THAT(result.err, Not(HasSubstr("s3cret")));
  }
  EXPECT_TRUE(server.requestLines().empty());
}

}  // namespace
