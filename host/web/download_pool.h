// DownloadPool: the downloads of a round, side by side. A small fixed set
// of workers, each a thread with an HTTP client of its own (a libcurl
// handle, a WinHTTP session), runs the blocking downloadToFile for one page
// at a time, with its redirects, bounds and validators as they are: at
// most kMostDownloads at once and kMostDownloadsPerServer to one server (as
// browsers limit themselves), the pages started in their order, so the
// first come first. All the workers share one RequestPacer: two requests
// for one URL stay a second apart across the threads and the rounds.
//
// The caller takes the results in page order (take), so that it hands
// page i to the plug-in, whose execute calls stay one at a time on the
// caller's thread, while later pages still download. Each page lands in a
// private temporary file of its own, which the taker's PageFile removes;
// a file that nobody takes is removed when the round is called off
// (cancel) or the pool ends. The downloads ask stop (an interrupt) at least
// every second, so an interrupt ends every one of them within a second;
// the pool's end then joins the workers and removes their files.
#ifndef VANTOKI_HOST_WEB_DOWNLOAD_POOL_H_
#define VANTOKI_HOST_WEB_DOWNLOAD_POOL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/system/http_client.h"
#include "host/web/download.h"
#include "host/web/page_fetch.h"
#include "host/web/validators.h"

namespace vantoki {

constexpr std::size_t kMostDownloads = 8;
constexpr std::size_t kMostDownloadsPerServer = 4;

// One page to download in a round.
struct DownloadJob {
  std::size_t page = 0;   // the caller's number for it: take(page)
  std::string url;        // as asked for (UTF-8)
  Validators validators;  // for a conditional request
};

class DownloadPool {
 public:
  // Starts `workers` threads (1 to kMostDownloads), each with an HTTP
  // client made here, on the caller's thread. stop (null: never) is asked
  // by every download, from the workers' threads.
  DownloadPool(const DownloadSettings& settings, std::size_t workers,
               bool (*stop)());
  // Calls the downloads off, joins the workers, removes every file.
  ~DownloadPool();

  DownloadPool(const DownloadPool&) = delete;
  DownloadPool& operator=(const DownloadPool&) = delete;

  // Starts the round's downloads, in order. The last round's pages must
  // all have been taken, or called off.
  void start(const std::vector<DownloadJob>& jobs);

  // Waits for the page's download and hands over its file. A page that
  // start was not given is kFailed.
  PageFile take(std::size_t page);

  // Calls off the round: the downloads not begun never begin, the running
  // ones stop (within a second), and every file not taken is removed.
  // Answers once no download runs.
  void cancel();

 private:
  struct Job;

  void work(HttpClient* client);
  Job* nextJob();  // the first waiting job whose server has room, or null
  bool shouldStop() const;

  const DownloadSettings settings_;
  bool (*const stop_)();
  RequestPacer pacer_;
  std::mutex mutex_;  // guards what follows, but for the threads
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Job>> jobs_;
  std::map<std::string, std::size_t> running_;  // downloads per server
  std::atomic<bool> cancelled_{false};
  bool closing_ = false;
  std::vector<std::unique_ptr<HttpClient>> clients_;
  std::vector<std::thread> threads_;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_WEB_DOWNLOAD_POOL_H_
