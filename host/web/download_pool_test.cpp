#include "host/web/download_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/url_text.h"

namespace vantoki {
namespace {

using std::chrono::milliseconds;

// A web of the test's own, in place of the downloads: each download counts
// itself running, waits until the test lets its page go (or stop answers
// true), and leaves a private file that holds its URL. The test
// framework's checks stay on the test's own thread (a cross build's
// framework is built without threads): the downloads only record.
class FakeWeb {
 public:
  PageDownloadMaker maker() {
    return [this]() -> PageDownload {
      std::lock_guard<std::mutex> lock(mutex_);
      ++made_;
      return [this](const DownloadJob& job, const std::function<bool()>& stop) {
        return download(job, stop);
      };
    };
  }

  void release(std::size_t page) {
    std::lock_guard<std::mutex> lock(mutex_);
    released_.insert(page);
    changed_.notify_all();
  }
  void releaseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    all_ = true;
    changed_.notify_all();
  }

  // Waits (a minute at most, for a busy machine) until ready holds.
  template <typename Ready>
  bool waitUntil(Ready ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return ready(); });
  }

  // What the test reads, under the lock that waitUntil holds, or after the
  // pool has no download running.
  std::size_t made_ = 0;  // downloads made: one per worker
  std::size_t running_ = 0;
  std::size_t done_ = 0;
  std::size_t mostRunning_ = 0;
  std::map<std::string, std::size_t> perServer_;
  std::size_t mostPerServer_ = 0;
  std::vector<std::size_t> started_;  // the pages, as they started
  std::vector<std::string> paths_;    // every file made
  // The pages taken so far, as the test counts them (set before each
  // take), and the most that a page started beyond them.
  std::atomic<std::size_t> asked_{0};
  std::size_t mostAhead_ = 0;

 private:
  PageFile download(const DownloadJob& job, const std::function<bool()>& stop) {
    const std::string server = serverOf(job.url);
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(job.page);
    const std::size_t asked = asked_.load();
    if (job.page + 1 > asked + mostAhead_) mostAhead_ = job.page + 1 - asked;
    mostRunning_ = std::max(mostRunning_, ++running_);
    mostPerServer_ = std::max(mostPerServer_, ++perServer_[server]);
    changed_.notify_all();
    while (!all_ && released_.count(job.page) == 0 && !stop()) {
      changed_.wait_for(lock, milliseconds(10));
    }
    --running_;
    --perServer_[server];
    PageFile file;
    std::string error;
    if (file.temporary.create(&error)) {
      std::fputs(job.url.c_str(), file.temporary.file());
      file.temporary.close(&error);
      file.path = file.temporary.path();
      paths_.push_back(file.path);
    }
    file.outcome =
        stop() ? PageFile::Outcome::kInterrupted : PageFile::Outcome::kReady;
    file.address = job.url;
    ++done_;
    changed_.notify_all();
    return file;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::size_t> released_;
  bool all_ = false;
};

bool exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) std::fclose(file);
  return file != nullptr;
}

std::string contentOf(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[256];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, n);
  }
  std::fclose(file);
  return text;
}

// count jobs, page i at URL http://<server i>/<i>, where server i cycles
// through servers named s0, s1, ...
std::vector<DownloadJob> jobsOn(std::size_t count, std::size_t servers) {
  std::vector<DownloadJob> jobs;
  for (std::size_t i = 0; i < count; ++i) {
    jobs.push_back({i,
                    "http://s" + std::to_string(i % servers) + ".test/" +
                        std::to_string(i),
                    Validators()});
  }
  return jobs;
}

// Each page is handed its own download, however the downloads finish, and
// one worker starts them in their order.
TEST(DownloadPool, HandsEachPageItsOwnFileInPageOrder) {
  struct Case {
    std::size_t workers;
    bool reverse;  // let the later pages finish first
  };
  for (const Case& c : {Case{8, true}, Case{1, false}}) {
    SCOPED_TRACE(c.workers);
    FakeWeb web;
    DownloadPool pool(web.maker(), c.workers, nullptr);
    const std::vector<DownloadJob> jobs = jobsOn(6, 6);
    pool.start(jobs);
    if (c.reverse) {
      ASSERT_TRUE(web.waitUntil([&] { return web.running_ == 6; }));
      for (std::size_t i = jobs.size(); i-- > 0;) {
        web.release(i);
        ASSERT_TRUE(web.waitUntil([&] { return web.done_ == 6 - i; }));
      }
    } else {
      web.releaseAll();
    }
    for (const DownloadJob& job : jobs) {
      PageFile file = pool.take(job.page);
      EXPECT_EQ(PageFile::Outcome::kReady, file.outcome);
      EXPECT_EQ(job.url, file.address);
      EXPECT_EQ(job.url, contentOf(file.path));
    }
    EXPECT_EQ(c.workers, web.made_);
    if (!c.reverse) {
      EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3, 4, 5}), web.started_);
    }
    EXPECT_EQ(PageFile::Outcome::kFailed, pool.take(99).outcome);
  }
}

