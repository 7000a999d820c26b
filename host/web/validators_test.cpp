#include "host/web/validators.h"

#include <gtest/gtest.h>

#include <string>

namespace vantoki {
namespace {

TEST(Validators, OnlyWellFormedEntityTagsAreKept) {
  for (const char* tag : {"\"v1\"", "W/\"v1\"", "\"\"", "\"a!#~-_/\""}) {
    EXPECT_TRUE(isWellFormedEtag(tag)) << tag;
  }
  const std::string longest =
      "\"" + std::string(kMostEtagBytes - 2, 'a') + "\"";
  EXPECT_TRUE(isWellFormedEtag(longest));
  for (const std::string& tag : {
           std::string("v1"),        // unquoted
           std::string("\"v1"),      // unclosed
           std::string("\""),        // one quote
           std::string("w/\"v1\""),  // the weak mark in lower case
           std::string("\"x\"\rX-Injected: yes"),  // a bare CR and more
           std::string("\"a b\""),                 // a blank
           std::string("\"a\"b\""),                // a quote inside
           std::string("\"a\tb\""),                // a control
           std::string("\"\x1b[2J\""),             // an escape sequence
           std::string("\"caf\xc3\xa9\""),         // no ASCII
           std::string("\"a\x7f\""),               // DEL
           "\"" + std::string(kMostEtagBytes - 1, 'a') + "\"",  // too long
       }) {
    EXPECT_FALSE(isWellFormedEtag(tag)) << tag;
  }
}

TEST(Validators, OnlyHttpDatesAreKept) {
  EXPECT_TRUE(isHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"));
  EXPECT_TRUE(isHttpDate("Mon, 14 Dec 2026 23:59:60 GMT"));  // a leap second
  for (const char* date : {
           "Sunday, 06-Nov-94 08:49:37 GMT",     // the old RFC 850 form
           "Sun Nov  6 08:49:37 1994",           // C's asctime form
           "Sun, 06 Nov 1994 08:49:37 UTC",      // not GMT
           "Sun, 6 Nov 1994 08:49:37 GMT",       // one digit
           "Sun, 06 Nov 1994 24:00:00 GMT",      // no such hour
           "Sun, 32 Nov 1994 08:49:37 GMT",      // no such day
           "Sun, 06 Nvm 1994 08:49:37 GMT",      // no such month
           "Xyz, 06 Nov 1994 08:49:37 GMT",      // no such day of the week
           "Sun, 06 Nov 1994 08:49:37 GMT\x1b",  // a control after it
           "Sun, 06 Nov 1994 08:49:37 GMT\rX: y",
           "yesterday",
           "",
       }) {
    EXPECT_FALSE(isHttpDate(date)) << date;
  }
}

TEST(Validators, AreKeptForTheirUrlAlone) {
  const Validators v = validatorsOf("http://b/", "\"b1\"", "yesterday");
  EXPECT_EQ("\"b1\"", v.etag);
  EXPECT_EQ("", v.lastModified);
  EXPECT_TRUE(v.applyTo("http://b/"));
  EXPECT_FALSE(v.applyTo("http://a/"));
  const Validators none = validatorsOf("http://b/", "bad", "bad");
  EXPECT_FALSE(none.applyTo("http://b/")) << "nothing to ask with";
}

}  // namespace
}  // namespace vantoki
