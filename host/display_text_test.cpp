#include "host/display_text.h"

#include <gtest/gtest.h>

#include <string>

#include "host/url_text.h"

namespace vantoki {
namespace {

struct Shown {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const Shown& shown, std::ostream* out) { *out << shown.name; }

class TerminalTextTable : public ::testing::TestWithParam<Shown> {};

// Whether text holds a byte or a character that a terminal takes for a
// control: C0 but TAB, DEL, or C1 in UTF-8.
bool holdsControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

TEST_P(TerminalTextTable, EscapesControlsOnceAndKeepsTheRest) {
  const Shown& s = GetParam();
  const std::string shown = terminalText(s.text);
  EXPECT_EQ(s.shown, shown);
  EXPECT_FALSE(holdsControl(shown));
  EXPECT_EQ(shown, terminalText(shown)) << "escaping again changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTextTable,
    ::testing::Values(Shown{"plain", "abc 123", "abc 123"},
                      Shown{"Japanese and TAB", "見出し\tです", "見出し\tです"},
                      Shown{"C0 in caret notation",
                            std::string("\x00\x01\x07\x08\x0a\x0d\x1b\x1f", 8),
                            "^@^A^G^H^J^M^[^_"},
                      Shown{"DEL",
                            "a\x7f"
                            "b",
                            "a^?b"},
                      Shown{"an OSC title", "\x1b]0;pwned\x07", "^[]0;pwned^G"},
                      Shown{"C1 in UTF-8",
                            "\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f\xc2\xa0",
                            "<U+0080><U+0085><U+009B><U+009F>\xc2\xa0"},
                      Shown{"bytes that are no UTF-8",
                            "\x9b"
                            "2J\xff\xc3",
                            "<9B>2J<FF><C3>"},
                      Shown{"overlong and surrogate forms",
                            "\xc0\xaf\xed\xa0\x80", "<C0><AF><ED><A0><80>"},
                      Shown{"four-byte UTF-8 and a shown caret",
                            "\xf0\x9f\x93\xb0^[", "\xf0\x9f\x93\xb0^["}));

TEST(ServerText, CutsLongTextAtACharacterAndSaysItsLength) {
  EXPECT_EQ("short\\", serverText("short\\"));
  const std::string exact(kMostServerTextShown, 'a');
  EXPECT_EQ(exact, serverText(exact));
  // A character of three bytes across the cut is left out whole.
  const std::string text =
      std::string(kMostServerTextShown - 1, 'a') + "\xe3\x81\x82" + "\x1b[2J";
  EXPECT_EQ(std::string(kMostServerTextShown - 1, 'a') + "... (" +
                std::to_string(text.size()) + " bytes)",
            serverText(text));
  // The text stays as it came, controls and all: each output escapes it
  // by its own rules.
  EXPECT_EQ(
      std::string(100, '\x1b') + std::string(100, 'x') + "... (400 bytes)",
      serverText(std::string(100, '\x1b') + std::string(300, 'x')));
  EXPECT_EQ("\x1b[31mred\xc2\x85\xff", serverText("\x1b[31mred\xc2\x85\xff"));
}

TEST(JsonLine, EscapesWhatReadersTakeForLineEndsOrControls) {
  const struct {
    const char* json;
    const char* line;
  } cases[] = {
      {"\"a\xe2\x80\xa8"
       "b\"",
       "\"a\\u2028b\""},  // LINE SEPARATOR
      {"\"a\xe2\x80\xa9"
       "b\"",
       "\"a\\u2029b\""},  // PARAGRAPH SEPARATOR
      {"\"a\xc2\x85"
       "b\"",
       "\"a\\u0085b\""},  // NEXT LINE
      {"\"\xc2\x80\xc2\x9b\x7f\"", "\"\\u0080\\u009b\\u007f\""},
      // Their neighbours stay as they are.
      {"\"\xc2\xa0\xe2\x80\xa7\xe2\x80\xaa\xe3\x81\x82\"",
       "\"\xc2\xa0\xe2\x80\xa7\xe2\x80\xaa\xe3\x81\x82\""},
      {"{\"a\":[1,\"\\u001b\"]}", "{\"a\":[1,\"\\u001b\"]}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, jsonLine(c.json)) << c.json;
}

TEST(UrlText, SchemesAndOtherUrls) {
  EXPECT_EQ("http", schemeOf("HTTP://x/"));
  EXPECT_EQ("svn+ssh", schemeOf("svn+ssh://x"));
  EXPECT_EQ("c", schemeOf("C:\\news.html"));
  EXPECT_EQ("", schemeOf("/a:b"));
  EXPECT_EQ("", schemeOf("1http://x"));
  EXPECT_TRUE(isWebAddress("HTTPS://x"));
  EXPECT_FALSE(isWebAddress("http:x"));
  EXPECT_TRUE(isOtherUrl("ftp://host/x"));
  EXPECT_TRUE(isOtherUrl("File:///etc/passwd"));
  EXPECT_FALSE(isOtherUrl("C://news.html")) << "a drive, not a scheme";
  EXPECT_FALSE(isOtherUrl("http://x/"));
  EXPECT_FALSE(isOtherUrl("news.html"));
  EXPECT_TRUE(isAsciiHost("http://example.jp/例"));
  EXPECT_FALSE(isAsciiHost("http://例え.jp/"));
}

// The names that a missing page file's note takes for a URL without its
// scheme, and the paths it must not.
TEST(UrlText, AddressesWithoutTheirScheme) {
  const struct {
    const char* text;
    bool address;
  } cases[] = {
      {"127.0.0.1:8080/news.html", true},
      {"example.jp/news", true},
      {"news.example.jp/", true},
      {"localhost:8080", true},
      {"localhost:8080/", true},
      {"192.168.0.1/index.html", true},
      {"news.html", false},
      {"pages/news.html", false},
      {"./example.jp/news", false},
      {"/srv/example.jp/news", false},
      {"saved.d/news.html", false},
      {"1.2.3/news", false},
      {"C:/news.html", false},
      {"C:\\news.html", false},
      {"host:/news", false},
      {"host:123456/news", false},
      {"example..jp/news", false},
      {".example.jp/news", false},
      {"例え.jp/news", false},
      {"http://example.jp/news", false},
      {"ftp://example.jp/news", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.address, looksLikeAddressWithoutScheme(c.text)) << c.text;
  }
}

TEST(UrlText, RequestUrlsEncodeWhatFollowsTheHostPart) {
  const char* const cases[][2] = {
      {"http://127.0.0.1:8080/niño.html",
       "http://127.0.0.1:8080/ni%C3%B1o.html"},
      {"http://例え.jp/", "http://例え.jp/"},  // the system converts the host
      {"http://例え.jp", "http://例え.jp"},
      {"https://u:pä@x.jp/a?q=例#ß", "https://u:pä@x.jp/a?q=%E4%BE%8B#%C3%9F"},
      {"http://x.jp?ü", "http://x.jp?%C3%BC"},
      {"http://x.jp/%C3%B1 ok", "http://x.jp/%C3%B1 ok"},  // ASCII as it is
      {"http://x.jp/\xff", "http://x.jp/%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(c[1], requestUrl(c[0])) << c[0];
}

TEST(UrlText, PasswordsAreRedacted) {
  const char* const cases[][2] = {
      {"http://alice:s3cret@host/", "http://alice:***@host/"},
      {"https://alice:s3:c@ret@host:8080/p?q=a@b",
       "https://alice:***@host:8080/p?q=a@b"},
      {"ftp://bob:pw@host", "ftp://bob:***@host"},
      {"http://alice@host/", "http://alice@host/"},
      {"http://host/p@x:y", "http://host/p@x:y"},
      {"http://host:80/", "http://host:80/"},
      {"news:pw@host", "news:pw@host"},
      {"a:b@c.html", "a:b@c.html"},
      // The libraries take any number of slashes after the scheme.
      {"http:///alice:s3cret@host/", "http:///alice:***@host/"},
      {"http:////alice:s3cret@host", "http:////alice:***@host"},
      // A raw "/", "?" or "#" in a password ends the authority early.
      {"http://alice:s3/cret@host/p", "http://alice:***@host/p"},
      {"http://alice:s3?cret@host/", "http://alice:***@host/"},
      {"http://alice:s3#cret@host/", "http://alice:***@host/"},
      {"http://alice:/s3cret@host/", "http://alice:***@host/"},
      {"http:///alice:s3/cret@host/", "http:///alice:***@host/"},
      // A port is no password, nor is an IPv6 address's colon.
      {"http://host:8080/a@b", "http://host:8080/a@b"},
      {"http://[::1]/a@b", "http://[::1]/a@b"},
      {"http://[::1]:80/a:b@c", "http://[::1]:80/a:b@c"},
      {"http://alice:pw@[::1]:80/", "http://alice:***@[::1]:80/"},
      // After an IPv6 address, a colon and no port begin a password; the
      // user information then splits at its first colon, as it does when
      // the redacted text is read again.
      {"http://[::1]x:s3/cret@host/", "http://[:***@host/"},
      {"http://", "http://"},
      {"http:///", "http:///"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c[1], redactedUrl(c[0])) << c[0];
    EXPECT_EQ(c[1], redactedUrl(c[1])) << "redacted twice: " << c[0];
  }
}

// A library's words may quote a URL with its password: a proxy's from the
// environment, the one asked for.
TEST(UrlText, PasswordsInALibrarysWordsAreRedacted) {
  const char* const cases[][2] = {
      {"Unsupported proxy syntax in 'http://puser:ppass@[x'",
       "Unsupported proxy syntax in 'http://puser:***@[x'"},
      {"a http://u:p@h/ and https://v:q@k:1/x.",
       "a http://u:***@h/ and https://v:***@k:1/x."},
      {"proxy=socks5h://u:p@h", "proxy=socks5h://u:***@h"},
      {"<http://u:p/w@h>", "<http://u:***@h>"},
      {"no URL: a://, ://x, http://host/", "no URL: a://, ://x, http://host/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c[1], redactedUrlsIn(c[0])) << c[0];
}

// The server whose downloads are counted together: one per host and port,
// whatever the case, the user or the path.
TEST(UrlText, TheServerOfAWebAddress) {
  const char* const cases[][2] = {
      {"http://News.Example.JP/a", "news.example.jp"},
      {"https://alice:s3cret@news.example.jp:8443?q", "news.example.jp:8443"},
      {"http://a@b@host#x/y", "host"},
      {"http://127.0.0.1:8080", "127.0.0.1:8080"},
      {"ftp://host/x", ""},
      {"page.html", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c[1], serverOf(c[0])) << c[0];
}

}  // namespace
}  // namespace vantoki
