#include "host/follow/followed_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/page_text.h"
#include "testing/temp_directory.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::kEnd;
using testing::kNews;
using testing::kStart;
using testing::line;
using testing::TempDirectory;
using testing::TempFile;

constexpr char kMonday[] = "2026-12-14T06:00:00Z";
constexpr char kTuesday[] = "2026-12-15T06:00:00Z";
// The time of the runs that open the states here: 2026-12-16T06:00:00Z.
constexpr std::int64_t kRunTime = 1797400800;

Answer answerOf(const std::vector<std::string>& headlines) {
  std::string bytes;
  for (const std::string& headline : headlines) bytes += line(headline);
  return readAnswer(bytes.data(), bytes.size());
}

// The record of an answer with nothing read of its page yet.
std::shared_ptr<KeptAnswer> keptOf(const Answer& answer) {
  auto kept = std::make_shared<KeptAnswer>();
  kept->answer = answer;
  return kept;
}

// A page the plug-in answered for, with validators of the URL it asked
// kept in its record in state.
void answered(const std::string& name, const Validators& validators,
              StateFile* state) {
  FollowedPage page = followedPage(name, state);
  page.memory->answer = keptOf(answerOf({"one "}));
  keepValidators(&page, validators);
}

StateFile* openState(TempDirectory* dir, StateFile* state) {
  std::string message;
  EXPECT_EQ(StateError::kNone, state->open(dir->path() + "/state.json", 0,
                                           nullptr, kRunTime, &message))
      << message;
  return state;
}

// The password of a page's URL is stored nowhere: the page is kept under
// its name with "***", and its own validators still go to the URL asked
// for, whatever its password is now.
TEST(FollowedPage, NoPasswordIsStoredAndTheValidatorsStillApply) {
  TempDirectory dir;
  StateFile state;
  openState(&dir, &state);
  const std::string url = "http://alice:s3cret@news.example.jp/top";
  answered(url, {url, "\"v1\"", ""}, &state);
  EXPECT_EQ(std::string::npos, state.serialized().find("s3cret"))
      << state.serialized();
  ASSERT_NE(nullptr, state.find("http://alice:***@news.example.jp/top"));
  for (const std::string& now :
       {url, std::string("http://alice:changed@news.example.jp/top")}) {
    FollowedPage page = followedPage(now, &state);
    EXPECT_TRUE(page.answered());
    const Validators sent = requestValidators(page);
    EXPECT_EQ("\"v1\"", sent.etag);
    EXPECT_TRUE(sent.applyTo(now)) << now;
  }
}

// A redirect target's validators are kept as they came, but not when the
// target carries a password: the next request then asks in full.
TEST(FollowedPage, ARedirectTargetWithAPasswordKeepsNoValidators) {
  TempDirectory dir;
  StateFile state;
  openState(&dir, &state);
  const std::string target = "https://news.example.jp/moved";
  answered("http://a.example/", {target, "\"t\"", ""}, &state);
  answered("http://b.example/",
           {"https://bob:pw@news.example.jp/x", "\"p\"", ""}, &state);
  EXPECT_EQ(std::string::npos, state.serialized().find("pw@"));
  const Validators a =
      requestValidators(followedPage("http://a.example/", &state));
  EXPECT_TRUE(a.applyTo(target));
  EXPECT_FALSE(a.applyTo("http://a.example/"));
  FollowedPage b = followedPage("http://b.example/", &state);
  EXPECT_TRUE(b.answered()) << "the answer stays";
  EXPECT_EQ("", requestValidators(b).etag);
}

// What a page's answer and scan come to in a feed: each headline's link
// only where the scan's header is the answer's line at that index, and
// the times the state first saw the headlines (without a state, the time
// of the fetch that gave the answer).
TEST(FollowedPage, TheFeedTakesLinksOfMatchingHeadersAndFirstSightings) {
  const std::string page = "<title>T&amp;T</title>" + kNews + kStart +
                           "<a href=\"/a/1.html\">one</a>" + kEnd + kStart +
                           "<a href=\"2.html\">two</a>" + kEnd + kStart +
                           "three" + kEnd;
  TempFile file(page);
  FollowedPage followed = followedPage("http://news.example.jp/top/", nullptr);
  auto kept = std::make_shared<KeptAnswer>();
  // The second line is not the page's second headline: a plug-in short of
  // memory, say, answered other lines.
  kept->answer = answerOf({"one ", "other ", "three "});
  followed.answeredAt = kTuesday;
  kept->address = "https://news.example.jp/moved/index.html";
  readFeedFacts(scanPage(file.path(), feedFactsExtras(kept->answer)),
                kept.get());
  followed.memory->answer = kept;
  EXPECT_EQ("T&T", kept->title);
  EXPECT_EQ(
      (std::vector<std::string>{"https://news.example.jp/a/1.html", "", ""}),
      kept->links.all());
  AtomPage atom = atomPageOf(followed);
  EXPECT_EQ("http://news.example.jp/top/", atom.url);
  ASSERT_EQ(3u, atom.entries.size());
  EXPECT_EQ("one", atom.entries[0].title);
  EXPECT_EQ("one ", atom.entries[0].bytes);
  EXPECT_EQ(kTuesday, atom.entries[2].updated);
  // With a state, the first sightings come with the answer, as the next
  // run finds them.
  TempDirectory dir;
  {
    StateFile state;
    openState(&dir, &state);
    std::shared_ptr<PageMemory> memory = state.page(followed.key);
    memory->see({"three "}, 1797228000);  // Monday
    memory->answer = followed.memory->answer;
    memory->recordFetch({kTuesday, ExitStatus::kOk, 200});
    std::string message;
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  StateFile state;
  openState(&dir, &state);
  FollowedPage restored = followedPage("http://news.example.jp/top/", &state);
  atom = atomPageOf(restored);
  ASSERT_EQ(3u, atom.entries.size());
  EXPECT_EQ(kMonday, atom.entries[2].updated);
  EXPECT_EQ(kTuesday, atom.entries[0].updated) << "not seen: the fetch's";
  EXPECT_EQ("https://news.example.jp/a/1.html", atom.entries[0].link);
  // A message gives no entry.
  restored.memory->answer = keptOf(
      readAnswer(testing::kParseFailed.data(), testing::kParseFailed.size()));
  EXPECT_TRUE(atomPageOf(restored).entries.empty());
}

}  // namespace
}  // namespace vantoki
