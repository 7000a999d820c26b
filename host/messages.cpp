#include "host/messages.h"

#include <cstdio>

#include "host/display_text.h"

namespace vantoki {

void say(const std::string& why) {
  std::fprintf(stderr, "vantoki-host: %s\n", terminalText(why).c_str());
}

void sayAbout(const std::string& page, const std::string& why) {
  std::fprintf(stderr, "vantoki-host: %s: %s\n", displayedPage(page).c_str(),
               terminalText(why).c_str());
}

void sayWithHint(const std::string& why, const char* hint) {
  std::fprintf(stderr, "vantoki-host: %s\n%s\n", terminalText(why).c_str(),
               hint);
}

}  // namespace vantoki
