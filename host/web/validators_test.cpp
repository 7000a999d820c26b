#include "host/web/validators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/utc_time.h"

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
  // The last day of each month, and the 29th of February of leap years.
  for (const char* date : {
           "Sat, 31 Jan 2026 00:00:00 GMT",
           "Sat, 28 Feb 2026 00:00:00 GMT",
           "Thu, 29 Feb 2024 00:00:00 GMT",
           "Tue, 29 Feb 2000 00:00:00 GMT",
           "Tue, 31 Mar 2026 00:00:00 GMT",
           "Thu, 30 Apr 2026 00:00:00 GMT",
           "Sun, 31 May 2026 00:00:00 GMT",
           "Tue, 30 Jun 2026 00:00:00 GMT",
           "Fri, 31 Jul 2026 00:00:00 GMT",
           "Mon, 31 Aug 2026 00:00:00 GMT",
           "Wed, 30 Sep 2026 00:00:00 GMT",
           "Sat, 31 Oct 2026 00:00:00 GMT",
           "Mon, 30 Nov 2026 00:00:00 GMT",
           "Thu, 31 Dec 2026 00:00:00 GMT",
       }) {
    EXPECT_TRUE(isHttpDate(date)) << date;
  }
  for (const char* date : {
           "Sunday, 06-Nov-94 08:49:37 GMT",     // the old RFC 850 form
           "Sun Nov  6 08:49:37 1994",           // C's asctime form
           "Sun, 06 Nov 1994 08:49:37 UTC",      // not GMT
           "Sun, 6 Nov 1994 08:49:37 GMT",       // one digit
           "Sun, 06 Nov 1994 24:00:00 GMT",      // no such hour
           "Sun, 32 Nov 1994 08:49:37 GMT",      // no such day
           "Sun, 00 Nov 1994 08:49:37 GMT",      // no day 0
           "Tue, 31 Feb 2026 08:49:37 GMT",      // February has no 31st
           "Thu, 29 Feb 2026 08:49:37 GMT",      // nor a 29th in 2026
           "Thu, 29 Feb 1900 08:49:37 GMT",      // nor in 1900
           "Thu, 31 Apr 2026 08:49:37 GMT",      // April has 30 days
           "Thu, 31 Jun 2026 08:49:37 GMT",      // June too
           "Thu, 31 Sep 2026 08:49:37 GMT",      // September too
           "Thu, 31 Nov 2026 08:49:37 GMT",      // November too
           "Sun, 06 Nov 1994 25:00:00 GMT",      // hour 25
           "Sun, 06 Nov 1994 08:60:00 GMT",      // minute 60
           "Sun, 06 Nov 1994 08:49:61 GMT",      // second 61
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

// Every form of an HTTP date as its time, whatever its day of the week
// says; RFC 850's two-digit year within 50 years of now.
TEST(Validators, HttpDatesOfEveryFormAsTheirTime) {
  constexpr std::int64_t k2026 = 1797328800;  // 2026-12-15T10:00:00Z
  constexpr std::int64_t k2080 = 3502605600;  // 2080-12-28T10:00:00Z
  struct Case {
    const char* text;
    const char* time;  // as utcTextOf writes it; empty: none
    std::int64_t now = k2026;
  };
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37Z"},
      {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37Z"},
      {"Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37Z"},
      {"Sun Nov 06 08:49:37 1994", "1994-11-06T08:49:37Z"},
      {"Wed, 16 Dec 2026 23:59:60 GMT", "2026-12-16T23:59:59Z"},
      {"Wed Dec 16 23:59:60 2026", "2026-12-16T23:59:59Z"},
      {"Wednesday, 16-Dec-26 23:59:60 GMT", "2026-12-16T23:59:59Z"},
      {"Monday, 01-Jan-01 00:00:00 GMT", "2001-01-01T00:00:00Z"},
      {"Saturday, 31-Dec-50 00:00:00 GMT", "2050-12-31T00:00:00Z"},
      // Fifty years ahead at most: then the century before.
      {"Thursday, 31-Dec-76 00:00:00 GMT", "2076-12-31T00:00:00Z"},
      {"Saturday, 31-Dec-77 00:00:00 GMT", "1977-12-31T00:00:00Z"},
      {"Saturday, 31-Dec-77 00:00:00 GMT", "2077-12-31T00:00:00Z", k2080},
      {"Sunday, 31-Dec-30 00:00:00 GMT", "2130-12-31T00:00:00Z", k2080},
      {"Wednesday, 31-Dec-31 00:00:00 GMT", "2031-12-31T00:00:00Z", k2080},
      // A clock past the year 9999 is taken as in it.
      {"Sunday, 06-Nov-94 08:49:37 GMT", "9994-11-06T08:49:37Z", INT64_MAX},
      // A leap day in the year the two digits stand for.
      {"Tuesday, 29-Feb-00 00:00:00 GMT", "2000-02-29T00:00:00Z"},
      {"Thursday, 29-Feb-24 00:00:00 GMT", "2024-02-29T00:00:00Z"},
      {"Thursday, 29-Feb-26 00:00:00 GMT", ""},
      {"Tuesday, 29-Feb-00 00:00:00 GMT", "", k2080},  // 2100
      // Near misses of each form.
      {"Sun, 06-Nov-94 08:49:37 GMT", ""},     // a short day name
      {"Sunday 06-Nov-94 08:49:37 GMT", ""},   // no comma
      {"sunday, 06-Nov-94 08:49:37 GMT", ""},  // names in their case
      {"Sunday, 06-nov-94 08:49:37 GMT", ""},
      {"Funday, 06-Nov-94 08:49:37 GMT", ""},
      {"Sunday, 06-Nov-1994 08:49:37 GMT", ""},
      {"Sunday, 6-Nov-94 08:49:37 GMT", ""},
      {"Sunday, 06-Nov-94 08:49:37 UTC", ""},
      {"Sunday, 06-Nov-94 24:49:37 GMT", ""},
      {"Sunday, 06-Nov-9x 08:49:37 GMT", ""},
      {"Sunday, 06-Nov-94 08:49:37 GMT ", ""},
      {"Sun Nov 6 08:49:37 1994", ""},
      {"Sun Nov  6 08:49:37 1994 GMT", ""},
      {"Sun Nov  0 08:49:37 1994", ""},
      {"Sun Nov 31 08:49:37 1994", ""},
      {"Sun Nov  6 08:61:37 1994", ""},
      {"Sun Nov  6 08.49.37 1994", ""},
      {"SUN Nov  6 08:49:37 1994", ""},
      {"Sun Nov  6 08:49:37 19x4", ""},
      {"Sun Nov x6 08:49:37 1994", ""},
      {"Sun, 06 Nov 1994 08:49:37 UTC", ""},
      {"Sun, 31 Nov 1994 08:49:37 GMT", ""},
      {"Monday", ""},
      {"Sunday, ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::int64_t> seconds = httpDateSeconds(c.text, c.now);
    EXPECT_EQ(c.time, seconds ? utcTextOf(*seconds) : "") << c.text;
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
