#include "host/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/pages_file.h"
#include "host/cli/usage.h"
#include "testing/temp_directory.h"
#include "version.h"

namespace vantoki {
namespace {

// Parses the words as a command line; answers the error, or "" with
// *options filled in.
std::string parse(std::vector<std::string> words, Options* options) {
  std::vector<char*> argv;
  static char program[] = "vantoki-host";
  argv.push_back(program);
  for (std::string& word : words) argv.push_back(&word[0]);
  std::string error;
  *options = Options();
  parseOptions(static_cast<int>(argv.size()), argv.data(), options, &error);
  return error;
}

TEST(ParseOptions, OptionsStandAnywhereAndTakeValuesBothWays) {
  Options o;
  EXPECT_EQ("",
            parse({"a.html", "--raw", "--dir", "d", "b.html", "--plugin=p.so",
                   "--every=1.5", "--count", "3", "--timeout=2", "--max-bytes",
                   "100", "--quiet", "--cacert", "ca.pem"},
                  &o));
  EXPECT_EQ((std::vector<std::string>{"a.html", "b.html"}), o.pages);
  EXPECT_EQ(Format::kRaw, o.format());
  EXPECT_EQ("d", o.dir);
  EXPECT_EQ("p.so", o.plugin);
  EXPECT_EQ(1.5, o.every);
  EXPECT_EQ(3, o.count);
  EXPECT_EQ(2.0, o.download.timeoutSeconds);
  EXPECT_EQ(100u, o.download.maxBytes);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ("ca.pem", o.download.caFile);
  EXPECT_EQ(3, o.rounds());
}

TEST(ParseOptions, RoundsDefaultsAndValues) {
  Options o;
  EXPECT_EQ("", parse({"a"}, &o));
  EXPECT_EQ(1, o.rounds());
  EXPECT_EQ(kDefaultTimeoutSeconds, o.download.timeoutSeconds);
  EXPECT_EQ(kDefaultMaxBytes, o.download.maxBytes);
  EXPECT_FALSE(o.every.has_value());
  EXPECT_FALSE(o.count.has_value());
  EXPECT_EQ("", parse({"a", "--every", "600"}, &o));
  EXPECT_EQ(0, o.rounds()) << "forever";
  EXPECT_EQ("", parse({"a", "--every", "0.5", "--count", "2"}, &o));
  EXPECT_EQ(2, o.rounds());
}

TEST(ParseOptions, DoubleDashAndStandardInput) {
  Options o;
  EXPECT_EQ("", parse({"--", "--raw", "-"}, &o));
  EXPECT_EQ((std::vector<std::string>{"--raw", "-"}), o.pages);
  EXPECT_EQ(Format::kText, o.format());
  EXPECT_EQ("", parse({"-h"}, &o));
  EXPECT_TRUE(o.help);
  EXPECT_EQ("", parse({"-V"}, &o));
  EXPECT_TRUE(o.version);
  EXPECT_EQ("", parse({"--settings"}, &o));
  EXPECT_TRUE(o.settings);
  EXPECT_EQ("", parse({"-q", "--atom", "-o", "feed.xml", "a"}, &o));
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ("feed.xml", o.output);
}

TEST(ParseOptions, TheUserAgentIsPrintableAsciiText) {
  Options o;
  EXPECT_EQ("", parse({"a"}, &o));
  EXPECT_EQ(std::string("vantoki-host/") + VANTOKI_VERSION,
            o.download.userAgent);
  EXPECT_EQ("",
            parse({"--user-agent", "reader/2 (+mail@example.jp) ~", "a"}, &o));
  EXPECT_EQ("reader/2 (+mail@example.jp) ~", o.download.userAgent);
  const char* const refused[] = {"a\r\nX-Evil: 1", "tab\there", "\x7f",
                                 "caf\xc3\xa9"};
  for (const char* text : refused) {
    EXPECT_EQ("--user-agent wants TEXT of printable ASCII characters",
              parse({"--user-agent", text, "a"}, &o))
        << text;
  }
  EXPECT_EQ("--user-agent wants TEXT, not an empty value",
            parse({"--user-agent=", "a"}, &o));
}

TEST(ParseOptions, TheUsageTextShowsTheDefaultsThatApply) {
  const std::string usage = usageText();
  EXPECT_NE(std::string::npos, usage.find("connecting included (30)\n"));
  EXPECT_NE(std::string::npos,
            usage.find("N bytes (" + std::to_string(kDefaultMaxBytes) + ")"));
}

TEST(ParseOptions, NumbersAreDecimalDigitsWithinTheirBounds) {
  struct Case {
    std::vector<std::string> words;
    std::string error;  // how the error begins; "" for none
  };
  const std::vector<Case> cases = {
      {{"--every", "0.5"}, ""},
      {{"--every", "1000000000"}, ""},
      {{"--every", "1000000000.5"},
       "--every 1000000000.5 is too large (at most 1000000000)"},
      {{"--timeout", "10000000000"},
       "--timeout 10000000000 is too large (at most 1000000000)"},
      {{"--every", "99999999999999999999999999999999999999"},
       "--every 99999999999999999999999999999999999999 is too large"},
      {{"--count", "1000000000"}, ""},
      {{"--count", "2147483648"},
       "--count 2147483648 is too large (at most 1000000000)"},
      {{"--count", "18446744073709551616"},
       "--count 18446744073709551616 is too large"},
      {{"--max-bytes", "9223372036854775807"}, ""},
      {{"--max-bytes", "9223372036854775808"},
       "--max-bytes 9223372036854775808 is too large (at most "
       "9223372036854775807)"},
      {{"--every", "1e3"}, "--every wants a number of seconds in decimal"},
      {{"--every", "0x10"}, "--every wants a number of seconds in decimal"},
      {{"--every", "nan"}, "--every wants a number of seconds in decimal"},
      {{"--every", ".5"}, "--every wants a number of seconds in decimal"},
      {{"--every", "5."}, "--every wants a number of seconds in decimal"},
      {{"--every", "1.2.3"}, "--every wants a number of seconds in decimal"},
      {{"--every", "0.0"}, "--every wants a number of seconds above 0"},
      {{"--count", "1e3"}, "--count wants a whole number in decimal digits"},
      {{"--count", "0x10"}, "--count wants a whole number in decimal digits"},
      {{"--count", "00"}, "--count wants a whole number of at least 1"},
      {{"--count", "007"}, ""},
  };
  for (const Case& c : cases) {
    Options o;
    std::vector<std::string> words = c.words;
    words.push_back("a");
    const std::string error = parse(words, &o);
    EXPECT_EQ(c.error, error.substr(0, c.error.size())) << c.words[1];
    EXPECT_EQ(c.error.empty(), error.empty()) << c.words[1] << ": " << error;
  }
}

TEST(ParseOptions, SettingsTakesOnlyWhereThePluginAndTheFolderAre) {
  Options o;
  EXPECT_EQ("", parse({"--settings", "--dir", "d", "--plugin=p.so"}, &o));
  EXPECT_EQ("--settings takes no page, not 'a'",
            parse({"--settings", "a"}, &o));
  EXPECT_EQ("--settings takes only --plugin and --dir, not --json",
            parse({"--json", "--settings"}, &o));
  EXPECT_EQ("--settings takes only --plugin and --dir, not --timeout",
            parse({"--settings", "--timeout", "5"}, &o));
  EXPECT_EQ("", parse({"--settings", "--json", "--help"}, &o)) << "help wins";
  EXPECT_EQ("--dir wants DIR, not an empty value", parse({"a", "--dir="}, &o));
  EXPECT_EQ("--plugin wants PATH, not an empty value",
            parse({"--plugin", "", "a"}, &o));
}

TEST(ParseOptions, UsageErrors) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"--raw"},
      {"a", "--frobnicate"},
      {"a", "--dir"},
      {"a", "--raw=1"},
      {"a", "--raw", "--json"},
      {"a", "--count", "0"},
      {"a", "--count", "-2"},
      {"a", "--count", "2x"},
      {"a", "--every", "-1"},
      {"a", "--every", "0"},
      {"a", "--every", "soon"},
      {"a", "--timeout", "0"},
      {"a", "--max-bytes", "0"},
      {"-", "-"},
      {"-", "--every", "5"},
      {"-x", "a"},
      {"a", "ftp://host/x"},
      {"--", "FILE:///etc/passwd"},
  };
  for (const auto& line : lines) {
    Options o;
    std::string joined;
    for (const std::string& word : line) joined += word + " ";
    EXPECT_NE("", parse(line, &o)) << joined;
  }
}

