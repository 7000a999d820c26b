/*
 * Runs a round's page downloads on a fixed set of worker threads and hands their files back in
 * page order. start fills jobs_; each worker waits on changed_ until nextJob finds a waiting job,
 * runs it with mutex_ released, then marks it kDone. take waits for that state, marks the job
 * kTaken and moves front_ on, which lets later pages start. cancel and the destructor end the
 * round; the destructor then sets closing_ so the workers return before it joins them.
 */
#include "host/web/download_pool.h"

#include <algorithm>
#include <utility>

#include "host/system/http_client.h"
#include "host/system/interrupts.h"
#include "host/url_text.h"

namespace vantoki {

// A job goes kWaiting, kRunning, kDone, kTaken; cancel moves a waiting job straight to kTaken so
// no worker picks it.
struct DownloadPool::Job {
  enum class State {
    kWaiting,
    kRunning,
    kDone,
    kTaken
  };
  DownloadJob request;
  std::string server;  // serverOf the URL
  State state = State::kWaiting;
  PageFile result;
};

PageDownloadMaker webDownloads(const DownloadSettings& settings) {
  // One pacer, made once, is shared by every download this maker makes, across workers and rounds.
  auto pacer = std::make_shared<RequestPacer>(sleepUnlessInterrupted);
  return [settings, pacer]() -> PageDownload {
    // The client is made on the thread that makes the pool: starting the
    // HTTP library is not for several threads at once.
    auto client = std::make_shared<HttpClient>();
    return [settings, pacer, client](const DownloadJob& job,
                                     const std::function<bool()>& stop) {
      return downloadToFile(client.get(), pacer.get(), job.url, settings,
                            job.validators, stop);
    };
  };
}

DownloadPool::DownloadPool(const PageDownloadMaker& makeDownload,
                           std::size_t workers, bool (*stop)())
    : stop_(stop) {
  // For example, 0 workers becomes 1 and 20 becomes kMostDownloads.
  workers = std::min(std::max<std::size_t>(workers, 1), kMostDownloads);
  // Every download is made before the first thread starts.
  std::vector<PageDownload> downloads;
  for (std::size_t i = 0; i < workers; ++i) {
    downloads.push_back(makeDownload());
  }
  for (PageDownload& download : downloads) {
    threads_.emplace_back(&DownloadPool::work, this, std::move(download));
  }
}

DownloadPool::~DownloadPool() {
  cancel();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool DownloadPool::shouldStop() const {
  return cancelled_.load() || (stop_ != nullptr && stop_());
}

DownloadPool::Job* DownloadPool::nextJob() {
  const std::size_t end = std::min(jobs_.size(), front_ + kMostPagesAhead);
  // Scanning from place 0 favours earlier pages; running, done and taken jobs fail the state
  // check.
  for (std::size_t place = 0; place < end; ++place) {
    Job* job = jobs_[place].get();
    if (job->state == Job::State::kWaiting &&
        running_[job->server] < kMostDownloadsPerServer) {
      return job;
    }
  }
  return nullptr;
}

void DownloadPool::work(PageDownload download) {
  const std::function<bool()> stop = [this] { return shouldStop(); };
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    // The predicate stores the job it finds; closing_ is checked first, so a closing pool returns
    // even with jobs waiting.
    changed_.wait(lock,
                  [&] { return closing_ || (job = nextJob()) != nullptr; });
    if (closing_) return;
    job->state = Job::State::kRunning;
    ++running_[job->server];
    // The job pointer stays valid while unlocked because cancel waits until no job is kRunning
    // before clearing jobs_.
    lock.unlock();
    PageFile file = download(job->request, stop);
    lock.lock();
    job->result = std::move(file);
    job->state = Job::State::kDone;
    --running_[job->server];
    // Wakes take and any worker held back by the per-server limit.
    changed_.notify_all();
  }
}

void DownloadPool::start(const std::vector<DownloadJob>& jobs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    front_ = 0;
    for (const DownloadJob& request : jobs) {
      auto job = std::make_unique<Job>();
      job->request = request;
      job->server = serverOf(request.url);
      jobs_.push_back(std::move(job));
    }
  }
  changed_.notify_all();
}

PageFile DownloadPool::take(std::size_t page) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (std::size_t place = 0; place < jobs_.size(); ++place) {
    Job* job = jobs_[place].get();
    if (job->request.page != page || job->state == Job::State::kTaken) {
      continue;
    }
    // A page out of turn may stand beyond the window: the window moves up
    // to it first.
    front_ = std::max(front_, place);
    changed_.notify_all();
    changed_.wait(lock, [&] { return job->state == Job::State::kDone; });
    job->state = Job::State::kTaken;
    front_ = std::max(front_, place + 1);
    changed_.notify_all();
    // The job stays in jobs_ as kTaken, so a second take of this page skips it and gets the
    // kFailed result below.
    return std::move(job->result);
  }
  PageFile none;
  none.outcome = PageFile::Outcome::kFailed;
  none.why = "the download was never started";
  return none;
}

void DownloadPool::cancel() {
  std::unique_lock<std::mutex> lock(mutex_);
  // shouldStop now answers true, so running downloads end within a second.
  cancelled_ = true;
  for (const auto& job : jobs_) {
    if (job->state == Job::State::kWaiting) job->state = Job::State::kTaken;
  }
  changed_.wait(lock, [&] {
    for (const auto& job : jobs_) {
      if (job->state == Job::State::kRunning) return false;
    }
    return true;
  });
  // Every file not taken goes with its job.
  jobs_.clear();
  front_ = 0;
  // Reset so the next round's downloads do not stop at once.
  cancelled_ = false;
}

}  // namespace vantoki
