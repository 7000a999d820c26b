#include "host/system/url_resolve.h"

#include <gtest/gtest.h>

#include <string>

namespace vantoki {
namespace {

// What resolveUrl gives, "-" for nothing.
std::string resolved(const std::string& base, const std::string& reference) {
  const std::optional<std::string> url = resolveUrl(base, reference);
  return url ? *url : "-";
}

struct Case {
  const char* reference;
  const char* expected;
};

// The examples of RFC 3986, section 5.4, that both systems' parsers give
// alike, against its base.
TEST(ResolveUrl, FollowsTheStandardsExamples) {
  const std::string base = "http://a/b/c/d;p?q";
  const Case cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g/x", "http://g/x"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g/../h", "http://a/b/c/h"},
      {"https://other.example/x?y=1&z=2", "https://other.example/x?y=1&z=2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, resolved(base, c.reference)) << c.reference;
  }
}

TEST(ResolveUrl, GivesOnlyWebAddressesWithAHost) {
  const std::string base = "https://news.example.jp/top/index.html";
  EXPECT_EQ("https://news.example.jp/top/a.html", resolved(base, "a.html"));
  const char* dropped[] = {
      "javascript:alert(1)",
      "JavaScript:alert(1)",
      "mailto:a@example.jp",
      "file:///etc/passwd",
      "ftp://example.jp/x",
      "data:text/html,x",
      "g:h",
      "http://",
  };
  for (const char* reference : dropped) {
    EXPECT_EQ("-", resolved(base, reference)) << reference;
  }
  // A base that is not a web address resolves nothing.
  EXPECT_EQ("-", resolved("file:///home/a/page.html", "b.html"));
  EXPECT_EQ("-", resolved("not a url", "b.html"));
}

TEST(ResolveUrl, WithoutABaseOnlyAnAbsoluteLinkStands) {
  EXPECT_EQ("https://example.jp/a", resolved("", "https://example.jp/a"));
  EXPECT_EQ("-", resolved("", "a.html"));
  EXPECT_EQ("-", resolved("", "/a.html"));
}

TEST(ResolveUrl, DropsUserNamesAndPasswords) {
  EXPECT_EQ("https://news.example.jp/a/c",
            resolved("https://user:secret@news.example.jp/a/b", "c"));
  EXPECT_EQ("http://example.jp/x",
            resolved("https://news.example.jp/", "http://me:pw@example.jp/x"));
}

TEST(ResolveUrl, TakesOnlyUrlText) {
  const std::string base = "http://example.jp/";
  EXPECT_EQ("-", resolved(base, ""));
  EXPECT_EQ("-", resolved(base, "a b"));
  EXPECT_EQ("-", resolved(base, "a\tb"));
  EXPECT_EQ("-", resolved(base, "\xE8\xA1\xA8"));
  EXPECT_EQ("http://example.jp/%E8%A1%A8", resolved(base, "%E8%A1%A8"));
  EXPECT_EQ("-", resolved(base, "a" + std::string(kMostUrlBytes, 'b')));
  const std::string longest = "/" + std::string(kMostUrlBytes - 30, 'c');
  EXPECT_EQ("http://example.jp" + longest, resolved(base, longest));
}

// A host that the parser decodes from percent-encoded bytes comes out as
// URL text again, or not at all: never as raw bytes.
TEST(ResolveUrl, AnswersAPercentEncodedHostAsUrlTextOrNothing) {
  const std::string base = "http://example.jp/a/";
  const std::string minato =
      resolved(base, "http://%E3%81%BF%E3%81%AA%E3%81%A8.example/news/1.html");
  EXPECT_TRUE(minato == "-" || isUrlText(minato)) << minato;
  const char* bytes[] = {"//%FF/", "http://%FF%FE.example/", "//%00/x",
                         "//a%0Ab/"};
  for (const char* reference : bytes) {
    const std::string answer = resolved(base, reference);
    EXPECT_TRUE(answer == "-" || isUrlText(answer)) << reference << answer;
  }
}

// What resolveUrl answers is a link in one form: resolved on its own, it
// answers itself again, whatever the parser decodes or drops on the way.
TEST(ResolveUrl, AnAnswerResolvesToItselfAgain) {
  const char* links[][2] = {
      {"", "https:/%32"},
      {"", "http://%31%32%37.0.0.1/a"},
      {"http://u:/u:amxn--jmple.jp/", "#"},
      {"http://a/b?q#f", "#"},
      {"http://a/b?q#f", "#s"},
  };
  for (const auto& link : links) {
    const std::string answer = resolved(link[0], link[1]);
    EXPECT_EQ(answer, resolved("", answer)) << link[0] << " " << link[1];
  }
  EXPECT_EQ("http://a/b?q", resolved("http://a/b?q#f", "#"));
}

}  // namespace
}  // namespace vantoki
