// Tests the registry in memory, its filling from the environment, and the expansion of environment
// variables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf.h"
#include "platform/win32.h"
#include "qutils/system_proxy.h"

namespace {

using Platform::duplicateAsUtf8;

constexpr LPCWSTR kInternetSettings =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

const BYTE* bytes(const void* data) {
  return static_cast<const BYTE*>(data);
}

class PosixRegistry : public testing::Test {
 protected:
  PosixRegistry() { EXPECT_EQ(create(HKEY_CURRENT_USER, u"test", key_), 0); }
  ~PosixRegistry() override {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, u"test");
  }

  static LSTATUS create(HKEY base, LPCWSTR path, HKEY& key, DWORD* disposition = nullptr) {
    return RegCreateKeyExW(base, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &key, disposition);
  }
  static LSTATUS open(LPCWSTR path, REGSAM access, HKEY& key) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &key);
  }
  LSTATUS set(LPCWSTR name, DWORD type, const std::string& data) {
    return RegSetValueExW(key_, name, 0, type, bytes(data.data()), static_cast<DWORD>(data.size()));
  }

  HKEY key_ = nullptr;
};

TEST_F(PosixRegistry, TellsTypeAndSizeOfAValue) {
  ASSERT_EQ(set(u"Name", REG_BINARY, "12345"), 0);
  DWORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, &type, nullptr, &size), 0);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 5U);
  EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(PosixRegistry, GivesTheDataOfAValue) {
  ASSERT_EQ(set(u"Name", REG_BINARY, "12345"), 0);
  BYTE data[8] = "xxxxxxx";
  DWORD size = sizeof(data);
  EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, nullptr, data, &size), 0);
  EXPECT_EQ(size, 5U);
  EXPECT_EQ(std::memcmp(data, "12345xx", 8), 0);
}

TEST_F(PosixRegistry, WritesNothingIntoABufferThatIsTooSmall) {
  ASSERT_EQ(set(u"Name", REG_BINARY, "12345"), 0);
  BYTE data[8] = "xxxxxxx";
  DWORD size = 4;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, &type, data, &size), 234);
  EXPECT_EQ(size, 5U);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::memcmp(data, "xxxxxxx", 8), 0);
}

TEST_F(PosixRegistry, KeepsAValueWithoutData) {
  ASSERT_EQ(RegSetValueExW(key_, u"Name", 0, REG_NONE, nullptr, 0), 0);
  DWORD size = 7;
  EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 0U);
}

TEST_F(PosixRegistry, ReplacesAValueWhateverTheCaseOfItsName) {
  ASSERT_EQ(set(u"Name", REG_BINARY, "1"), 0);
  ASSERT_EQ(set(u"nAME", REG_BINARY, "22"), 0);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key_, u"NAME", nullptr, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 2U);
}

TEST_F(PosixRegistry, TheAbsentNameIsTheEmptyOne) {
  ASSERT_EQ(set(nullptr, REG_BINARY, "default"), 0);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key_, u"", nullptr, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 7U);
}

TEST_F(PosixRegistry, ReportsAMissingValue) {
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key_, u"Nothing", nullptr, nullptr, nullptr, &size), 2);
  EXPECT_EQ(RegDeleteValueW(key_, u"Nothing"), 2);
}

TEST_F(PosixRegistry, DeletesAValue) {
  ASSERT_EQ(set(u"Name", REG_BINARY, "1"), 0);
  EXPECT_EQ(RegDeleteValueW(key_, u"NAME"), 0);
  EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, nullptr, nullptr, nullptr), 2);
}

TEST_F(PosixRegistry, RefusesInvalidArguments) {
  BYTE data[1] = {};
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, nullptr, data, nullptr), 87);
  EXPECT_EQ(RegQueryValueExW(key_, u"Name", &reserved, nullptr, nullptr, nullptr), 87);
  EXPECT_EQ(RegSetValueExW(key_, u"Name", 0, REG_BINARY, nullptr, 1), 87);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"test", 0, KEY_READ, nullptr), 87);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"test", 0, nullptr, 0, KEY_READ, nullptr, nullptr,
                            nullptr),
            87);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, nullptr), 87);
}

