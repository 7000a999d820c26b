// DownloadPool: the downloads of a round, side by side. A small fixed set
// of workers, each a thread with a download of its own (for the web, an
// HTTP client of its own: a libcurl handle, a WinHTTP session; see
// webDownloads), runs one page's download at a time: at most kMostDownloads
// at once and kMostDownloadsPerServer to one server (as browsers limit
// themselves), the pages started in their order, so the first come first,
// and none more than kMostPagesAhead pages ahead of the page that the
// caller took last, so that a slow page does not fill the temporary folder
// with the files of all the pages after it.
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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/web/download.h"
#include "host/web/page_fetch.h"
#include "host/web/validators.h"

namespace vantoki {

constexpr std::size_t kMostDownloads = 8;
constexpr std::size_t kMostDownloadsPerServer = 4;
// A download starts only for a page at most this many places after the
// last page taken (before the first take: the first this many pages).
constexpr std::size_t kMostPagesAhead = 16;

// One page to download in a round.
struct DownloadJob {
  std::size_t page = 0;   // the caller's number for it: take(page)
  std::string url;        // as asked for (UTF-8)
  Validators validators;  // for a conditional request
};

// Downloads one page into a file of its own, on a worker's thread, asking
// stop before it starts and at least every second while it runs: when stop
// answers true, it ends soon after with kInterrupted (and a file, if any,
// that the PageFile removes).
using PageDownload = std::function<PageFile(const DownloadJob& job,
                                            const std::function<bool()>& stop)>;

// Makes one worker's download, on the thread that makes the pool. What the
// download holds (an HTTP client) is its worker's alone.
using PageDownloadMaker = std::function<PageDownload()>;

// The downloads of web pages: downloadToFile (host/web/page_fetch.h) with
// settings, each worker's with an HTTP client of its own, all of them
// sharing one RequestPacer: two requests for one URL stay a second apart
// across the threads and the rounds.
PageDownloadMaker webDownloads(const DownloadSettings& settings);

class DownloadPool {
 public:
  // Starts `workers` threads (1 to kMostDownloads), each with a download
  // that makeDownload makes here, on the caller's thread. stop (null:
  // never) is asked by every download, from the workers' threads.
  DownloadPool(const PageDownloadMaker& makeDownload, std::size_t workers,
               bool (*stop)());
  // Calls the downloads off, joins the workers, removes every file.
  ~DownloadPool();

  DownloadPool(const DownloadPool&) = delete;
  DownloadPool& operator=(const DownloadPool&) = delete;

  // Starts the round's downloads, in order. The last round's pages must
  // all have been taken, or called off.
  void start(const std::vector<DownloadJob>& jobs);

  // Waits for the page's download and hands over its file. A page that
  // start was not given is kFailed. Pages are meant to be taken in their
  // order; a page taken out of turn moves the downloads' window up to it.
  PageFile take(std::size_t page);

  // Calls off the round: the downloads not begun never begin, the running
  // ones stop (within a second), and every file not taken is removed.
  // Answers once no download runs.
  void cancel();

 private:
  struct Job;

  void work(PageDownload download);
  Job* nextJob();  // the first waiting job that may start now, or null
  bool shouldStop() const;

  bool (*const stop_)();
  std::mutex mutex_;  // guards what follows, but for the threads
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Job>> jobs_;
  // A job starts only at a place in jobs_ before front_ + kMostPagesAhead:
  // front_ is the place of the page that take waits for, or one past the
  // page it handed over last (the furthest of them).
  std::size_t front_ = 0;
  std::map<std::string, std::size_t> running_;  // downloads per server
  std::atomic<bool> cancelled_{false};
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_WEB_DOWNLOAD_POOL_H_
