// What the rounds (host/run/rounds.h) take from outside: where the pages'
// bytes come from (PageSource), the plug-in's answer for a page file
// (HeadlineAsker) and the time with the pauses between rounds
// (RoundClock). The host hands the rounds the system's (SystemPages,
// PluginAsker, SystemClock); a test hands them its own pages, answers and
// time.
#ifndef VANTOKI_HOST_RUN_ROUND_SERVICES_H_
#define VANTOKI_HOST_RUN_ROUND_SERVICES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/follow/followed_page.h"
#include "host/protocol/answer.h"
#include "host/protocol/plugin_library.h"
#include "host/web/download.h"
#include "host/web/download_pool.h"
#include "host/web/page_fetch.h"

namespace vantoki {

// The pages of a round, made files for the plug-in.
class PageSource {
 public:
  virtual ~PageSource() = default;
  // Starts the round's downloads: jobs are the web pages that the round
  // asks for, in order (none when every web page rests). The last round's
  // pages have all been taken, or called off.
  virtual void start(const std::vector<DownloadJob>& jobs) = 0;
  // The file of page, the index-th page of the run: a web page that start
  // was given in this round, standard input ("-"), or a page file.
  virtual PageFile take(std::size_t index, const FollowedPage& page) = 0;
  // Calls off the round: no download started runs on, and no file that
  // was not taken stays.
  virtual void cancel() = 0;
};

// The plug-in's answer for a page file.
class HeadlineAsker {
 public:
  virtual ~HeadlineAsker() = default;
  // Answers true with *answer; or false with *why (a phrase) when the
  // plug-in broke the protocol (as askPlugin, host/protocol/plugin_calls.h).
  virtual bool ask(const std::string& pluginPath, Answer* answer,
                   std::string* why) = 0;
};

// The time, and the pauses between rounds.
class RoundClock {
 public:
  virtual ~RoundClock() = default;
  // Now, in seconds since 1970 (UTC).
  virtual std::int64_t seconds() = 0;
  // Pauses for seconds; answers false when an interrupt cut the pause
  // short.
  virtual bool pause(double seconds) = 0;
};

// The system's pages: web pages downloaded side by side (DownloadPool,
// with webDownloads(settings), made for the first round that asks for
// any), standard input copied, page files as they are; each then made
// Shift_JIS for the plug-in (prepareForThePlugin, host/web/page_fetch.h,
// its copy bounded by settings.maxBytes).
class SystemPages : public PageSource {
 public:
  explicit SystemPages(const DownloadSettings& settings);
  ~SystemPages() override;
  void start(const std::vector<DownloadJob>& jobs) override;
  PageFile take(std::size_t index, const FollowedPage& page) override;
  void cancel() override;

 private:
  DownloadSettings settings_;
  std::unique_ptr<DownloadPool> downloads_;
};

// The loaded plug-in's answers (askPlugin).
class PluginAsker : public HeadlineAsker {
 public:
  explicit PluginAsker(const PluginLibrary* plugin) : plugin_(plugin) {}
  bool ask(const std::string& pluginPath, Answer* answer,
           std::string* why) override;

 private:
  const PluginLibrary* plugin_;
};

// The system's clock; its pauses end early at an interrupt.
class SystemClock : public RoundClock {
 public:
  std::int64_t seconds() override;
  bool pause(double seconds) override;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_RUN_ROUND_SERVICES_H_