TEST(ParseOptions, TheFeedTheStateAndWhatTheyExclude) {
  Options o;
  EXPECT_EQ("", parse({"a", "--atom", "--state", "s.json"}, &o));
  EXPECT_EQ(Format::kAtom, o.format());
  EXPECT_EQ("s.json", o.state);
  EXPECT_EQ("", parse({"a", "--atom", "--every", "600", "--output=f.xml"}, &o));
  EXPECT_EQ("f.xml", o.output);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"a", "--atom", "--raw"}, "--atom and --raw exclude each other"},
      {{"a", "--json", "--atom"}, "--atom and --json exclude each other"},
      {{"a", "--output", "f.xml"}, "--output is for --atom's feed"},
      {{"a", "--atom", "--every", "600"},
       "--atom with --every or a --count above 1 needs --output FILE"},
      {{"a", "--atom", "--count", "2"},
       "--atom with --every or a --count above 1 needs --output FILE"},
      {{"a", "--state="}, "--state wants FILE, not an empty value"},
      // With a state or a feed, a page is one page: given twice, it is
      // refused, also when only its password differs.
      {{"a", "a", "--state", "s"},
       "the page a is given twice (the command line, the command line)"},
      {{"http://u:1@h/", "--atom", "http://u:2@h/"},
       "the page http://u:***@h/ is given twice"},
  };
  for (const auto& c : cases) {
    const std::string error = parse(c.first, &o);
    EXPECT_EQ(c.second, error.substr(0, c.second.size())) << error;
  }
  EXPECT_EQ("", parse({"a", "a"}, &o)) << "without them, as given";
  EXPECT_EQ(2u, o.pages.size());
}

