// Figures for the headline request: one execute on the sample page, and on a
// generated page of 20,000 articles (15 MB) with headlineCount 8 and with a
// count large enough to take every headline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "headline/markers.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"

namespace vantoki {
namespace {

std::string samplePath() { return VANTOKI_SOURCE_DIR "/examples/sample-news.html"; }

// A page of `articles` headers, each with a Shift_JIS headline and a body of
// 600 bytes, behind 10 KB of page head.
std::string bigPagePath(int articles) {
  static std::string path;
  if (!path.empty()) return path;
  path = "vantoki-bench-page.html";
  std::string page = "<html>";
  for (int i = 0; i < 1000; ++i) page += "<!-- x -->";
  page += newsStartMarker;
  const std::string body(600, '\x82');
  for (int i = 0; i < articles; ++i) {
    page += "<div class=\"a\">";
    page += headerStartMarker;
    page += "<h2><a href=\"/n/" + std::to_string(i) +
            ".html\">\x8C\xA9\x8F\x6F\x82\xB5 " + std::to_string(i) +
            "</a></h2>";
    page += headerEndMarker;
    page += "<p>" + body + "</p></div>\r\n";
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) {
    std::fwrite(page.data(), 1, page.size(), file);
    std::fclose(file);
  }
  return path;
}

void run(benchmark::State& state, const std::string& path, int32_t count) {
  headlineCount = count;
  size_t bytes = 0;
  for (auto _ : state) {
    int32_t size = 0;
    std::string answer = testing::executeOn(path, &size);
    bytes = answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  headlineCount = kDefaultHeadlineCount;
}

void BM_SamplePage(benchmark::State& state) { run(state, samplePath(), 8); }
BENCHMARK(BM_SamplePage);

void BM_BigPageEightHeadlines(benchmark::State& state) {
  run(state, bigPagePath(20000), 8);
}
BENCHMARK(BM_BigPageEightHeadlines);

void BM_BigPageEveryHeadline(benchmark::State& state) {
  run(state, bigPagePath(20000), 100000000);
}
BENCHMARK(BM_BigPageEveryHeadline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantoki

BENCHMARK_MAIN();
