// Fuzzes the settings step of load with arbitrary vantoki.dat bytes, and
// compares the headline count it sets with a model of the file format
// written here from the format's rules, over plain strings.
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "plugin/exports.h"
#include "plugin/globals.h"
#include "plugin/settings_step.h"
#include "testing/host_calls.h"

namespace {

constexpr int32_t kBefore = 8;  // the count before each load

// The text up to its first NUL, as the plug-in sees every field.
std::string cText(const std::string& bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// The first field of a line: up to its first "=".
std::string firstField(const std::string& line) {
  return line.substr(0, line.find('='));
}

int32_t modelCount(std::string file) {
  // A UTF-8 byte-order mark at the very start is no part of the first key.
  if (file.compare(0, 3, "\xEF\xBB\xBF") == 0) file.erase(0, 3);
  // Lines end with LF, CR LF or a lone CR; an unended last line counts.
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\n' || file[i] == '\r') {
      if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += file[i];
    }
  }
  if (!line.empty()) lines.push_back(line);

  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string key = cText(firstField(lines[n]));
    const bool comment = key.compare(0, 1, ";") == 0 ||
                         key.compare(0, 1, "#") == 0 ||
                         key.compare(0, 2, "//") == 0;
    if (comment || key != "headlines") continue;
    std::string value;
    const size_t equals = lines[n].find('=');
    if (equals != std::string::npos) {
      value = firstField(lines[n].substr(equals + 1));
    } else if (n + 1 < lines.size()) {
      value = firstField(lines[n + 1]);
    }
    long long number = std::strtoll(cText(value).c_str(), nullptr, 10);
    if (number > INT32_MAX) number = INT32_MAX;
    return number < 1 ? 1 : static_cast<int32_t>(number);
  }
  return kBefore;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string directory = [] {
    std::string name =
        vantoki::fuzz::scratchName("settings", vantoki::kSettingsFileName);
    mkdir(name.c_str(), 0700);
    return name;
  }();
  const std::string path = directory + "/" + vantoki::kSettingsFileName;
  if (!vantoki::fuzz::writeFile(path, data, size)) return 0;

  vantoki::headlineCount = kBefore;
  ::load(vantoki::testing::hostBlock(directory),
         static_cast<int32_t>(directory.size()));
  ::unload();
  const std::string file(reinterpret_cast<const char*>(data), size);
  vantoki::fuzz::check(vantoki::headlineCount == modelCount(file),
                       "settings fuzzer", "the count differs from the model");
  return 0;
}