// A state or feed whose name ends in a dot or a space would open a file of
// another name on Windows, beside a lock of its own name: refused on every
// system, before anything is made. A folder's name may end so.
TEST(ParseOptions, AStateOrFeedNameThatWindowsAltersIsRefused) {
  const std::string refused =
      " ends in a dot or a space, which Windows drops from a file's name: "
      "name the file without them";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"a", "--state", "st.json."}, "--state st.json."},
      {{"a", "--state", "st.json "}, "--state st.json "},
      {{"a", "--state", "dir/st.json. ."}, "--state dir/st.json. ."},
      {{"a", "--state", "..."}, "--state ..."},
      {{"a", "--atom", "--output", "feed.xml."}, "--output feed.xml."},
      {{"a", "--atom", "--state", "s", "-o", "f "}, "--output f "},
  };
  Options o;
  for (const auto& c : cases) {
    EXPECT_EQ(c.second + refused, parse(c.first, &o));
  }
  for (const char* kept : {"dir./st.json", "dir /st.json", "st.json"}) {
    EXPECT_EQ("", parse({"a", "--state", kept}, &o)) << kept;
  }
}

// A --pages file: its pages after the command line's, in order.
TEST(ParseOptions, APagesFileAddsItsLinesAfterTheCommandLine) {
  testing::TempDirectory dir;
  const std::string list = dir.path() + "/pages.txt";
  dir.write("pages.txt",
            "\xEF\xBB\xBF# my news\r\n"
            "  https://news.example.jp/  \r\n"
            "\r\n"
            "\t#  indented comment\n"
            "local page.html\t\n"
            "http://news.example.jp/#top");
  Options o;
  EXPECT_EQ("", parse({"first.html", "--pages", list}, &o));
  EXPECT_EQ((std::vector<std::string>{"first.html", "https://news.example.jp/",
                                      "local page.html",
                                      "http://news.example.jp/#top"}),
            o.pages);
  EXPECT_EQ("", parse({"--pages", list}, &o)) << "a page enough";
  EXPECT_EQ(3u, o.pages.size());
  dir.write("pages.txt", "a.html\nb.html\na.html\n");
  EXPECT_EQ("", parse({"--pages", list}, &o)) << "duplicates as given";
  EXPECT_EQ(3u, o.pages.size());
  EXPECT_EQ("the page a.html is given twice (" + list + " line 1, " + list +
                " line 3)",
            parse({"--pages", list, "--state", "s.json"}, &o));
  EXPECT_EQ(
      "the page b.html is given twice (the command line, " + list + " line 2)",
      parse({"b.html", "--pages", list, "--atom"}, &o));
}

