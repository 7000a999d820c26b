#include "host/cli/option_table.h"

#include "host/display_text.h"
#include "host/follow/state_file.h"
#include "host/system/host_platform.h"
#include "version.h"

namespace vantoki {
namespace {

std::string defaultTimeout() { return secondsText(kDefaultTimeoutSeconds); }

std::string defaultMaxBytes() { return std::to_string(kDefaultMaxBytes); }

// Where load reads vantoki.dat without --dir: a user's settings folder
// and the system's only where the system has them.
std::string defaultSettingsFolder() {
  return kHasUserSettingsFolder
             ? "default: the first of the user's\n"
               "settings folder and /etc/vantoki that holds one,\n"
               "else the plug-in's own"
             : "default: the plug-in's folder";
}

std::string stateWait() { return secondsText(kStateWaitSeconds) + " seconds"; }

const OptionRow kOptions[] = {
    {"plugin", 0, OptionKind::kText, "PATH",
     [](Options* o, const OptionValue& v) { o->plugin = v.text; },
     "the plug-in to load (default: the one beside this\n"
     "program, or installed with it); a bare name is a\n"
     "file in this folder",
     nullptr},
    {"dir", 0, OptionKind::kFolder, "DIR",
     [](Options* o, const OptionValue& v) { o->dir = v.text; },
     "the directory handed to the plug-in's load, where\n"
     "it reads vantoki.dat",
     defaultSettingsFolder},
    {"raw", 0, OptionKind::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->raw = true; },
     "print each answer's exact Shift_JIS bytes, for a\n"
     "file or a pipe (refused on a terminal)",
     nullptr},
    {"json", 0, OptionKind::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->json = true; },
     "print one JSON object per page per round, a line\n"
     "each: page, round, status, headlines, new,\n"
     "http_status (URLs), error, fetched, first_seen\n"
     "(with --state)",
     nullptr},
    {"atom", 0, OptionKind::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->atom = true; },
     "print one Atom feed of every page's headlines (with\n"
     "--state, each at the time it was first seen; else\n"
     "at the fetch's)",
     nullptr},
    {"output", 'o', OptionKind::kText, "FILE",
     [](Options* o, const OptionValue& v) { o->output = v.text; },
     "with --atom: write the feed to FILE instead,\n"
     "replaced atomically each round, readable by all\n"
     "(for a web server); needed with more than one round",
     nullptr},
    {"state", 0, OptionKind::kText, "FILE",
     [](Options* o, const OptionValue& v) { o->state = v.text; },
     "remember the pages in FILE across runs: print only\n"
     "the headlines it has not seen, and ask again with\n"
     "the kept ETag and Last-Modified; another run that\n"
     "holds FILE is waited for",
     stateWait},
    {"pages", 0, OptionKind::kText, "FILE",
     [](Options* o, const OptionValue& v) { o->pagesFile = v.text; },
     "also the pages listed in FILE, one a line, after\n"
     "those given here (# comments and blank lines are\n"
     "skipped)",
     nullptr},
    {"every", 0, OptionKind::kSeconds, "SECONDS",
     [](Options* o, const OptionValue& v) { o->every = v.seconds; },
     "repeat, pausing SECONDS between rounds, until\n"
     "interrupted; later rounds print only what is new",
     nullptr},
    {"count", 0, OptionKind::kCount, "N",
     [](Options* o, const OptionValue& v) {
       o->count = static_cast<long>(v.number);
     },
     "stop after N rounds (without --every, one after\n"
     "the other; a URL is asked for at most once a\n"
     "second, whatever the options)",
     nullptr},
    {"timeout", 0, OptionKind::kSeconds, "SECONDS",
     [](Options* o, const OptionValue& v) {
       o->download.timeoutSeconds = v.seconds;
     },
     "bound each download, connecting included", defaultTimeout},
    {"max-bytes", 0, OptionKind::kBytes, "N",
     [](Options* o, const OptionValue& v) { o->download.maxBytes = v.number; },
     "abandon a page larger than N bytes", defaultMaxBytes},
    {"user-agent", 0, OptionKind::kWords, "TEXT",
     [](Options* o, const OptionValue& v) { o->download.userAgent = v.text; },
     "send TEXT as the User-Agent of every request", defaultUserAgent},
    {"cacert", 0, OptionKind::kText, "FILE",
     [](Options* o, const OptionValue& v) { o->download.caFile = v.text; },
     "also trust the certificates in FILE (PEM), besides\n"
     "the system's, for https",
     nullptr},
    {"quiet", 'q', OptionKind::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->quiet = true; },
     "no notes on stderr about pages without headlines\n"
     "(why the page gave none, its likely encoding)",
     nullptr},
    {"settings", 0, OptionKind::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->settings = true; },
     "print the settings file that load reads, why that\n"
     "folder, whether it is there, the headline count it\n"
     "gives, and lines that nearly set it",
     nullptr},
    {"version", 'V', OptionKind::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->version = true; },
     "print this program's version, then the plug-in's\n"
     "protocol version answer",
     nullptr},
    {"help", 'h', OptionKind::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->help = true; }, "print this text",
     nullptr},
    // Made into the bash completion that is installed with the host.
    {"bash-completion", 0, OptionKind::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->completion = true; }, nullptr,
     nullptr},
};

}  // namespace

std::string mostOf(OptionKind kind) {
  switch (kind) {
    case OptionKind::kSeconds: return secondsText(kMostSeconds);
    case OptionKind::kCount: return std::to_string(kMostCount);
    case OptionKind::kBytes: return std::to_string(kMostBytes);
    case OptionKind::kFlag:
    case OptionKind::kText:
    case OptionKind::kFolder:
    case OptionKind::kWords: break;
  }
  return "";
}

OptionRows optionRows() {
  return {kOptions, kOptions + sizeof kOptions / sizeof kOptions[0]};
}

const OptionRow* findOption(const std::string& name) {
  for (const OptionRow& option : optionRows()) {
    if (name == std::string("--") + option.name ||
        (option.letter != 0 && name == std::string("-") + option.letter)) {
      return &option;
    }
  }
  return nullptr;
}

std::string defaultUserAgent() {
  return std::string("vantoki-host/") + VANTOKI_VERSION;
}

}  // namespace vantoki
