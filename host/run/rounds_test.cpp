#include "host/run/rounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/follow/state_file.h"
#include "host/run/round_services.h"
#include "host/utc_time.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;

constexpr char kUrl[] = "http://news.example.jp/top";
constexpr std::int64_t kStart = 1797307200;  // the run's first round
constexpr double kEvery = 60;

// What one fetch of the page comes to. For a page that comes (kReady),
// headlines are the plug-in's answer for it.
struct Fetch {
  PageFile::Outcome outcome = PageFile::Outcome::kReady;
  long httpStatus = 200;
  Lines headlines;
  std::string etag;                          // its validator, if any
  std::optional<std::int64_t> restingUntil;  // a failure's Retry-After
};

Fetch page(const Lines& headlines, const std::string& etag = "") {
  Fetch fetch;
  fetch.headlines = headlines;
  fetch.etag = etag;
  return fetch;
}

Fetch unchanged() {
  Fetch fetch;
  fetch.outcome = PageFile::Outcome::kNotModified;
  fetch.httpStatus = 304;
  return fetch;
}

Fetch failed(std::optional<std::int64_t> restingUntil = std::nullopt) {
  Fetch fetch;
  fetch.outcome = PageFile::Outcome::kFailed;
  fetch.httpStatus = 503;
  fetch.restingUntil = restingUntil;
  return fetch;
}

// The plug-in's answer: each headline with its bullet "■" (Shift_JIS).
Answer answerOf(const Lines& headlines) {
  Answer answer;
  for (const std::string& text : headlines) {
    answer.bytes += "\x81\xA1" + text + "\r\n";
  }
  return answer;
}

// One web page whose fetches come in the order given, one a round, and
// the plug-in's answer for each; what each round asked for is kept.
class FakeWeb : public PageSource, public HeadlineAsker {
 public:
  explicit FakeWeb(std::deque<Fetch> fetches) : fetches_(std::move(fetches)) {}

  void start(const std::vector<DownloadJob>& jobs) override {
    asked.push_back(jobs);
  }
  PageFile take(std::size_t index, const FollowedPage& page) override {
    EXPECT_EQ(0u, index);
    EXPECT_EQ(kUrl, page.url);
    EXPECT_FALSE(fetches_.empty()) << "a round more than the fetches";
    PageFile file;
    if (fetches_.empty()) return file;
    const Fetch fetch = fetches_.front();
    fetches_.pop_front();
    file.outcome = fetch.outcome;
    file.httpStatus = fetch.httpStatus;
    file.address = kUrl;
    file.why = fetch.outcome == PageFile::Outcome::kFailed ? "busy" : "";
    file.restingUntil = fetch.restingUntil;
    if (!fetch.etag.empty()) file.validators = {kUrl, fetch.etag, ""};
    // A name that opens nothing: the fake plug-in answers by it.
    file.path = file.pluginPath = "no-such-page-" + std::to_string(++made_);
    answers_[file.pluginPath] = answerOf(fetch.headlines);
    return file;
  }
  void cancel() override {}

  bool ask(const std::string& pluginPath, Answer* answer,
           std::string* why) override {
    const auto found = answers_.find(pluginPath);
    if (found == answers_.end()) {
      *why = "asked for a page it was not given";
      return false;
    }
    *answer = found->second;
    return true;
  }

  // The downloads that each round started.
  std::vector<std::vector<DownloadJob>> asked;

 private:
  std::deque<Fetch> fetches_;
  std::map<std::string, Answer> answers_;
  int made_ = 0;
};

// A clock whose pauses pass at once.
class FakeClock : public RoundClock {
 public:
  std::int64_t seconds() override { return now; }
  bool pause(double seconds) override {
    now += static_cast<std::int64_t>(seconds);
    return true;
  }
  std::int64_t now = kStart;
};

// Runs rounds over web's page (kEvery apart, the first at start), with
// state when not null: the JSON records printed, one a round.
std::vector<Json> runRounds(FakeWeb* web, long count,
                            StateFile* state = nullptr,
                            std::int64_t start = kStart) {
  FakeClock clock;
  clock.now = start;
  std::FILE* stream = std::tmpfile();
  EXPECT_NE(nullptr, stream);
  if (stream == nullptr) return {};
  Output output(Format::kJson, false, stream);
  RunSettings settings;
  settings.pages = {kUrl};
  settings.rounds = count;
  settings.every = kEvery;
  settings.state = state;
  Rounds rounds({web, web, &clock}, &output, settings);
  ExitStatus status{};
  EXPECT_EQ(RunEnd::kDone, rounds.run(&status));
  std::vector<Json> records;
  std::rewind(stream);
  char line[4096];
  while (std::fgets(line, sizeof line, stream) != nullptr) {
    records.push_back(Json::parse(line));
  }
  std::fclose(stream);
  return records;
}

std::string at(std::int64_t round) {
  return utcTextOf(kStart + static_cast<std::int64_t>(kEvery) * (round - 1));
}

