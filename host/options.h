// The host's command line: options and pages, in the usual forms.
//
// Options may stand before or after the pages; "--" ends them, and every
// argument after it is a page. "--opt=value" is "--opt value". A lone "-"
// is a page: standard input. -h is --help and -V is --version.
#ifndef VANTOKI_HOST_OPTIONS_H_
#define VANTOKI_HOST_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/output.h"

namespace vantoki {

struct Options {
  std::string plugin;  // --plugin: a path (a bare name is in the current
                       // folder); empty for the plug-in beside the host
  std::string dir;     // --dir: the directory handed to load; empty for
                       // the plug-in's own
  Format format = Format::kText;  // --raw, --json
  bool quiet = false;             // --quiet
  bool help = false;              // --help, -h
  bool version = false;           // --version, -V
  bool settings = false;          // --settings
  double every = -1;  // --every SECONDS (above 0): repeat forever, with
                      // that pause between rounds; -1 when not set
  long count = 0;     // --count N: the number of rounds; 0 when not set
  double timeoutSeconds = 30;       // --timeout SECONDS
  uint64_t maxBytes = 64ull << 20;  // --max-bytes N
  std::vector<std::string> pages;

  // The number of rounds to run; 0 means forever.
  long rounds() const {
    if (count > 0) return count;
    return every >= 0 ? 0 : 1;
  }
};

// Reads argv into *options. Answers true; or false with one line in *error
// saying what is wrong (an unknown option, a missing or bad value, no
// page), which is a usage error.
bool parseOptions(int argc, char** argv, Options* options, std::string* error);

// The path that a --plugin value names, made absolute: a bare file name
// is the file in the current folder, never one that the system's library
// search finds.
std::string pluginPathOf(const std::string& value);

}  // namespace vantoki

#endif  // VANTOKI_HOST_OPTIONS_H_