TEST_F(PosixRegistry, TellsWhetherAKeyWasMade) {
  HKEY child = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(create(key_, u"a\\b", child, &disposition), 0);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(child);
  ASSERT_EQ(create(key_, u"A\\B", child, &disposition), 0);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(child);
}

TEST_F(PosixRegistry, OpensKeysWhateverTheCaseOfTheirNames) {
  HKEY child = nullptr;
  ASSERT_EQ(create(key_, u"Child", child), 0);
  RegCloseKey(child);
  ASSERT_EQ(open(u"TEST\\cHILD\\", KEY_READ, child), 0);
  RegCloseKey(child);
}

TEST_F(PosixRegistry, AnEmptyPathIsTheKeyItself) {
  ASSERT_EQ(set(u"Name", REG_BINARY, "1"), 0);
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key_, nullptr, 0, KEY_READ, &same), 0);
  EXPECT_EQ(RegQueryValueExW(same, u"Name", nullptr, nullptr, nullptr, nullptr), 0);
  RegCloseKey(same);
}

TEST_F(PosixRegistry, ReportsAMissingKey) {
  HKEY child = nullptr;
  EXPECT_EQ(open(u"test\\nothing", KEY_READ, child), 2);
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"test\\nothing"), 2);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"nothing\\below"), 2);
}

TEST_F(PosixRegistry, DeniesWhatAKeyWasNotOpenedFor) {
  HKEY reader = nullptr;
  ASSERT_EQ(open(u"test", KEY_READ, reader), 0);
  EXPECT_EQ(RegSetValueExW(reader, u"Name", 0, REG_BINARY, nullptr, 0), 5);
  EXPECT_EQ(RegDeleteValueW(reader, u"Name"), 5);
  HKEY child = nullptr;
  EXPECT_EQ(create(reader, u"child", child), 5);
  HKEY writer = nullptr;
  ASSERT_EQ(open(u"test", KEY_WRITE, writer), 0);
  EXPECT_EQ(RegQueryValueExW(writer, u"Name", nullptr, nullptr, nullptr, nullptr), 5);
  RegCloseKey(reader);
  RegCloseKey(writer);
}

TEST_F(PosixRegistry, KnowsHandlesThatAreNotOpen) {
  HKEY child = nullptr;
  ASSERT_EQ(create(key_, u"child", child), 0);
  EXPECT_EQ(RegCloseKey(child), 0);
  EXPECT_EQ(RegCloseKey(child), 6);
  EXPECT_EQ(RegQueryValueExW(child, u"Name", nullptr, nullptr, nullptr, nullptr), 6);
  EXPECT_EQ(RegSetValueExW(child, u"Name", 0, REG_BINARY, nullptr, 0), 6);
  EXPECT_EQ(RegDeleteValueW(child, u"Name"), 6);
  EXPECT_EQ(RegDeleteTreeW(child, u"x"), 6);
  HKEY result = nullptr;
  EXPECT_EQ(RegOpenKeyExW(child, u"x", 0, KEY_READ, &result), 6);
  EXPECT_EQ(RegOpenKeyExW(nullptr, u"x", 0, KEY_READ, &result), 6);
  EXPECT_EQ(create(child, u"x", result), 6);
}

TEST_F(PosixRegistry, ClosingTheRootDoesNothing) {
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 0);
  HKEY again = nullptr;
  EXPECT_EQ(open(u"test", KEY_READ, again), 0);
  RegCloseKey(again);
}

