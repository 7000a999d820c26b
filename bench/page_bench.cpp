// Figures for the headline request on generated pages, printed side by side:
// execute's time and throughput next to the single-pass limit (one fread of
// the whole file and memmem for the markers, in this process, on the same
// file) and the floor (one fread of the whole file and nothing else), each
// as a ratio of times measured in the same rounds; the bytes read from the
// page file, and the heap that execute takes.
//
// The plug-in is the shared library as it ships, loaded and called the way
// a host does; the heap is counted by malloc hooks that reach into it (not
// on Windows, which has none: the heap columns show "-" there). Several
// plug-ins, such as the builds of two revisions, are measured side by side:
// in turns, one run of each and of the single pass per round.
//   page_bench [-s SECONDS] [LABEL=]PLUGIN...
//                                        the figures for every page, a row
//                                        per plug-in, each figure the
//                                        median of about SECONDS (default
//                                        1) of runs
//   page_bench --write                   writes the pages into the working
//                                        folder, a line "FILE<TAB>NAME"
//                                        each, and keeps them
//   page_bench --once PLUGIN FILE        one execute, one single pass and
//                                        one bare read of FILE, for an
//                                        instruction counter
//                                        (scripts/bench.sh)
// Checks nothing: it prints figures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "headline/markers.h"
#include "host/protocol/plugin_library.h"
#include "platform/portability.h"
#include "platform/win32.h"
#include "plugin/answer_texts.h"
#include "testing/host_calls.h"
#include "testing/this_process.h"
#if VANTOKI_HEAP_HOOKS
#include "testing/malloc_hooks.h"
#endif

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
  int lines;         // in the answer, and headers that the single pass finds
};

constexpr char kPageHead[] = "<html><head><title>news</title></head><body>\r\n";
constexpr char kPageTail[] = "</body></html>\r\n";

// Writes page, ending it with filler and kPageTail at size bytes.
Page writePage(const char* name, const char* file, std::string page,
               size_t size, Filler fill, size_t neededEnd, int lines) {
  const size_t tail = sizeof kPageTail - 1;
  addFiller(&page, size - tail, fill);
  page.resize(size - tail, ' ');
  page += kPageTail;
  std::FILE* out = std::fopen(file, "wb");
  if (out == nullptr ||
      std::fwrite(page.data(), 1, page.size(), out) != page.size()) {
    std::fprintf(stderr, "page_bench: cannot write %s\n", file);
    std::exit(1);
  }
  std::fclose(out);
  return {name, file, page.size(), neededEnd, lines};
}

// Writes the page: filler up to newsAt, the news start (unless newsStart
// is false), articles (the first kHeadlines of them needed), filler up to
// size.
Page makePage(const char* name, const char* file, size_t size, size_t newsAt,
              int articles, Filler fill = filler, bool newsStart = true) {
  std::string page = kPageHead;
  addFiller(&page, newsAt, fill);
  if (newsStart) page += vantoki::newsStartMarker;
  size_t neededEnd = 0;
  for (int i = 0; i < articles; ++i) {
    page += article(static_cast<unsigned>(i));
    if (i == kHeadlines - 1) {
      neededEnd = page.rfind(vantoki::headerEndMarker) +
                  std::strlen(vantoki::headerEndMarker);
    }
  }
  if (!newsStart) neededEnd = size;
  return writePage(name, file, std::move(page), size, fill, neededEnd,
                   newsStart ? kHeadlines : 0);
}

// Writes a hostile page: the news start, then one header whose region is
// nearly all one tag (an attribute of Shift_JIS words, without a ">"), of
// about size bytes; the request answers its one headline.
Page makeGiantHeaderPage(const char* name, const char* file, size_t size) {
  std::string page = kPageHead;
  page += vantoki::newsStartMarker;
  page += "<div class=\"article\">\r\n";
  page += vantoki::headerStartMarker;
  page += "<h2>";
  page += word(0) + word(1);
  page += "<a title=\"";
  const std::string title = word(2) + word(3) + " " + word(4) + "\r\n";
  const size_t tagEnd = size - 1024;
  while (page.size() + title.size() < tagEnd) page += title;
  page += "\" href=\"/news/1.html\">";
  page += word(5) + "</a></h2>";
  page += vantoki::headerEndMarker;
  const size_t neededEnd = page.size();
  page += "\r\n</div>\r\n";
  return writePage(name, file, std::move(page), size, filler, neededEnd, 1);
}

