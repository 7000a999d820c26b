// Fuzzes what the host takes from a server's header block: the libcurl
// client's header callback, fed the input's lines as libcurl feeds them
// (each with its LF), and the checks of the validators it keeps.
//   - The ETag, Last-Modified and Location kept are the values of the last
//     such header of the last block before the first blank line (a new
//     status line voids what an earlier block said; what follows the blank
//     line is a trailer), without the blanks around them and with no line
//     end, a Location with its continuation lines unfolded; past
//     kMostHeaderBytes in all the blocks the callback refuses the line.
//   - The Content-Encoding values kept are those of every such header of
//     the last block before the first blank line, in order, each trimmed
//     and with its continuation lines unfolded, so that no coding that a
//     server names goes unseen.
//   - A status line's status is its three digits after the first space.
//   - validatorsOf keeps an ETag only when it is an entity tag (optional
//     "W/", a quoted string of printable ASCII without quote), and a
//     Last-Modified only when it is a real date written as IMF-fixdate: a
//     day that its month has in its year (no 31 Feb, no 29 Feb of a common
//     year), at a time of day.
// The client's file is compiled into this target, so that its callback is
// called as it is; the session's handle gives status 0, as libcurl does
// before it has read a status.
#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/system/http_client_curl.cpp"  // NOLINT(build/include)
#include "host/web/validators.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "header fuzzer", what);
}

class NoSink : public vantoki::HttpSink {
 public:
  bool begin(int64_t) override { return true; }
  void sending() override {}
  bool body(const char*, std::size_t) override { return true; }
  bool stop() override { return false; }
};

// The value of a header line for name (any case, a colon right after it),
// or false.
bool modelHeader(const std::string& line, const std::string& name,
                 std::string* value) {
  if (line.size() <= name.size() || line[name.size()] != ':' ||
      strncasecmp(line.c_str(), name.c_str(), name.size()) != 0) {
    return false;
  }
  std::string text = line.substr(name.size() + 1);
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) {
    *value = std::string();
    return true;
  }
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  *value = end == std::string::npos || end < begin
               ? std::string()
               : text.substr(begin, end + 1 - begin);
  return true;
}

struct Expected {
  std::string etag, lastModified, location;
  std::vector<std::string> contentEncodings;
  bool refused = false;  // the callback must refuse the last line fed
};

// line without the blanks at either end and its line end.
std::string trimmedValue(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos || end == std::string::npos || end < begin
             ? std::string()
             : text.substr(begin, end + 1 - begin);
}

// What the callback must keep of lines, and how many of them it is fed
// (libcurl stops at the first one refused).
Expected expected(const std::vector<std::string>& lines, std::size_t* fed) {
  Expected out;
  std::size_t blockBytes = 0;     // of every block, informational ones too
  std::string* folded = nullptr;  // what a continuation line goes on with
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    *fed = i + 1;
    if (line.size() >= 12 && line.compare(0, 5, "HTTP/") == 0) {
      out.etag.clear();
      out.lastModified.clear();
      out.location.clear();
      out.contentEncodings.clear();
      folded = nullptr;
    }
    blockBytes += line.size();
    if (blockBytes > vantoki::kMostHeaderBytes) {
      out.refused = true;
      return out;
    }
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      // A continuation of the Location or a Content-Encoding goes on with
      // it, after one space.
      const std::string more = trimmedValue(line);
      if (folded != nullptr && !more.empty()) {
        *folded += (folded->empty() ? "" : " ") + more;
      }
      continue;
    }
    modelHeader(line, "ETag", &out.etag);
    modelHeader(line, "Last-Modified", &out.lastModified);
    folded =
        modelHeader(line, "Location", &out.location) ? &out.location : nullptr;
    std::string coding;
    if (modelHeader(line, "Content-Encoding", &coding)) {
      out.contentEncodings.push_back(coding);
      folded = &out.contentEncodings.back();
    }
    if (line == "\r\n" || line == "\n") {
      *fed = lines.size();  // the rest is a trailer, taken and passed over
      return out;
    }
  }
  return out;
}

bool isEntityTag(const std::string& text) {
  std::string tag = text;
  if (tag.compare(0, 2, "W/") == 0) tag.erase(0, 2);
  if (tag.size() < 2 || tag.front() != '"' || tag.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < tag.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(tag[i]);
    if (c <= 0x20 || c >= 0x7F || c == '"') return false;
  }
  return text.size() <= vantoki::kMostEtagBytes;
}

