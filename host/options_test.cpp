/*
 * gtest cases for parseOptions and usageText. The parse helper builds an argv from words, parses
 * it into fresh Options and answers the error text. Each test then checks the fields that were
 * stored or how the error begins.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantoki {
namespace {

// Parses the words as a command line; answers the error, or "" with
// *options filled in.
std::string parse(std::vector<std::string> words, Options* options) {
  // The pointers point into words, the helper's own copy, which lives until parseOptions returns.
  std::vector<char*> argv;
  // Static, so the program name keeps one writable buffer across calls.
  static char program[] = "vantoki-host";
  argv.push_back(program);
  // &word[0] gives the writable char* that main's argv carries.
  for (std::string& word : words) argv.push_back(&word[0]);
  std::string error;
  *options = Options();
  // The bool result is not used: error stays "" when nothing sets it.
  parseOptions(static_cast<int>(argv.size()), argv.data(), options, &error);
  return error;
}

// Pages and options mixed in one line, with values both joined by '=' and given as the next word.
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
  // With both --every and --count given, rounds() follows count.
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
  // --every alone means rounds() answers 0, which stands for forever.
  EXPECT_EQ(0, o.rounds()) << "forever";
  EXPECT_EQ("", parse({"a", "--every", "0.5", "--count", "2"}, &o));
  EXPECT_EQ(2, o.rounds());
}

// After "--", "--raw" is a page, so the format stays text.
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
}

TEST(ParseOptions, TheUsageTextShowsTheDefaultsThatApply) {
  const std::string usage = usageText();
  // Looks for the default that defaultTimeout writes, at the end of the help text for --timeout.
  EXPECT_NE(std::string::npos, usage.find("connecting included (30)\n"));
  EXPECT_NE(std::string::npos,
            usage.find("N bytes (" + std::to_string(kDefaultMaxBytes) + ")"));
}

TEST(ParseOptions, NumbersAreDecimalDigitsWithinTheirBounds) {
  struct Case {
    std::vector<std::string> words;
    std::string error;  // how the error begins; "" for none
  };
  // Each case names the value that is read and how its error must begin.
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
    // A page is added so that the error under test is not "no page given".
    words.push_back("a");
    const std::string error = parse(words, &o);
    // Only the error's opening is compared, as long as the expected text.
    EXPECT_EQ(c.error, error.substr(0, c.error.size())) << c.words[1];
    // A case expecting no error must get none, and a case expecting one must get one.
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
  // With --help in the line, the other options in it give no error.
  EXPECT_EQ("", parse({"--settings", "--json", "--help"}, &o)) << "help wins";
  EXPECT_EQ("--dir wants DIR, not an empty value", parse({"a", "--dir="}, &o));
  EXPECT_EQ("--plugin wants PATH, not an empty value",
            parse({"--plugin", "", "a"}, &o));
}

TEST(ParseOptions, UsageErrors) {
  // Every line here must give some error: no page, an unknown option or letter, a missing or
  // unwanted value, a value out of bounds, standard input named twice or read over several rounds,
  // and a scheme other than http or https, even after "--".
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
    // Only used to name the failing line in the test output.
    for (const std::string& word : line) joined += word + " ";
    EXPECT_NE("", parse(line, &o)) << joined;
  }
}

}  // namespace
}  // namespace vantoki
