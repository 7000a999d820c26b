#include "host/cli/usage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/option_table.h"
#include "host/cli/options.h"
#include "host/run/output.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

// The listing's records, a JSON object a line.
std::vector<nlohmann::json> listedRecords() {
  std::vector<nlohmann::json> records;
  std::istringstream lines(optionListing());
  std::string line;
  while (std::getline(lines, line)) {
    records.push_back(nlohmann::json::parse(line));
  }
  return records;
}

// An option's forms as the usage text shows them, from the start of a
// line: "  -o, --output FILE" and then at least two spaces.
bool usageShows(const std::string& usage, const std::string& forms) {
  return usage.find("\n  " + forms + "  ") != std::string::npos;
}

// The listing holds every record of the table, in its order, each as the
// docs check reads it.
TEST(OptionListing, OneRecordPerOptionAsTheDocsCheckReadsIt) {
  const std::vector<nlohmann::json> records = listedRecords();
  std::vector<std::string> names;
  for (const nlohmann::json& record : records) {
    names.push_back(record.at("name").get<std::string>());
  }
  std::vector<std::string> table;
  for (const OptionRow& option : optionRows()) table.push_back(option.name);
  EXPECT_EQ(table, names);
  ASSERT_EQ(table.size(), records.size());
  struct Case {
    std::size_t row;     // in the table
    const char* record;  // the record, or a part of it
  };
  const Case cases[] = {
      {1, R"({"name": "dir", "letter": null, "value": "DIR", "kind":
              "folder", "forms": "--dir DIR"})"},
      {5, R"({"name": "output", "letter": "o", "value": "FILE", "kind":
              "file", "forms": "-o, --output FILE", "default": null})"},
      {14, R"({"name": "timeout", "letter": null, "value": "SECONDS",
               "kind": "seconds", "forms": "--timeout SECONDS", "default":
               "30"})"},
      {15, R"({"name": "max-bytes", "letter": null, "value": "N", "kind":
               "bytes", "forms": "--max-bytes N", "default": "67108864"})"},
      {16, R"({"name": "user-agent", "letter": null, "value": "TEXT",
               "kind": "text", "forms": "--user-agent TEXT"})"},
      {21, R"({"name": "help", "letter": "h", "value": null, "kind": "flag",
               "forms": "-h, --help", "default": null, "help":
               "print this text", "manual":
               "Print a summary of the options."})"},
      {23, R"({"name": "list-options", "letter": null, "value": null,
               "kind": "flag", "forms": "--list-options", "default": null,
               "help": null, "manual": null})"},
  };
  for (const Case& c : cases) {
    const nlohmann::json expected = nlohmann::json::parse(c.record);
    for (const auto& field : expected.items()) {
      EXPECT_EQ(field.value(), records[c.row].at(field.key()))
          << c.row << " " << field.key();
    }
  }
}

// The texts come on one line each, the usage text's line breaks spaces.
TEST(OptionListing, TextsAreOneLineEach) {
  for (const nlohmann::json& record : listedRecords()) {
    for (const char* field : {"help", "default", "manual"}) {
      if (record.at(field).is_null()) continue;
      const std::string text = record.at(field).get<std::string>();
      EXPECT_EQ(std::string::npos, text.find('\n')) << record.at("name");
      EXPECT_EQ(std::string::npos, text.find("  ")) << record.at("name");
      EXPECT_NE(' ', text.back()) << record.at("name");
    }
  }
  const nlohmann::json json = listedRecords()[3];
  EXPECT_EQ(
      "print one JSON object per page per round, a line each: page, "
      "round, status, headlines, new, http_status (URLs), error, "
      "resting_until, fetched, first_seen (with --state)",
      json.at("help"));
}

