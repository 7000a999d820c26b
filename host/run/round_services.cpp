/*
 * Gives the rounds real pages, plug-in answers and time: SystemPages fetches, copies or reads each
 * page and prepares it for the plug-in, PluginAsker calls askPlugin, and SystemClock reads UTC and
 * sleeps unless interrupted.
 */
#include "host/run/round_services.h"

#include "host/protocol/plugin_calls.h"
#include "host/system/interrupts.h"
#include "host/system/utc_clock.h"

namespace vantoki {

SystemPages::SystemPages(const DownloadSettings& settings)
    : settings_(settings) {}

SystemPages::~SystemPages() = default;

void SystemPages::start(const std::vector<DownloadJob>& jobs) {
  // A round with no web page to fetch builds no download pool.
  if (jobs.empty()) return;
  if (downloads_ == nullptr) {
    // Built once, sized from the first non-empty job list, and reused by later rounds.
    downloads_ = std::make_unique<DownloadPool>(webDownloads(settings_),
                                                jobs.size(), interrupted);
  }
  downloads_->start(jobs);
}

PageFile SystemPages::take(std::size_t index, const FollowedPage& page) {
  // "-" is checked before the URL; a web page comes from the pool, so this round's start must have
  // held its job.
  PageFile file = page.name == "-"    ? copyStandardInput()
                  : !page.url.empty() ? downloads_->take(index)
                                      : pageFileAt(page.name);
  prepareForThePlugin(&file, settings_.maxBytes);
  return file;
}

void SystemPages::cancel() {
  if (downloads_ != nullptr) downloads_->cancel();
}

bool PluginAsker::ask(const std::string& pluginPath, Answer* answer,
                      std::string* why) {
  return askPlugin(*plugin_, pluginPath, answer, why);
}

std::int64_t SystemClock::seconds() { return utcSeconds(); }

bool SystemClock::pause(double seconds) {
  return sleepUnlessInterrupted(seconds);
}

}  // namespace vantoki