// Bytes that this process has read through system calls so far, or -1
// where the system does not count them.
long long bytesRead() {
  long long bytes = -1;
  if (!vantoki::bytesReadByProcess(&bytes)) return -1;
  return bytes;
}

#if defined(_WIN32)
// The C library has no memmem: the C++ library's Horspool searcher stands
// in for it.
constexpr char kPassName[] = "fread+search";
const char* findIn(const char* from, const char* end, const char* pattern) {
  const char* patternEnd = pattern + std::strlen(pattern);
  const char* at = std::search(
      from, end, std::boyer_moore_horspool_searcher(pattern, patternEnd));
  return at == end ? nullptr : at;
}
#else
constexpr char kPassName[] = "fread+memmem";
const char* findIn(const char* from, const char* end, const char* pattern) {
  return static_cast<const char*>(memmem(from, static_cast<size_t>(end - from),
                                         pattern, std::strlen(pattern)));
}
#endif

// The floor: the whole file in one fread into buffer (as large as the
// file), and nothing else. Answers the bytes read, or 0 when the file does
// not open. Kept out of line under a plain name, for an instruction counter
// to find.
extern "C" VANTOKI_NOINLINE size_t
vantoki_bench_bare_read(const std::string& path, std::vector<char>* buffer) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return 0;
  const size_t n = std::fread(buffer->data(), 1, buffer->size(), in);
  std::fclose(in);
  return n;
}