int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Whether text is "Www, DD Mmm YYYY HH:MM:SS GMT" of a day that its month
// has in its year, at a time of day (a leap second allowed).
bool isRealDate(const std::string& text) {
  static const std::string kDays = "SunMonTueWedThuFriSat";
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char weekday[4], month[4], zone[4];
  int day, year, hour, minute, second, used = 0;
  if (text.size() != 29 ||
      std::sscanf(text.c_str(),
                  "%3[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d %3s%n", weekday,
                  &day, month, &year, &hour, &minute, &second, zone,
                  &used) != 8 ||
      used != 29) {
    return false;
  }
  // sscanf takes blanks and signs where the form has digits: the text must
  // be what the fields write.
  char written[64];
  std::snprintf(written, sizeof written, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                weekday, day, month, year, hour, minute, second);
  const std::size_t monthAt = kMonths.find(month);
  const std::size_t dayAt = kDays.find(weekday);
  if (text != written || monthAt == std::string::npos || monthAt % 3 != 0 ||
      dayAt == std::string::npos || dayAt % 3 != 0) {
    return false;
  }
  const int monthNumber = static_cast<int>(monthAt / 3) + 1;
  return year >= 0 && day >= 1 && day <= daysInMonth(year, monthNumber) &&
         hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
         second >= 0 && second <= 60;
}

void checkStatusLine(const std::string& line) {
  long status = -1;
  if (!vantoki::statusLine(line.data(), line.size(), &status)) return;
  check(status >= 0 && status <= 999, "a status out of range");
  const std::size_t space = line.find(' ');
  long digits = 0;
  for (std::size_t i = space + 1; space != std::string::npos && i <= space + 3;
       ++i) {
    if (i >= line.size() || line[i] < '0' || line[i] > '9') {
      digits = 0;
      break;
    }
    digits = digits * 10 + (line[i] - '0');
  }
  check(status == digits, "the status is not the line's three digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CURL* curl = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return curl_easy_init();
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t end = input.find('\n', at);
    const std::size_t next = end == std::string::npos ? input.size() : end + 1;
    lines.push_back(input.substr(at, next - at));
    at = next;
  }
  // A large block, from a small input: the last line's text after
  // "repeat:" made a line of about 1 KiB, then repeated past the bound.
  if (!lines.empty() && lines.back().compare(0, 7, "repeat:") == 0) {
    const std::string text = lines.back().substr(7);
    std::string line = text.empty() ? std::string("x") : text;
    while (line.size() < 1000) line += line;
    line += "\n";
    lines.back() = line;
    for (std::size_t total = line.size(); total <= 70000;
         total += line.size()) {
      lines.push_back(line);
    }
  }

  NoSink sink;
  vantoki::HttpResponse response;
  vantoki::Transfer transfer;
  transfer.sink = &sink;
  transfer.curl = curl;
  transfer.response = &response;
  std::size_t fed = 0;
  const Expected want = expected(lines, &fed);
  for (std::size_t i = 0; i < fed; ++i) {
    std::string line = lines[i];  // libcurl hands out a writable buffer
    const std::size_t taken =
        vantoki::onHeader(&line[0], 1, line.size(), &transfer);
    const bool last = i + 1 == fed;
    check(taken == (want.refused && last ? 0 : line.size()),
          "a line taken or refused against the bound");
    checkStatusLine(lines[i]);
  }
  check(transfer.headerTooLong == want.refused, "the block's bound");
  if (!want.refused) {
    check(response.etag == want.etag, "the ETag kept is not the block's last");
    check(response.lastModified == want.lastModified,
          "the Last-Modified kept is not the block's last");
    check(response.locationSent == want.location,
          "the Location kept is not the block's last");
    check(transfer.contentEncodings == want.contentEncodings,
          "the Content-Encodings kept are not the block's");
  }

  const vantoki::Validators validators = vantoki::validatorsOf(
      "http://127.0.0.1/", response.etag, response.lastModified);
  check(validators.etag == (isEntityTag(response.etag) ? response.etag : ""),
        "an ETag kept that is not an entity tag, or one dropped that is");
  check(validators.lastModified ==
            (isRealDate(response.lastModified) ? response.lastModified : ""),
        "a Last-Modified kept that is no real date, or one dropped that is");
  // The checks alone, on the whole input too.
  check(vantoki::isWellFormedEtag(input) == isEntityTag(input),
        "the ETag check and the grammar differ");
  check(vantoki::isHttpDate(input) == isRealDate(input),
        "the date check and the calendar differ");
  return 0;
}
