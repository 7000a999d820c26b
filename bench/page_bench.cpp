// Figures for the headline request on generated pages, printed side by side:
// execute's time and throughput next to the single-pass limit (one fread of
// the whole file and memmem for the markers, in this process, on the same
// file), the bytes read from the page file, and the heap that execute takes.
//
// The plug-in is the shared library as it ships, loaded and called the way
// a host does; the heap is counted by malloc hooks that reach into it.
//   page_bench PLUGIN [REPEAT_SECONDS]
// Checks nothing: it prints figures.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "headline/markers.h"
#include "host/plugin_library.h"
#include "platform/host_platform.h"
#include "platform/win32.h"
#include "testing/host_calls.h"
#include "testing/malloc_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;
using vantoki::testing::hostBlock;

constexpr int kHeadlines = 8;  // the default count: no settings file

// Shift_JIS text for the generated pages.
const char kWords[][13] = {
    "\x8E\x73\x97\xA7",                  // 市立
    "\x90\x56\x89\x77\x8E\xC9",          // 新駅舎
    "\x8D\x60\x82\xDC\x82\xC2\x82\xE8",  // 港まつり
    "\x8A\x4A\x8D\xC3",                  // 開催
    "\x8C\xA7\x93\xB9",                  // 県道
    "\x8D\x48\x8E\x96",                  // 工事
};

std::string word(unsigned i) { return kWords[i % 6]; }

// Navigation, adverts and script: the bytes a page holds besides news.
std::string filler(unsigned i) {
  return "<li class=\"nav\"><a href=\"/section/" + std::to_string(i % 97) +
         "/index.html\">" + word(i) + word(i + 1) +
         "</a></li>\r\n"
         "<div class=\"ad\"><!-- ad slot " +
         std::to_string(i) + " --><img src=\"/ad/" + std::to_string(i % 13) +
         ".gif\" alt=\"\"></div>\r\n"
         "<script type=\"text/javascript\">var s" +
         std::to_string(i % 7) + " = \"x\";</script>\r\n";
}

std::string article(unsigned i) {
  return "<div class=\"article\">\r\n" +
         std::string(vantoki::headerStartMarker) + "<h2><a href=\"/news/" +
         std::to_string(100000 + i) + ".html\">" + word(i) + word(i + 2) +
         word(i + 4) + " " + std::to_string(i) + "</a></h2>" +
         vantoki::headerEndMarker + "\r\n<p>" + word(i + 1) + word(i + 3) +
         word(i + 5) + "</p>\r\n</div>\r\n";
}

void addFiller(std::string* page, size_t until) {
  for (unsigned i = 0; page->size() < until; ++i) *page += filler(i);
}

struct Page {
  const char* name;
  std::string path;
  size_t size;
  size_t neededEnd;  // just after the end marker of the last needed header
};

// Writes the page: filler up to newsAt, the news start, articles (the
// first kHeadlines of them needed), filler up to size.
Page makePage(const char* name, const char* file, size_t size, size_t newsAt,
              int articles) {
  std::string page = "<html><head><title>news</title></head><body>\r\n";
  addFiller(&page, newsAt);
  page += vantoki::newsStartMarker;
  size_t neededEnd = 0;
  for (int i = 0; i < articles; ++i) {
    page += article(static_cast<unsigned>(i));
    if (i == kHeadlines - 1) {
      neededEnd = page.rfind(vantoki::headerEndMarker) +
                  std::strlen(vantoki::headerEndMarker);
    }
  }
  addFiller(&page, size - 16);
  page.resize(size - 16, ' ');
  page += "</body></html>\r\n";
  std::FILE* out = std::fopen(file, "wb");
  if (out == nullptr ||
      std::fwrite(page.data(), 1, page.size(), out) != page.size()) {
    std::fprintf(stderr, "page_bench: cannot write %s\n", file);
    std::exit(1);
  }
  std::fclose(out);
  return {name, file, page.size(), neededEnd};
}

// Bytes that this process has read through system calls so far.
long long bytesRead() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  char line[128];
  long long value = -1;
  while (std::fgets(line, sizeof line, io) != nullptr) {
    if (std::sscanf(line, "rchar: %lld", &value) == 1) break;
  }
  std::fclose(io);
  return value;
}