// The single-pass limit: the whole file read as vantoki_bench_bare_read
// does, then memmem for the news start and for kHeadlines header pairs.
// Answers the headers found. Kept out of line, as the floor is.
extern "C" VANTOKI_NOINLINE int vantoki_bench_single_pass(
    const std::string& path, std::vector<char>* buffer) {
  const size_t n = vantoki_bench_bare_read(path, buffer);
  if (n == 0) return -1;
  const char* end = buffer->data() + n;
  auto find = [&](const char* from, const char* pattern) {
    return findIn(from, end, pattern);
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

// The median time in seconds of runs of each function, run in turns (one
// run of each per round) for about `seconds` per function, at least 5
// rounds: functions measured side by side see the same machine.
std::vector<double> medianSecondsInTurns(
    const std::vector<std::function<void()>>& functions, double seconds) {
  std::vector<std::vector<double>> times(functions.size());
  const auto start = Clock::now();
  const double total = seconds * static_cast<double>(functions.size());
  do {
    for (size_t i = 0; i < functions.size(); ++i) {
      const auto t0 = Clock::now();
      functions[i]();
      times[i].push_back(
          std::chrono::duration<double>(Clock::now() - t0).count());
    }
  } while (
      times[0].size() < 5 ||
      (std::chrono::duration<double>(Clock::now() - start).count() < total &&
       times[0].size() < 100000));
  std::vector<double> medians;
  for (std::vector<double>& runs : times) {
    std::sort(runs.begin(), runs.end());
    medians.push_back(runs[runs.size() / 2]);
  }
  return medians;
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

// The pinned shapes: a typical page; pages of 1 MB and 16 MB with the
// headlines at the top, at the end, at the end of near misses, and
// without the news start (read to the end); and the giant header.
std::vector<Page> makePages() {
  const size_t mb1 = 1u << 20;
  const size_t mb16 = 16u << 20;
  return {
      makePage("typical 100 KB, 8 headlines near the top",
               "vantoki-bench-typical.html", 100u << 10, 12u << 10, 30),
      makePage("1 MB, 8 headlines near the top", "vantoki-bench-top-1.html",
               mb1, 12u << 10, 30),
      makePage("1 MB, news start and headers at the end",
               "vantoki-bench-end-1.html", mb1, mb1 - (16u << 10), 12),
      makePage("1 MB, near misses, headers at the end",
               "vantoki-bench-near-misses-1.html", mb1, mb1 - (16u << 10), 12,
               nearMisses),
      makePage("1 MB, no news start", "vantoki-bench-no-news-1.html", mb1,
               mb1 - (16u << 10), 12, filler, false),
      makePage("16 MB, 8 headlines near the top", "vantoki-bench-top.html",
               mb16, 12u << 10, 30),
      makePage("16 MB, news start and headers at the end",
               "vantoki-bench-end.html", mb16, mb16 - (16u << 10), 12),
      makePage("16 MB, near misses, headers at the end",
               "vantoki-bench-near-misses.html", mb16, mb16 - (16u << 10), 12,
               nearMisses),
      makePage("16 MB, no news start", "vantoki-bench-no-news.html", mb16,
               mb16 - (16u << 10), 12, filler, false),
      makeGiantHeaderPage("16 MB, one header around a 16 MB tag",
                          "vantoki-bench-giant-header.html", mb16),
  };
}

// The plug-in, loaded and given a directory without a settings file (the
// count stays 8); the directory is removed again by the destructor.
class LoadedPlugin {
 public:
  LoadedPlugin(std::string label, std::string path)
      : label_(std::move(label)), path_(std::move(path)) {
    static int count = 0;
    directory_ = "vantoki-bench-" + std::to_string(vantoki::processId()) + "-" +
                 std::to_string(++count);
  }
  bool open() {
    std::string error;
    if (!plugin.open(path_.c_str(), &error)) {
      std::fprintf(stderr, "page_bench: %s\n", error.c_str());
      return false;
    }
    std::error_code ignored;
    std::filesystem::create_directory(directory_, ignored);
    plugin.load(hostBlock(directory_), static_cast<int32_t>(directory_.size()));
    return true;
  }
  ~LoadedPlugin() {
    if (plugin.unload != nullptr) plugin.unload();
    std::error_code ignored;
    std::filesystem::remove(directory_, ignored);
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

  const std::string& label() const { return label_; }

  vantoki::PluginLibrary plugin;

 private:
  std::string label_;
  std::string path_;
  std::string directory_;
};

// What one request takes: the bytes it reads, its peak heap and its
// allocations (the host's block for the path and the answer block
// included); -1 where they cannot be counted.
struct Footprint {
  long long read = -1;
  long long peak = -1;
  long allocations = -1;
  int lines = 0;  // headline lines of the answer
};

Footprint footprint(const LoadedPlugin& plugin, const std::string& path) {
  std::string answer;
  answer.reserve(4096);
  Footprint figures;
  const long long before = bytesRead();
#if VANTOKI_HEAP_HOOKS
  vantoki::testing::watchHeap();
#endif
  plugin.request(path, &answer);
#if VANTOKI_HEAP_HOOKS
  figures.peak = static_cast<long long>(vantoki::testing::heapPeakSinceWatch());
  figures.allocations = vantoki::testing::allocationsSinceWatch();
#endif
  const long long after = bytesRead();
  if (before >= 0 && after > before) figures.read = after - before;
  // Headline lines, each led by the bullet (a message has none).
  for (size_t at = 0; answer.compare(at, std::strlen(vantoki::headlineBullet),
                                     vantoki::headlineBullet) == 0;
       at += 2) {
    ++figures.lines;
    at = answer.find("\r\n", at);
    if (at == std::string::npos) break;
  }
  return figures;
}

std::string figure(long long value) {
  return value < 0 ? "-" : std::to_string(value);
}

// The header of the table, and one row: execute's time and throughput,
// then the single pass's and the bare read's, each with execute's time as
// a ratio of theirs.
void printHeader() {
  std::printf(
      "%-42s %-10s %10s %6s %11s %6s %6s %11s %6s %6s %10s %10s %9s "
      "%6s\n",
      "page", "plug-in", "execute", "MB/s", kPassName, "MB/s", "ratio",
      "bare read", "MB/s", "ratio", "bytes read", "needed end", "peak heap",
      "allocs");
}

struct Times {
  double execute;
  double pass;
  double read;
};

void printRow(const char* name, const char* label, const Page& page,
              const Times& t, const Footprint& f) {
  // execute's throughput counts the bytes it read, where they are counted.
  char throughput[32] = "-";
  if (f.read >= 0) {
    std::snprintf(throughput, sizeof throughput, "%.0f",
                  static_cast<double>(f.read) / t.execute / 1e6);
  }
  const double size = static_cast<double>(page.size);
  std::printf(
      "%-42s %-10s %10s %6s %11s %6.0f %6.2f %11s %6.0f %6.2f %10s %10zu %9s "
      "%6s\n",
      name, label, formatTime(t.execute).c_str(), throughput,
      formatTime(t.pass).c_str(), size / t.pass / 1e6, t.execute / t.pass,
      formatTime(t.read).c_str(), size / t.read / 1e6, t.execute / t.read,
      figure(f.read).c_str(), page.neededEnd, figure(f.peak).c_str(),
      figure(f.allocations).c_str());
}

int figures(const std::vector<std::unique_ptr<LoadedPlugin>>& plugins,
            double seconds) {
  const std::vector<Page> pages = makePages();
  printHeader();
  for (const Page& page : pages) {
    std::vector<char> buffer(page.size);
    std::string answer;
    answer.reserve(4096);
    std::vector<Footprint> footprints;
    std::vector<std::function<void()>> runs;
    for (const auto& plugin : plugins) {
      footprints.push_back(footprint(*plugin, page.path));
      runs.push_back([&] { plugin->request(page.path, &answer); });
    }
    int found = 0;
    runs.push_back(
        [&] { found = vantoki_bench_single_pass(page.path, &buffer); });
    size_t read = 0;
    runs.push_back([&] { read = vantoki_bench_bare_read(page.path, &buffer); });
    const std::vector<double> times = medianSecondsInTurns(runs, seconds);
    const double passTime = times[plugins.size()];
    const double readTime = times[plugins.size() + 1];
    for (size_t i = 0; i < plugins.size(); ++i) {
      const Footprint& f = footprints[i];
      printRow(i == 0 ? page.name : "", plugins[i]->label().c_str(), page,
               {times[i], passTime, readTime}, f);
      if (f.lines != page.lines || found != page.lines || read != page.size) {
        std::printf(
            "  (the answer held %d lines, the single pass found %d headers, "
            "the bare read %zu bytes; expected %d, %d and %zu)\n",
            f.lines, found, read, page.lines, page.lines, page.size);
      }
    }
    std::remove(page.path.c_str());
  }
  return 0;
}

int once(const char* pluginPath, const std::string& path) {
  LoadedPlugin plugin(pluginPath, pluginPath);
  if (!plugin.open()) return 3;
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
  const size_t read = vantoki_bench_bare_read(path, &buffer);
  std::printf("%zu bytes, %d headers found, %zu read bare\n", buffer.size(),
              found, read);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: page_bench [-s SECONDS] [LABEL=]PLUGIN...\n"
               "       page_bench --write\n"
               "       page_bench --once PLUGIN FILE\n");
  return 64;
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
  double seconds = 1.0;
  int first = 1;
  if (argc >= 3 && std::strcmp(argv[1], "-s") == 0) {
    seconds = std::atof(argv[2]);
    first = 3;
  }
  if (first >= argc) return usage();
  std::vector<std::unique_ptr<LoadedPlugin>> plugins;
  for (int i = first; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.empty() || argument[0] == '-') return usage();
    const size_t equals = argument.find('=');
    plugins.push_back(std::make_unique<LoadedPlugin>(
        equals == std::string::npos ? argument : argument.substr(0, equals),
        equals == std::string::npos ? argument : argument.substr(equals + 1)));
    if (!plugins.back()->open()) return 3;
  }
  return figures(plugins, seconds);
}