TEST_F(PosixRegistry, AHandleOutlivesItsKeyButFindsNothing) {
  HKEY child = nullptr;
  ASSERT_EQ(create(key_, u"a\\b", child), 0);
  EXPECT_EQ(RegDeleteTreeW(key_, u"a"), 0);
  EXPECT_EQ(RegQueryValueExW(child, u"Name", nullptr, nullptr, nullptr, nullptr), 1018);
  EXPECT_EQ(RegCloseKey(child), 0);
  EXPECT_EQ(open(u"test\\a", KEY_READ, child), 2);
}

TEST_F(PosixRegistry, DeletesAKeyDeepDown) {
  HKEY child = nullptr;
  ASSERT_EQ(create(key_, u"a\\b\\c", child), 0);
  RegCloseKey(child);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"test\\a\\b"), 0);
  EXPECT_EQ(open(u"test\\a\\b", KEY_READ, child), 2);
  EXPECT_EQ(open(u"test\\a", KEY_READ, child), 0);
  RegCloseKey(child);
}

TEST_F(PosixRegistry, IsUsedBySeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([] {
      for (int round = 0; round < 500; ++round) {
        HKEY key = nullptr;
        ASSERT_EQ(create(HKEY_CURRENT_USER, u"test\\shared", key), 0);
        ASSERT_EQ(RegSetValueExW(key, u"Name", 0, REG_DWORD, bytes(&round), sizeof(round)), 0);
        int number = -1;
        DWORD size = sizeof(number);
        ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                                   &size),
                  0);
        ASSERT_GE(number, 0);
        ASSERT_EQ(RegCloseKey(key), 0);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
}

// The environment is read once, so these run in processes of their own.
class PosixRegistryFillingDeathTest : public testing::Test {
 protected:
  PosixRegistryFillingDeathTest() { testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

void setProxies(const char* http, const char* bypass) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                           "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "REQUEST_METHOD"}) {
    unsetenv(name);
  }
  if (http != nullptr) setenv("http_proxy", http, 1);
  if (bypass != nullptr) setenv("no_proxy", bypass, 1);
}

// Ends the process with what the settings say.
[[noreturn]] void finishWithSettings() {
  QUtils::SystemProxySettings settings;
  const bool failed = static_cast<bool>(QUtils::readSystemProxySettings(settings, true));
  std::fprintf(stderr, "<failed %d, enabled %u, http \"%s\", bypass \"%s\">\n", failed ? 1 : 0,
               static_cast<unsigned>(settings.enabled), settings.httpProxy.text(),
               settings.bypassText.text());
  std::_Exit(0);
}

[[noreturn]] void readTheEnvironment() {
  setProxies("http://user:secret@proxy.lan:3128/", "example.com, *");
  finishWithSettings();
}

TEST_F(PosixRegistryFillingDeathTest, TheInternetSettingsComeFromTheEnvironment) {
  EXPECT_EXIT(readTheEnvironment(), testing::ExitedWithCode(0),
              "<failed 0, enabled 1, http \"http://proxy.lan:3128\", bypass "
              "\"example.com;\\*.example.com;\\*\">");
}

[[noreturn]] void readAnEmptyEnvironment() {
  setProxies(nullptr, nullptr);
  finishWithSettings();
}

TEST_F(PosixRegistryFillingDeathTest, WithoutVariablesTheProxyIsOff) {
  EXPECT_EXIT(readAnEmptyEnvironment(), testing::ExitedWithCode(0),
              "<failed 0, enabled 0, http \"\", bypass \"\">");
}

[[noreturn]] void changeTheEnvironment() {
  setProxies("first:1", nullptr);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_READ, &key) != 0) std::_Exit(1);
  setProxies("second:2", nullptr);
  finishWithSettings();
}

TEST_F(PosixRegistryFillingDeathTest, TheEnvironmentIsReadOnce) {
  EXPECT_EXIT(changeTheEnvironment(), testing::ExitedWithCode(0), "http \"http://first:1\"");
}