// The single-pass limit: the whole file in one fread, then memmem for the
// news start and for kHeadlines header pairs. Answers the headers found.
int singlePass(const std::string& path, std::vector<char>* buffer) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return -1;
  const size_t n = std::fread(buffer->data(), 1, buffer->size(), in);
  std::fclose(in);
  const char* end = buffer->data() + n;
  auto find = [&](const char* from, const char* pattern) {
    return static_cast<const char*>(memmem(
        from, static_cast<size_t>(end - from), pattern, std::strlen(pattern)));
  };
  const char* at = find(buffer->data(), vantoki::newsStartMarker);
  int found = 0;
  while (at != nullptr && found < kHeadlines) {
    at = find(at, vantoki::headerStartMarker);
    if (at != nullptr) at = find(at, vantoki::headerEndMarker);
    if (at != nullptr) ++found;
  }
  return found;
}

// The median time in seconds of runs of f, repeated for about `seconds`.
template <typename F>
double medianSeconds(F f, double seconds) {
  std::vector<double> times;
  const auto start = Clock::now();
  do {
    const auto t0 = Clock::now();
    f();
    times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  } while (
      times.size() < 5 ||
      (std::chrono::duration<double>(Clock::now() - start).count() < seconds &&
       times.size() < 100000));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string formatTime(double seconds) {
  char text[32];
  if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: page_bench PLUGIN [REPEAT_SECONDS]\n");
    return 64;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
  vantoki::PluginLibrary plugin;
  std::string error;
  if (!plugin.open(argv[1], &error)) {
    std::fprintf(stderr, "page_bench: %s\n", error.c_str());
    return 3;
  }
  const vantoki::ExecuteFn execute = plugin.execute;

  // A directory without a settings file: the count stays 8.
  const std::string directory =
      "vantoki-bench-" + std::to_string(vantoki::processId());
  mkdir(directory.c_str(), 0700);
  plugin.load(hostBlock(directory), static_cast<int32_t>(directory.size()));

  const size_t mb16 = 16u << 20;
  std::vector<Page> pages = {
      makePage("typical 100 KB, 8 headlines near the top",
               "vantoki-bench-typical.html", 100u << 10, 12u << 10, 30),
      makePage("16 MB, news start and headers at the end",
               "vantoki-bench-end.html", mb16, mb16 - (16u << 10), 12),
      makePage("16 MB, 8 headlines near the top", "vantoki-bench-top.html",
               mb16, 12u << 10, 30),
  };

  std::printf("%-42s %10s %8s %10s %8s %6s %10s %10s %9s %6s\n", "page",
              "execute", "MB/s", "fread+mem", "MB/s", "ratio", "bytes read",
              "needed+8K", "peak heap", "allocs");
  for (const Page& page : pages) {
    std::vector<char> buffer(page.size);
    std::string answer;
    answer.reserve(4096);
    auto request = [&] {
      int32_t count = static_cast<int32_t>(page.path.size());
      HGLOBAL block = execute(hostBlock(page.path), &count);
      if (block != nullptr) {
        answer.assign(static_cast<char*>(block), static_cast<size_t>(count));
        GlobalFree(block);
      }
    };
    // One request measured for its reads, heap and allocations (the host's
    // block for the path and the answer block included).
    const long long before = bytesRead();
    vantoki::testing::watchHeap();
    request();
    const size_t peak = vantoki::testing::heapPeakSinceWatch();
    const long allocations = vantoki::testing::allocationsSinceWatch();
    const long long read = bytesRead() - before;
    int lines = 0;
    for (size_t at = 0; (at = answer.find("\r\n", at)) != std::string::npos;
         at += 2) {
      ++lines;
    }

    const double executeTime = medianSeconds(request, seconds);
    int found = 0;
    const double passTime =
        medianSeconds([&] { found = singlePass(page.path, &buffer); }, seconds);
    std::printf("%-42s %10s %8.0f %10s %8.0f %6.2f %10lld %10zu %9zu %6ld\n",
                page.name, formatTime(executeTime).c_str(),
                static_cast<double>(read) / executeTime / 1e6,
                formatTime(passTime).c_str(), page.size / passTime / 1e6,
                executeTime / passTime, read, page.neededEnd + 8192, peak,
                allocations);
    if (lines != kHeadlines || found != kHeadlines) {
      std::printf("  (the answer held %d lines, the single pass found %d)\n",
                  lines, found);
    }
    std::remove(page.path.c_str());
  }
  plugin.unload();
  rmdir(directory.c_str());
  return 0;
}