// At most 4 downloads run to one server, and 8 in all: the workers are
// made one download each, 1 to 8 of them.
TEST(DownloadPool, KeepsToFourPerServerAndEightInAll) {
  struct Case {
    std::size_t workers;
    std::size_t servers;
    std::size_t made;     // downloads made: the workers that run
    std::size_t running;  // downloads that run at once
  };
  const Case cases[] = {
      {20, 3, 8, 8},  // three servers: 4 + 4 + 0, or another mix of 8
      {8, 1, 8, 4},   // one server: 4, however many workers wait
      {0, 3, 1, 1},   // no worker asked for: one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.servers);
    FakeWeb web;
    DownloadPool pool(web.maker(), c.workers, nullptr);
    pool.start(jobsOn(12, c.servers));
    ASSERT_TRUE(web.waitUntil([&] { return web.running_ >= c.running; }));
    // Room for a download too many to start, if the pool let it.
    std::this_thread::sleep_for(milliseconds(100));
    web.releaseAll();
    for (std::size_t i = 0; i < 12; ++i) pool.take(i);
    EXPECT_EQ(c.made, web.made_);
    EXPECT_EQ(c.running, web.mostRunning_);
    EXPECT_LE(web.mostPerServer_, kMostDownloadsPerServer);
    EXPECT_EQ(12u, web.started_.size());
  }
}

// Downloads run no more than 16 pages ahead of the page taken last: with
// the first page late, 16 files wait, not all of them; the pages after
// start as the pages before are taken. A page taken out of turn is
// downloaded all the same.
TEST(DownloadPool, RunsAtMostSixteenPagesAhead) {
  FakeWeb web;
  DownloadPool pool(web.maker(), kMostDownloads, nullptr);
  const std::vector<DownloadJob> jobs = jobsOn(40, 40);
  pool.start(jobs);
  // Every page but the first comes at once; the first is late.
  for (std::size_t i = 1; i < jobs.size(); ++i) web.release(i);
  ASSERT_TRUE(web.waitUntil([&] { return web.done_ >= kMostPagesAhead - 1; }));
  std::this_thread::sleep_for(milliseconds(200));
  ASSERT_TRUE(web.waitUntil([&] { return true; }));
  EXPECT_EQ(kMostPagesAhead, web.started_.size());
  web.release(0);
  for (std::size_t i = 0; i < 30; ++i) {
    web.asked_ = i + 1;
    PageFile file = pool.take(i);
    EXPECT_EQ(jobs[i].url, file.address);
  }
  // Out of turn: page 39 before 30 to 38.
  web.asked_ = 39;
  EXPECT_EQ(jobs[39].url, pool.take(39).address);
  ASSERT_TRUE(web.waitUntil([&] { return true; }));
  EXPECT_EQ(kMostPagesAhead, web.mostAhead_);
}

// Calling a round off ends the running downloads, starts none of the
// others, and removes every file not taken, whether its download had
// ended or ended on the call; so does the pool's end. A taken file stays
// with its taker; the next round downloads again.
TEST(DownloadPool, CancelRemovesEveryFileNotTaken) {
  for (const bool byCancel : {true, false}) {
    SCOPED_TRACE(byCancel);
    FakeWeb web;
    std::size_t started = 0;
    {
      DownloadPool pool(web.maker(), kMostDownloads, nullptr);
      // Four servers: pages 0 to 7 start, 8 to 11 once 0 to 3 end, and 12
      // to 15 wait for room.
      pool.start(jobsOn(16, 4));
      for (std::size_t i = 0; i < 4; ++i) web.release(i);
      ASSERT_TRUE(web.waitUntil(
          [&] { return web.done_ == 4 && web.running_ == kMostDownloads; }));
      PageFile taken = pool.take(0);
      EXPECT_TRUE(exists(taken.path));
      if (byCancel) {
        pool.cancel();
        // Room for a download that should not begin, if the pool let it.
        std::this_thread::sleep_for(milliseconds(100));
        ASSERT_TRUE(web.waitUntil([&] {
          started = web.started_.size();
          return true;
        }));
        EXPECT_EQ(PageFile::Outcome::kFailed, pool.take(5).outcome);
        EXPECT_TRUE(exists(taken.path));
        // The next round.
        pool.start(jobsOn(2, 2));
        web.releaseAll();
        EXPECT_EQ(PageFile::Outcome::kReady, pool.take(1).outcome);
      } else {
        ASSERT_TRUE(web.waitUntil([&] {
          started = web.started_.size();
          return true;
        }));
      }
    }  // the pool ends; then the taken file with its PageFile
    EXPECT_EQ(4 + kMostDownloads, started);
    ASSERT_TRUE(web.waitUntil([&] { return true; }));
    EXPECT_EQ(web.started_.size(), web.paths_.size());
    for (const std::string& path : web.paths_) {
      EXPECT_FALSE(exists(path)) << path;
    }
  }
}

}  // namespace
}  // namespace vantoki
