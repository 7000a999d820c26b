// Fuzzes the state file: any bytes as a state file and its journal, then a
// run's news of one page given to it the way the rounds give it. The input
// is the file's bytes, after a "\x01\x03" (when there is one) its
// journal's, and after a "\x01\x02" (when there is one) the page's news, a line
// each: the page as the command line names it, the address that gave it,
// its ETag, its Last-Modified, its title's bytes, the HTTP status (a
// number), then the plug-in's answer (the rest, lines in CR LF) and, for
// each of the answer's lines, a link in the page (the same lines, as
// hrefs). Whatever the bytes:
//   - a file (and journal) that does not open as a state is left as it was;
//   - a state that opens is saved, and what it saved opens again to the
//     same state (a round trip); a save that wrote the file whole wrote
//     what the state serializes to;
//   - a state given the page's news, whatever a page and a server said,
//     saves, and what it saved opens again to the same state: no page or
//     server can lock a user out of the state file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/follow/followed_page.h"
#include "host/follow/state_file.h"
#include "host/page/html_text.h"
#include "host/protocol/answer.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"
#include "host/utc_time.h"
#include "host/web/validators.h"
#include "testing/files.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "state fuzzer", what);
}

constexpr const char* kNow = "2026-12-15T03:44:40Z";

// kNow in seconds: the time of the news given, and of the runs that open
// the state (what they read back is held to it).
std::int64_t nowSeconds() {
  std::int64_t now = 0;
  vantoki::utcSecondsOf(kNow, &now);
  return now;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end - begin));
    if (end == std::string::npos) return lines;
    begin = end + 1;
  }
}

// The page's news given to the state as the rounds give it: a page the
// plug-in answered for, recorded by learnRound (host/follow/followed_page.h)
// as a round records it.
void giveNews(const std::string& news, vantoki::StateFile* state) {
  std::vector<std::string> lines = linesOf(news);
  if (lines.size() < 6) lines.resize(6);
  vantoki::FollowedPage page = vantoki::followedPage(lines[0], state);
  const std::string& address = lines[1];
  vantoki::RoundNews round;
  round.fetched = kNow;
  round.httpStatus = std::strtol(lines[5].c_str(), nullptr, 10);
  round.validators = vantoki::validatorsOf(
      vantoki::isWebAddress(address) ? address : page.url, lines[2], lines[3]);
  std::string answer;
  for (std::size_t i = 6; i < lines.size(); ++i) {
    answer += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  }
  auto kept = std::make_shared<vantoki::KeptAnswer>();
  kept->answer = vantoki::readAnswer(answer.data(), answer.size());
  // The download's address: the URL asked for, or one it was redirected
  // to; a page that is not on the web has none.
  kept->address =
      vantoki::isWebAddress(address) ? vantoki::redactedUrl(address) : "";
  std::string error;
  vantoki::pageText(lines[4], &kept->title, &error);
  const std::vector<std::string> headlines = vantoki::headlinesOf(kept->answer);
  for (std::size_t i = 0; i < headlines.size(); ++i) {
    const std::string href = vantoki::urlReference(lines[6 + i]);
    kept->links.push_back(
        vantoki::resolveUrl(kept->address, href).value_or(std::string()));
  }
  round.status = vantoki::statusOf(kept->answer.form);
  round.answer = std::move(kept);
  vantoki::learnRound(&page, std::move(round));
}

// The state as serialized, without its first line (the file's ids, which
// a save that writes the file whole draws anew).
std::string pagesOf(const vantoki::StateFile& state) {
  const std::string serialized = state.serialized();
  return serialized.substr(serialized.find('\n') + 1);
}

// Saves the open state and closes it (its lock goes with it): the state's
// pages, as saved. A save that wrote the file whole wrote what the state
// serializes to.
std::string saveAndClose(const std::string& path,
                         std::unique_ptr<vantoki::StateFile> state,
                         const char* what) {
  const std::string pages = pagesOf(*state);
  std::string message;
  check(state->save(&message) == vantoki::StateError::kNone, what);
  if (state->lastSaveWasWhole()) {
    check(vantoki::testing::readFile(path) == state->serialized(),
          "the file saved is not the state serialized");
  }
  check(pagesOf(*state) == pages, "a save changed the state");
  state.reset();
  return pages;
}

// The state file at path, open, which must hold the pages saved there.
std::unique_ptr<vantoki::StateFile> reopen(const std::string& path,
                                           const std::string& pages,
                                           const char* what) {
  auto state = std::make_unique<vantoki::StateFile>();
  std::string message;
  const vantoki::StateError opened =
      state->open(path, 0, nullptr, nowSeconds(), &message);
  if (opened != vantoki::StateError::kNone) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  check(opened == vantoki::StateError::kNone, what);
  check(pagesOf(*state) == pages, "the saved state reads otherwise");
  for (const std::string& note : state->takeNotes()) {
    std::fprintf(stderr, "%s\n", note.c_str());
  }
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = vantoki::fuzz::scratchName("state.json");
  static const std::string journal =
      vantoki::fuzz::scratchName("state.json.journal");
  // Registered for its removal only: the lock file beside the state.
  static const std::string lock = vantoki::fuzz::scratchName("state.json.lock");
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\x01\x02");
  const std::string files = input.substr(0, split);
  const std::size_t beside = files.find("\x01\x03");
  const std::string file = files.substr(0, beside);
  const std::string journalBytes =
      beside == std::string::npos ? std::string() : files.substr(beside + 2);
  if (!vantoki::fuzz::writeFile(path, file)) return 0;
  std::remove(journal.c_str());
  if (beside != std::string::npos &&
      !vantoki::fuzz::writeFile(journal, journalBytes)) {
    return 0;
  }

  auto state = std::make_unique<vantoki::StateFile>();
  std::string message;
  if (state->open(path, 0, nullptr, nowSeconds(), &message) !=
      vantoki::StateError::kNone) {
    check(vantoki::testing::readFile(path) == file,
          "a file that is no state was written over");
    if (beside != std::string::npos) {
      check(vantoki::testing::readFile(journal) == journalBytes,
            "a journal of a file that is no state was written over");
    }
    return 0;
  }
  const char* const read = "a state read cannot be saved and read again";
  state->takeNotes();
  std::string saved = saveAndClose(path, std::move(state), read);
  state = reopen(path, saved, read);
  if (split != std::string::npos) {
    const char* const given =
        "a state given a page's news cannot be saved and read again";
    giveNews(input.substr(split + 2), state.get());
    saved = saveAndClose(path, std::move(state), given);
    reopen(path, saved, given);
  }
  return 0;
}