[[noreturn]] void openAnotherKeyFirst() {
  setProxies("first:1", nullptr);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft", 0, KEY_READ, &key) != 0) {
    std::_Exit(1);
  }
  setProxies("second:2", nullptr);
  finishWithSettings();
}

TEST_F(PosixRegistryFillingDeathTest, TheEnvironmentIsReadWhenTheKeyIsFirstOpened) {
  EXPECT_EXIT(openAnotherKeyFirst(), testing::ExitedWithCode(0), "http \"http://second:2\"");
}

[[noreturn]] void deleteTheKeyFirst() {
  setProxies("first:1", nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, kInternetSettings);
  finishWithSettings();
}

TEST_F(PosixRegistryFillingDeathTest, ADeletedKeyStaysDeleted) {
  EXPECT_EXIT(deleteTheKeyFirst(), testing::ExitedWithCode(0), "<failed 1, enabled 0, http \"\"");
}

class EnvironmentExpansion : public testing::Test {
 protected:
  EnvironmentExpansion() {
    setenv("MTLLIB_TEST_A", "first", 1);
    setenv("MTLLIB_TEST_B", "z\xC3\xB6\xFF", 1);
    setenv("MTLLIB_TEST_EMPTY", "", 1);
    unsetenv("MTLLIB_TEST_NONE");
  }
  ~EnvironmentExpansion() override {
    unsetenv("MTLLIB_TEST_A");
    unsetenv("MTLLIB_TEST_B");
    unsetenv("MTLLIB_TEST_EMPTY");
  }

  static std::string expand(LPCWSTR text) {
    const DWORD size = ExpandEnvironmentStringsW(text, nullptr, 0);
    std::vector<WCHAR> buffer(size + 1, u'x');
    EXPECT_EQ(ExpandEnvironmentStringsW(text, buffer.data(), size), size);
    EXPECT_EQ(buffer[size], u'x');
    return duplicateAsUtf8(buffer.data()).get();
  }
};

TEST_F(EnvironmentExpansion, ReplacesVariables) {
  EXPECT_EQ(expand(u"%MTLLIB_TEST_A%"), "first");
  EXPECT_EQ(expand(u"<%MTLLIB_TEST_A%%MTLLIB_TEST_A%>"), "<firstfirst>");
  EXPECT_EQ(expand(u"<%MTLLIB_TEST_EMPTY%>"), "<>");
}

TEST_F(EnvironmentExpansion, KeepsEveryByteOfAValue) {
  EXPECT_EQ(expand(u"%MTLLIB_TEST_B%"), "z\xC3\xB6\xFF");
}

TEST_F(EnvironmentExpansion, LeavesOtherTextAlone) {
  EXPECT_EQ(expand(u""), "");
  EXPECT_EQ(expand(u"a%b"), "a%b");
  EXPECT_EQ(expand(u"%"), "%");
  EXPECT_EQ(expand(u"%%"), "%%");
  EXPECT_EQ(expand(u"%MTLLIB_TEST_NONE%"), "%MTLLIB_TEST_NONE%");
}

TEST_F(EnvironmentExpansion, AnUnknownNamesEndMayBeginAnother) {
  EXPECT_EQ(expand(u"50%MTLLIB_TEST_NONE%MTLLIB_TEST_A%"), "50%MTLLIB_TEST_NONEfirst");
}

TEST_F(EnvironmentExpansion, WritesNothingWhenTheBufferIsTooSmall) {
  WCHAR buffer[] = {u'x', u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%MTLLIB_TEST_A%", buffer, 5), 6U);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%MTLLIB_TEST_A%", buffer, 6), 6U);
  EXPECT_EQ(buffer[5], u'\0');
}

TEST_F(EnvironmentExpansion, RefusesAnAbsentText) {
  EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, nullptr, 0), 0U);
  EXPECT_EQ(GetLastError(), 87U);
}

}  // namespace
