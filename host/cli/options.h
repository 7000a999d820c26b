// The host's command line: options and pages, in the usual forms, read by
// the table of options (host/cli/option_table.h), from which the usage
// text is made too (host/cli/usage.h).
//
// Options may stand before or after the pages; "--" ends them, and every
// argument after it is a page. "--opt=value" is "--opt value". A lone "-"
// is a page: standard input. -h is --help, -V --version, -q --quiet and -o
// --output.
#ifndef VANTOKI_HOST_CLI_OPTIONS_H_
#define VANTOKI_HOST_CLI_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "host/page/landmark_copy.h"
#include "host/run/output.h"
#include "host/web/download.h"

namespace vantoki {

struct Options {
  Options();

  std::string plugin;       // --plugin: a path (a bare name is in the current
                            // folder); empty for the plug-in beside the host
  std::string dir;          // --dir: the directory handed to load; empty for
                            // the plug-in's own
  bool raw = false;         // --raw
  bool json = false;        // --json
  bool atom = false;        // --atom
  std::string output;       // --output: the file the feed replaces
  std::string state;        // --state: the state file
  std::string pagesFile;    // --pages: its pages are in pages, after the
                            // command line's
  bool quiet = false;       // --quiet
  bool help = false;        // --help, -h
  bool version = false;     // --version, -V
  bool settings = false;    // --settings
  bool completion = false;  // --bash-completion (left out of the usage text)
  bool listing = false;     // --list-options (left out of the usage text)
  std::optional<double> every;  // --every SECONDS (above 0): repeat, with
                                // that pause between rounds
  std::optional<long> count;    // --count N (1 or more): that many rounds
  DownloadSettings download;    // --timeout, --max-bytes, --cacert,
                                // --user-agent
  std::vector<std::string> pages;
  // --news-start, --headline-start, --headline-end: the landmarks of every
  // page that has none of its own.
  Landmarks landmarks;
  // For each page of pages: its landmarks (its own from the --pages file,
  // else the command line's), or none.
  std::vector<Landmarks> pageLandmarks;
  bool showLandmarks = false;  // --show-landmarks

  Format format() const {
    return atom   ? Format::kAtom
           : raw  ? Format::kRaw
           : json ? Format::kJson
                  : Format::kText;
  }

  // The number of rounds to run; 0 means until interrupted.
  long rounds() const {
    if (count) return *count;
    return every ? 0 : 1;
  }
};

// Reads argv into *options, and the pages of a --pages file after the
// command line's (host/cli/pages_file.h). Answers true; or false with one line
// in *why saying what is wrong (an unknown option, a missing, empty or
// bad value, a number out of bounds, no page, a --pages file that cannot
// be read or lists a page that is refused, options that exclude each
// other, a page given twice with --state or --atom, an --output that names
// the state file, its lock file, a page file or the --pages file), which
// is a usage error. --help, --version, --bash-completion and
// --list-options go with anything; --settings with --plugin and --dir
// alone.
bool parseOptions(int argc, char** argv, Options* options, std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_CLI_OPTIONS_H_
