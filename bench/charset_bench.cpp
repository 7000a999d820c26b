// Figures for a page that is not in Shift_JIS: the host as it ships, run
// on a generated page of about 16 MB in UTF-8 and on the same page in
// Shift_JIS, side by side; each row the wall time and the peak memory
// (the largest resident set) of one whole run of the host, the median of
// several, and the ratio of the UTF-8 page's figures to the Shift_JIS
// page's. The UTF-8 page's run decides its encoding, writes its Shift_JIS
// copy as it streams, and hands the copy to the plug-in; the Shift_JIS
// page goes to the plug-in as it is.
//   charset_bench [-n RUNS] HOST     RUNS runs of each (default 5)
// POSIX only (fork, wait4). Checks nothing: it prints figures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/system/charset_conversion.h"

namespace {

constexpr std::size_t kPageBytes = 16u << 20;

struct Figures {
  double seconds = 0;
  long peakKiB = 0;
};

// A news page of about kPageBytes in UTF-8: paragraphs of Japanese text,
// then headlines with links, a character that code page 932 lacks among
// them now and then.
std::string utf8Page() {
  const std::string paragraph =
      "<p>市立図書館は来月から夜間開館を試行し、港まつりの花火大会は"
      "三年ぶりに開かれる。新駅舎のデザインが決まり、北部山地で初冠雪。</p>\n";
  std::string page =
      "<html><head><meta charset=\"utf-8\"><title>ニュース</title></head>"
      "<body>\n";
  while (page.size() < kPageBytes - 4096) page += paragraph;
  page += "<!-- ニュースここから -->\n";
  for (int i = 0; i < 8; ++i) {
    page += "<!-- 記事ヘッダここから --><a href=\"/news/" + std::to_string(i) +
            "\">港まつり" + (i % 2 == 0 ? "🍣" : "") + "の見出し" +
            std::to_string(i) + "</a><!-- 記事ヘッダここまで -->\n";
  }
  return page + "</body></html>\n";
}

bool write(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool done =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && done;
}

// One run of host on page, its output thrown away.
bool runOnce(const char* host, const std::string& page, Figures* figures) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execl(host, host, "--quiet", page.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return false;
  figures->seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  figures->peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The median figures of runs runs.
bool measure(const char* host, const std::string& page, int runs,
             Figures* median) {
  std::vector<double> seconds;
  std::vector<long> peaks;
  for (int i = 0; i < runs; ++i) {
    Figures figures;
    if (!runOnce(host, page, &figures)) return false;
    seconds.push_back(figures.seconds);
    peaks.push_back(figures.peakKiB);
  }
  std::sort(seconds.begin(), seconds.end());
  std::sort(peaks.begin(), peaks.end());
  median->seconds = seconds[seconds.size() / 2];
  median->peakKiB = peaks[peaks.size() / 2];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int at = 1;
  if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
    runs = std::max(1, std::atoi(argv[2]));
    at = 3;
  }
  if (at + 1 != argc) {
    std::fprintf(stderr, "usage: charset_bench [-n RUNS] HOST\n");
    return 64;
  }
  const std::string utf8 = utf8Page();
  std::string sjis;
  if (!vantoki::shiftJisOfUtf8(utf8, &sjis)) return 1;
  // The same page as a Shift_JIS page declares itself.
  const std::string declared = "<meta charset=\"utf-8\">";
  sjis.replace(sjis.find(declared), declared.size(),
               "<meta charset=\"Shift_JIS\">");
  const std::string utf8Path = "charset-bench-utf8.html";
  const std::string sjisPath = "charset-bench-sjis.html";
  if (!write(utf8Path, utf8) || !write(sjisPath, sjis)) return 1;
  Figures u;
  Figures s;
  const bool measured = measure(argv[at], sjisPath, runs, &s) &&
                        measure(argv[at], utf8Path, runs, &u);
  std::remove(utf8Path.c_str());
  std::remove(sjisPath.c_str());
  if (!measured) {
    std::fprintf(stderr, "charset_bench: a run of the host failed\n");
    return 1;
  }
  std::printf("%-10s %12s %10s %12s\n", "page", "bytes", "wall (s)",
              "peak (KiB)");
  std::printf("%-10s %12zu %10.3f %12ld\n", "Shift_JIS", sjis.size(), s.seconds,
              s.peakKiB);
  std::printf("%-10s %12zu %10.3f %12ld\n", "UTF-8", utf8.size(), u.seconds,
              u.peakKiB);
  std::printf("%-10s %12s %10.2f %12.2f\n", "ratio", "", u.seconds / s.seconds,
              static_cast<double>(u.peakKiB) / s.peakKiB);
  return 0;
}
