#include "host/messages.h"

#include <cstdio>

#include "host/display_text.h"
#include "host/system/standard_streams.h"

namespace vantoki {
namespace {

// "vantoki-host: " and text, then a line end, on stderr in one piece.
void sayLine(const std::string& text) {
  const std::string line = "vantoki-host: " + text + "\n";
  writeText(stderr, line.data(), line.size());
}

}  // namespace

void say(const std::string& why) { sayLine(terminalText(why)); }

void sayAbout(const std::string& page, const std::string& why) {
  sayLine(displayedPage(page) + ": " + terminalText(why));
}

void sayWithHint(const std::string& why, const char* hint) {
  sayLine(terminalText(why) + "\n" + hint);
}

}  // namespace vantoki