// What --help shows is what the manual page's OPTIONS section tells of:
// an option with a help has a manual text, and one without has none. The
// options that --help leaves out, the completion leaves out too.
TEST(OptionListing, TheUsageTextAndTheManualTellOfTheSameOptions) {
  const std::string usage = usageText();
  const std::string completion = bashCompletion();
  std::size_t shown = 0;
  for (const nlohmann::json& record : listedRecords()) {
    const std::string forms = record.at("forms").get<std::string>();
    const std::string name = "--" + record.at("name").get<std::string>();
    const bool help = !record.at("help").is_null();
    EXPECT_EQ(help, !record.at("manual").is_null()) << forms;
    EXPECT_EQ(help, usageShows(usage, forms)) << forms;
    EXPECT_EQ(help,
              completion.find(" " + name + " ") != std::string::npos ||
                  completion.find("'" + name + " ") != std::string::npos ||
                  completion.find(" " + name + "'") != std::string::npos)
        << forms;
    shown += help;
  }
  EXPECT_EQ(22u, shown);
}

// The members of a --json object that has every one of them: a URL's
// report of a failed, resting round, with a state.
std::vector<std::string> everyJsonMember() {
  testing::TempFile written;
  std::FILE* stream = std::fopen(written.path(), "wb");
  EXPECT_NE(nullptr, stream);
  if (stream == nullptr) return {};
  PageReport report;
  report.page = "http://news.example.jp/";
  report.web = true;
  report.status = ExitStatus::kDownloadFailed;
  report.httpStatus = 429;
  report.why = "HTTP status 429";
  report.fetched = "2026-12-15T03:44:40Z";
  report.resting = true;
  report.restingUntil = "2026-12-15T04:00:00Z";
  report.remembered = true;
  Output(Format::kJson, false, stream).report(report);
  std::fclose(stream);
  const nlohmann::json object = nlohmann::json::parse(written.contents());
  std::vector<std::string> members;
  for (const auto& member : object.items()) members.push_back(member.key());
  return members;
}

// --help names every member that --json writes, each as a word of its own.
TEST(OptionListing, TheUsageTextNamesEveryJsonMember) {
  const std::vector<std::string> members = everyJsonMember();
  ASSERT_EQ(10u, members.size());
  std::string help;
  for (const nlohmann::json& record : listedRecords()) {
    if (record.at("name") == "json") help = record.at("help");
  }
  std::string words = " " + help + " ";
  for (char& c : words) {
    if (c == '\n' || c == ',' || c == '(' || c == ')' || c == ':') c = ' ';
  }
  for (const std::string& member : members) {
    EXPECT_NE(std::string::npos, words.find(" " + member + " "))
        << member << " is not in --json's help: " << help;
  }
}

// Parses the words as a command line; answers whether they are one, with
// *options filled in.
bool parses(std::vector<std::string> words, Options* options) {
  std::vector<char*> argv;
  static char program[] = "vantoki-host";
  argv.push_back(program);
  for (std::string& word : words) argv.push_back(&word[0]);
  std::string why;
  *options = Options();
  return parseOptions(static_cast<int>(argv.size()), argv.data(), options,
                      &why);
}

// --list-options is a hidden option: neither the usage text nor the
// completion names it. As --help, it needs no page, and the options that
// go with it need nothing else.
TEST(OptionListing, ListOptionsIsHiddenAndNeedsNothingElse) {
  EXPECT_EQ(std::string::npos, usageText().find("list-options"));
  EXPECT_EQ(std::string::npos, bashCompletion().find("list-options"));
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"--settings", "--json", "a.html"},
      {"-", "-", "--every", "5"},
      {"--pages", "/nonexistent/vantoki-pages.txt"},
  };
  for (const std::vector<std::string>& line : lines) {
    Options options;
    EXPECT_FALSE(parses(line, &options)) << line.size();
    std::vector<std::string> listed = line;
    listed.insert(listed.begin(), "--list-options");
    EXPECT_TRUE(parses(listed, &options)) << line.size();
    EXPECT_TRUE(options.listing);
  }
  Options options;
  EXPECT_FALSE(parses({"--list-options=yes"}, &options));
}

}  // namespace
}  // namespace vantoki