// The headlines as --json shows them: without the blank that the
// plug-in's cleaner leaves at the end of each.
Json texts(const Lines& lines) {
  Lines shown;
  for (std::string line : lines) {
    if (!line.empty() && line.back() == ' ') line.pop_back();
    shown.push_back(line);
  }
  return Json(shown);
}

// Round after round without a state: a 304 shows nothing new and keeps
// the answer; a failure keeps the last answer in effect and drops the
// validators (the next request asks in full); the server's rest leaves
// the page unasked for until it ends; a new answer shows what the last
// one did not hold.
TEST(Rounds, KeepTheLastAnswerThroughUnchangedFailedAndRestingRounds) {
  // Round 4 (at kStart + 180) comes before the rest's end, round 5 after.
  const std::int64_t restEnd = kStart + 200;
  FakeWeb web({page({"one ", "two "}, "\"v1\""), unchanged(), failed(restEnd),
               page({"two ", "three "})});
  const std::vector<Json> records = runRounds(&web, 5);
  ASSERT_EQ(5u, records.size());
  const Json both = texts({"one ", "two "});
  EXPECT_EQ(both, records[0]["new"]);
  EXPECT_EQ(at(1), records[0]["fetched"]);
  EXPECT_EQ(Json::array(), records[1]["new"]);
  EXPECT_EQ(both, records[1]["headlines"]) << "a 304 keeps the answer";
  EXPECT_EQ(304, records[1]["http_status"]);
  EXPECT_EQ("headlines", records[1]["status"]);
  EXPECT_EQ("download-failed", records[2]["status"]);
  EXPECT_EQ("busy", records[2]["error"]);
  EXPECT_EQ(both, records[2]["headlines"]) << "the last answer stays";
  EXPECT_EQ(utcTextOf(restEnd), records[2]["resting_until"]);
  EXPECT_EQ("resting", records[3]["status"]);
  EXPECT_EQ(both, records[3]["headlines"]);
  EXPECT_EQ(texts({"three "}), records[4]["new"]);
  EXPECT_EQ(texts({"two ", "three "}), records[4]["headlines"]);
  EXPECT_EQ(at(5), records[4]["fetched"]);
  // What each round asked for: conditionally after an answer, in full
  // after a failure, nothing while the page rests.
  ASSERT_EQ(5u, web.asked.size());
  ASSERT_EQ(1u, web.asked[1].size());
  EXPECT_EQ("\"v1\"", web.asked[1][0].validators.etag);
  EXPECT_EQ("\"v1\"", web.asked[2][0].validators.etag);
  EXPECT_TRUE(web.asked[3].empty()) << "a resting page is asked for";
  ASSERT_EQ(1u, web.asked[4].size());
  EXPECT_TRUE(web.asked[4][0].validators.etag.empty());
}

// With a state: a round shows only the headlines the state has not seen
// (a headline back after a round away is not new), each with when it was
// first seen; the answer keeps the time of the page that gave it through
// a later failure, into the next run.
TEST(Rounds, WithAStateShowOnlyUnseenHeadlinesAndKeepTheAnswersTime) {
  testing::TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string why;
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, state.open(path, 0, nullptr, kStart, &why))
        << why;
    FakeWeb web({page({"one ", "two "}), page({"one ", "three "}),
                 page({"two ", "four "}), failed()});
    const std::vector<Json> records = runRounds(&web, 4, &state);
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(texts({"one ", "two "}), records[0]["new"]);
    EXPECT_EQ(Json({at(1), at(1)}), records[0]["first_seen"]);
    EXPECT_EQ(texts({"three "}), records[1]["new"]);
    EXPECT_EQ(Json({at(1), at(2)}), records[1]["first_seen"]);
    EXPECT_EQ(texts({"four "}), records[2]["new"]) << "two was seen before";
    EXPECT_EQ(Json({at(1), at(3)}), records[2]["first_seen"]);
    EXPECT_EQ(texts({"two ", "four "}), records[3]["headlines"]);
    EXPECT_EQ(Json({at(1), at(3)}), records[3]["first_seen"]);
  }
  StateFile state;
  ASSERT_EQ(StateError::kNone,
            state.open(path, 0, nullptr, kStart + 3600, &why))
      << why;
  const FollowedPage followed = followedPage(kUrl, &state);
  EXPECT_EQ(at(4), followed.memory->lastFetch.time);
  EXPECT_EQ(503, followed.memory->lastFetch.httpStatus);
  EXPECT_EQ(at(3), followed.answeredAt)
      << "the answer's time is of the page that gave it";
  // The next run's 304 keeps the answer and its time, and is the fetch.
  FakeWeb next({unchanged()});
  const std::vector<Json> records = runRounds(&next, 1, &state, kStart + 3600);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(texts({"two ", "four "}), records[0]["headlines"]);
  EXPECT_EQ(utcTextOf(kStart + 3600), followed.memory->lastFetch.time);
  EXPECT_EQ(304, followed.memory->lastFetch.httpStatus);
  ASSERT_TRUE(followed.answered());
  EXPECT_EQ(at(3), followed.memory->answer->fetched);
}

}  // namespace
}  // namespace vantoki