TEST(ParseOptions, APagesFileThatIsRefusedNamesItsLine) {
  testing::TempDirectory dir;
  const std::string list = dir.path() + "/pages.txt";
  const std::string name = "--pages " + list + ": ";
  const std::string none = "it lists no page: list the pages to follow in " +
                           list +
                           ", one a line (a page file's path, or an http:// "
                           "or https:// URL)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.html\r\n - \r\n", "line 2: standard input (-) cannot be listed"},
      {"", none},
      {"# nothing but comments\n\n   \n", none},
      {"a\nftp://bob:pw@host/x\n",
       "line 2: only http and https are supported: ftp://bob:***@host/x"},
      {std::string("a\nb\0c\n", 6), "line 2: a NUL byte is no page"},
      {std::string(kMostPagesFileBytes + 1, 'a'), "larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    dir.write("pages.txt", c.first);
    Options o;
    EXPECT_EQ(name + c.second, parse({"x.html", "--pages", list}, &o));
  }
  Options o;
  const std::string missing = parse({"--pages", dir.path() + "/none"}, &o);
  EXPECT_EQ(0u, missing.find("--pages " + dir.path() + "/none: ")) << missing;
  EXPECT_EQ("", parse({"--pages", dir.path() + "/none", "--help"}, &o))
      << "help wins, and reads no file";
}

TEST(ParseOptions, LandmarksGoToEveryPageWithoutItsOwn) {
  testing::TempDirectory dir;
  const std::string list = dir.path() + "/pages.txt";
  dir.write("pages.txt",
            "own.html\nnews-start: N\nheadline-start: S\nheadline-end: E\n"
            "listed.html\n");
  const std::vector<std::string> marks = {"--news-start", "<ul>",
                                          "--headline-start=<li>",
                                          "--headline-end", "</li>"};
  std::vector<std::string> words = marks;
  words.insert(words.end(), {"first.html", "--pages", list});
  Options o;
  EXPECT_EQ("", parse(words, &o));
  ASSERT_EQ(3u, o.pageLandmarks.size());
  for (std::size_t i : {0, 2}) {
    EXPECT_EQ("<ul>", o.pageLandmarks[i].of(Landmark::kNewsStart));
    EXPECT_EQ("<li>", o.pageLandmarks[i].of(Landmark::kHeadlineStart));
    EXPECT_EQ("</li>", o.pageLandmarks[i].of(Landmark::kHeadlineEnd));
  }
  EXPECT_EQ("N", o.pageLandmarks[1].of(Landmark::kNewsStart));
  EXPECT_EQ("E", o.pageLandmarks[1].of(Landmark::kHeadlineEnd));
  // Without the command line's, only the page with its own has any.
  EXPECT_EQ("", parse({"first.html", "--pages", list}, &o));
  EXPECT_FALSE(o.pageLandmarks[0].given());
  EXPECT_TRUE(o.pageLandmarks[1].given());
  EXPECT_FALSE(o.pageLandmarks[2].given());
}

TEST(ParseOptions, LandmarkUsageErrors) {
  const struct {
    std::vector<std::string> words;
    std::string why;
  } cases[] = {
      {{"a.html", "--news-start", "<ul>"},
       "--news-start, --headline-start and --headline-end go together: "
       "--headline-start is missing"},
      {{"a.html", "--news-start", "<ul>", "--headline-start", "<li>"},
       "--news-start, --headline-start and --headline-end go together: "
       "--headline-end is missing"},
      {{"a.html", "--headline-end", "x"},
       "--news-start, --headline-start and --headline-end go together: "
       "--news-start is missing"},
      {{"a.html", "--news-start", "\xFF", "--headline-start", "<li>",
        "--headline-end", "</li>"},
       "--news-start: a landmark is UTF-8 text"},
      {{"a.html", "--news-start=", "--headline-start", "<li>", "--headline-end",
        "</li>"},
       "--news-start wants TEXT, not an empty value"},
      {{"a.html", "--show-landmarks"},
       "--show-landmarks: the page a.html has no landmarks (--news-start, "
       "--headline-start and --headline-end, or its own in the --pages "
       "file)"},
  };
  for (const auto& c : cases) {
    Options o;
    EXPECT_EQ(c.why, parse(c.words, &o));
  }
  const std::vector<std::string> marks = {
      "a.html",           "--show-landmarks",
      "--news-start",     "n",
      "--headline-start", "s",
      "--headline-end",   "e"};
  Options o;
  EXPECT_EQ("", parse(marks, &o));
  EXPECT_TRUE(o.showLandmarks);
  for (const std::vector<std::string>& other :
       std::vector<std::vector<std::string>>{{"--raw"},
                                             {"--json"},
                                             {"--atom"},
                                             {"--state", "s.json"},
                                             {"--every", "60"},
                                             {"--count", "2"}}) {
    std::vector<std::string> words = marks;
    words.insert(words.end(), other.begin(), other.end());
    EXPECT_EQ("--show-landmarks and " + other[0] + " exclude each other",
              parse(words, &o));
  }
}

}  // namespace
}  // namespace vantoki
