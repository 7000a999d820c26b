#include "host/web/download_pool.h"

#include <utility>

#include "host/system/interrupts.h"
#include "host/url_text.h"

namespace vantoki {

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

DownloadPool::DownloadPool(const DownloadSettings& settings,
                           std::size_t workers, bool (*stop)())
    : settings_(settings), stop_(stop), pacer_(sleepUnlessInterrupted) {
  if (workers < 1) workers = 1;
  if (workers > kMostDownloads) workers = kMostDownloads;
  // The clients are made here, one after the other: starting the HTTP
  // library is not for several threads at once.
  for (std::size_t i = 0; i < workers; ++i) {
    clients_.push_back(std::make_unique<HttpClient>());
  }
  for (const auto& client : clients_) {
    threads_.emplace_back(&DownloadPool::work, this, client.get());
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
  for (const auto& job : jobs_) {
    if (job->state == Job::State::kWaiting &&
        running_[job->server] < kMostDownloadsPerServer) {
      return job.get();
    }
  }
  return nullptr;
}

void DownloadPool::work(HttpClient* client) {
  const std::function<bool()> stop = [this] { return shouldStop(); };
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    changed_.wait(lock,
                  [&] { return closing_ || (job = nextJob()) != nullptr; });
    if (closing_) return;
    job->state = Job::State::kRunning;
    ++running_[job->server];
    lock.unlock();
    PageFile file = downloadToFile(client, &pacer_, job->request.url, settings_,
                                   job->request.validators, stop);
    lock.lock();
    job->result = std::move(file);
    job->state = Job::State::kDone;
    --running_[job->server];
    changed_.notify_all();
  }
}

void DownloadPool::start(const std::vector<DownloadJob>& jobs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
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
  for (const auto& job : jobs_) {
    if (job->request.page != page || job->state == Job::State::kTaken) {
      continue;
    }
    changed_.wait(lock, [&] { return job->state == Job::State::kDone; });
    job->state = Job::State::kTaken;
    return std::move(job->result);
  }
  PageFile none;
  none.kind = PageFile::Kind::kFailed;
  none.why = "the download was never started";
  return none;
}

void DownloadPool::cancel() {
  std::unique_lock<std::mutex> lock(mutex_);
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
  cancelled_ = false;
}

}  // namespace vantoki
