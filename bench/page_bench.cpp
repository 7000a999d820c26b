// Figures for the headline request on generated pages, printed side by side:
// execute's time and throughput next to the single-pass limit (one fread of
// the whole file and memmem for the markers, in this process, on the same
// file), the bytes read from the page file, and the heap that execute takes.
//
// The plug-in is the shared library as it ships, loaded and called the way
// a host does; the heap is counted by malloc hooks that reach into it.
//   page_bench PLUGIN [REPEAT_SECONDS]   the figures for every page
//   page_bench --write                   writes the pages into the working
//                                        folder, a line "FILE<TAB>NAME"
//                                        each, and keeps them
//   page_bench --once PLUGIN FILE        one execute and one single pass
//                                        on FILE, for an instruction
//                                        counter (scripts/bench.sh)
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
#include "host/system/host_platform.h"
#include "platform/portability.h"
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

// Filler full of near misses: comments, and the first bytes of each marker
// followed by something else, so that a search keeps finding places where
// a marker might begin.
std::string nearMisses(unsigned i) {
  const std::string news = vantoki::newsStartMarker;
  const std::string start = vantoki::headerStartMarker;
  const std::string end = vantoki::headerEndMarker;
  return "<!-- ad slot " + std::to_string(i) + " --><!---->" +
         news.substr(0, 5 + i % 20) + "x -->\r\n<div>" +
         start.substr(0, 6 + i % 21) + "</div><!-- -->" +
         end.substr(0, 6 + (i * 7) % 21) + "y\r\n";
}

using Filler = std::string (*)(unsigned);

void addFiller(std::string* page, size_t until, Filler fill) {
  for (unsigned i = 0; page->size() < until; ++i) *page += fill(i);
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
              int articles, Filler fill = filler) {
  std::string page = "<html><head><title>news</title></head><body>\r\n";
  addFiller(&page, newsAt, fill);
  page += vantoki::newsStartMarker;
  size_t neededEnd = 0;
  for (int i = 0; i < articles; ++i) {
    page += article(static_cast<unsigned>(i));
    if (i == kHeadlines - 1) {
      neededEnd = page.rfind(vantoki::headerEndMarker) +
                  std::strlen(vantoki::headerEndMarker);
    }
  }
  addFiller(&page, size - 16, fill);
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
  long long bytes = -1;
  vantoki::bytesReadByProcess(&bytes);
  return bytes;
}

// The single-pass limit: the whole file in one fread, then memmem for the
// news start and for kHeadlines header pairs. Answers the headers found.
// Kept out of line under a plain name, for an instruction counter to find.
extern "C" VANTOKI_NOINLINE int vantoki_bench_single_pass(
    const std::string& path, std::vector<char>* buffer) {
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

std::vector<Page> makePages() {
  const size_t mb16 = 16u << 20;
  return {
      makePage("typical 100 KB, 8 headlines near the top",
               "vantoki-bench-typical.html", 100u << 10, 12u << 10, 30),
      makePage("16 MB, news start and headers at the end",
               "vantoki-bench-end.html", mb16, mb16 - (16u << 10), 12),
      makePage("16 MB, near misses, news start and headers at the end",
               "vantoki-bench-near-misses.html", mb16, mb16 - (16u << 10), 12,
               nearMisses),
      makePage("16 MB, 8 headlines near the top", "vantoki-bench-top.html",
               mb16, 12u << 10, 30),
  };
}

// The plug-in, loaded and given a directory without a settings file (the
// count stays 8); the directory is removed again by the destructor.
class LoadedPlugin {
 public:
  bool open(const char* path) {
    std::string error;
    if (!plugin.open(path, &error)) {
      std::fprintf(stderr, "page_bench: %s\n", error.c_str());
      return false;
    }
    mkdir(directory_.c_str(), 0700);
    plugin.load(hostBlock(directory_), static_cast<int32_t>(directory_.size()));
    return true;
  }
  ~LoadedPlugin() {
    if (plugin.unload != nullptr) plugin.unload();
    rmdir(directory_.c_str());
  }

  // One request on the page at path; answer receives the answer's bytes.
  void request(const std::string& path, std::string* answer) const {
    int32_t count = static_cast<int32_t>(path.size());
    HGLOBAL block = plugin.execute(hostBlock(path), &count);
    if (block != nullptr) {
      answer->assign(static_cast<char*>(block), static_cast<size_t>(count));
      GlobalFree(block);
    }
  }

  vantoki::PluginLibrary plugin;

 private:
  const std::string directory_ =
      "vantoki-bench-" + std::to_string(vantoki::processId());
};

int figures(const char* pluginPath, double seconds) {
  LoadedPlugin plugin;
  if (!plugin.open(pluginPath)) return 3;
  const std::vector<Page> pages = makePages();

  std::printf("%-54s %10s %8s %10s %8s %6s %10s %10s %9s %6s\n", "page",
              "execute", "MB/s", "fread+mem", "MB/s", "ratio", "bytes read",
              "needed+8K", "peak heap", "allocs");
  for (const Page& page : pages) {
    std::vector<char> buffer(page.size);
    std::string answer;
    answer.reserve(4096);
    auto request = [&] { plugin.request(page.path, &answer); };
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
    const double passTime = medianSeconds(
        [&] { found = vantoki_bench_single_pass(page.path, &buffer); },
        seconds);
    std::printf("%-54s %10s %8.0f %10s %8.0f %6.2f %10lld %10zu %9zu %6ld\n",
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
  return 0;
}

int once(const char* pluginPath, const std::string& path) {
  LoadedPlugin plugin;
  if (!plugin.open(pluginPath)) return 3;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
    std::fprintf(stderr, "page_bench: cannot read %s\n", path.c_str());
    return 1;
  }
  std::vector<char> buffer(static_cast<size_t>(std::ftell(file)));
  std::fclose(file);
  std::string answer;
  plugin.request(path, &answer);
  const int found = vantoki_bench_single_pass(path, &buffer);
  std::printf("%zu bytes, %d headers found\n", buffer.size(), found);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--write") == 0) {
    for (const Page& page : makePages()) {
      std::printf("%s\t%s\n", page.path.c_str(), page.name);
    }
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
    return once(argv[2], argv[3]);
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: page_bench PLUGIN [REPEAT_SECONDS]\n"
                 "       page_bench --write\n"
                 "       page_bench --once PLUGIN FILE\n");
    return 64;
  }
  return figures(argv[1], argc > 2 ? std::atof(argv[2]) : 1.0);
}
