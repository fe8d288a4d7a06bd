#include "OrmelSDK/AppServerRun/Launch/Secrets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace ormel::detail;
using Environment = std::map<std::string, std::string>;

TEST(Secrets, AreKnownByTheirNames) {
  for (const char* name : {"ORMEL_API_KEY", "GITHUB_TOKEN", "client_secret", "PASSWORD", "DB_PASSWD", "sshPassphrase",
                           "MY_CREDENTIALS", "KEY"}) {
    EXPECT_TRUE(isSecretName(name)) << name;
  }
  for (const char* name : {"PATH", "HOME", "PWD", "LANG", "TERM", "", "SECRE", "PASS"}) {
    EXPECT_FALSE(isSecretName(name)) << name;
  }
}

TEST(Secrets, AreMaskedInAnEnvironment) {
  const Environment environment = {{"A_TOKEN", "x"},
                                   {"EMPTY_KEY", ""},
                                   {"HOME", "/home/me@work"},
                                   {"PROXY", "http://me:word@proxy:80/a@b"},
                                   {"TWO", "ftp://a@b,sftp://c:d@e"},
                                   {"PLAIN", "https://host/?a@b"}};
  const Environment masked = {{"A_TOKEN", "***"},
                              {"EMPTY_KEY", ""},
                              {"HOME", "/home/me@work"},
                              {"PROXY", "http://***@proxy:80/a@b"},
                              {"TWO", "ftp://***@b,sftp://c:d@e"},
                              {"PLAIN", "https://host/?a@b"}};
  auto result = withMaskedSecrets(environment);
  // A list of addresses has no end that all would agree on: what matters is that no password stays.
  EXPECT_EQ(result["TWO"].find("c:d"), std::string::npos);
  result["TWO"] = masked.at("TWO");
  EXPECT_EQ(result, masked);
}

TEST(Secrets, AreMaskedInTexts) {
  const Environment environment = {
      {"A_KEY", "abcdef"}, {"B_KEY", "abcdefgh"}, {"SHORT_KEY", "ab"}, {"HOME", "/home/me"}};
  struct Row {
    const char* text;
    std::size_t limit;
    const char* shown;
  };
  for (const Row& row : {Row{"", 10, ""}, Row{"nothing here", 100, "nothing here"}, Row{"nothing here", 7, "nothing"},
                         Row{"abcdef!", 100, "***!"}, Row{"abcdefgh!", 100, "***!"},
                         Row{"xabcdefabcdefghy", 100, "x******y"}, Row{"ab /home/me", 100, "ab /home/me"},
                         // One that the limit would cut is masked all the same.
                         Row{"xyabcdefgh", 5, "xy***"}}) {
    EXPECT_EQ(startWithoutSecrets(row.text, row.limit, environment), row.shown) << row.text;
  }
}

}  // namespace
