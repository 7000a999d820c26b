#include "host/cli/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "host/cli/pages_file.h"
#include "host/display_text.h"
#include "host/exit_status.h"
#include "host/follow/state_file.h"
#include "host/system/file_paths.h"
#include "host/system/host_platform.h"
#include "host/url_text.h"
#include "host/web/download_pool.h"
#include "version.h"

namespace vantoki {
namespace {

// What an option takes after it. Numbers are written in decimal digits
// alone (a number of seconds may have a fraction: 0.5); "0x10", "1e3",
// signs and spaces are no numbers here.
enum class Kind {
  kFlag,     // nothing
  kText,     // a text that is not empty: a file's path
  kFolder,   // a text that is not empty: a folder's path
  kWords,    // a text that is not empty, and no path: printable ASCII
  kSeconds,  // a number of seconds above 0, at most kMostSeconds
  kCount,    // a whole number from 1 to kMostCount
  kBytes,    // a whole number from 1 to kMostBytes
};

// The widest line of the usage text.
constexpr std::size_t kUsageWidth = 80;

// The largest numbers: a pause or a timeout of about 31 years, a billion
// rounds, and the largest size a signed 64-bit count holds.
constexpr double kMostSeconds = 1e9;
constexpr unsigned long long kMostCount = 1000000000ull;
constexpr unsigned long long kMostBytes = ~0ull >> 1;

// An option's value, read as its kind says.
struct Value {
  std::string text;
  double seconds = 0;
  unsigned long long number = 0;
};

struct OptionRow {
  const char* name;  // the long name, without "--"
  char letter;       // the short letter, or 0
  Kind kind;
  const char* valueName;  // what the usage text calls the value
  void (*store)(Options* options, const Value& value);  // where it goes
  // For the usage text, where a line break starts a line; null for an
  // option that the usage text leaves out.
  const char* help;
  std::string (*byDefault)();  // the default the usage text shows, or null
};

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

std::string defaultUserAgent() {
  return std::string("vantoki-host/") + VANTOKI_VERSION;
}

std::string stateWait() { return secondsText(kStateWaitSeconds) + " seconds"; }

const OptionRow kOptions[] = {
    {"plugin", 0, Kind::kText, "PATH",
     [](Options* o, const Value& v) { o->plugin = v.text; },
     "the plug-in to load (default: the one beside this\n"
     "program, or installed with it); a bare name is a\n"
     "file in this folder",
     nullptr},
    {"dir", 0, Kind::kFolder, "DIR",
     [](Options* o, const Value& v) { o->dir = v.text; },
     "the directory handed to the plug-in's load, where\n"
     "it reads vantoki.dat",
     defaultSettingsFolder},
    {"raw", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->raw = true; },
     "print each answer's exact Shift_JIS bytes, for a\n"
     "file or a pipe (refused on a terminal)",
     nullptr},
    {"json", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->json = true; },
     "print one JSON object per page per round, a line\n"
     "each: page, round, status, headlines, new,\n"
     "http_status (URLs), error, fetched, first_seen\n"
     "(with --state)",
     nullptr},
    {"atom", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->atom = true; },
     "print one Atom feed of every page's headlines (with\n"
     "--state, each at the time it was first seen; else\n"
     "at the fetch's)",
     nullptr},
    {"output", 'o', Kind::kText, "FILE",
     [](Options* o, const Value& v) { o->output = v.text; },
     "with --atom: write the feed to FILE instead,\n"
     "replaced atomically each round, readable by all\n"
     "(for a web server); needed with more than one round",
     nullptr},
    {"state", 0, Kind::kText, "FILE",
     [](Options* o, const Value& v) { o->state = v.text; },
     "remember the pages in FILE across runs: print only\n"
     "the headlines it has not seen, and ask again with\n"
     "the kept ETag and Last-Modified; another run that\n"
     "holds FILE is waited for",
     stateWait},
    {"pages", 0, Kind::kText, "FILE",
     [](Options* o, const Value& v) { o->pagesFile = v.text; },
     "also the pages listed in FILE, one a line, after\n"
     "those given here (# comments and blank lines are\n"
     "skipped)",
     nullptr},
    {"every", 0, Kind::kSeconds, "SECONDS",
     [](Options* o, const Value& v) { o->every = v.seconds; },
     "repeat, pausing SECONDS between rounds, until\n"
     "interrupted; later rounds print only what is new",
     nullptr},
    {"count", 0, Kind::kCount, "N",
     [](Options* o, const Value& v) { o->count = static_cast<long>(v.number); },
     "stop after N rounds (without --every, one after\n"
     "the other; a URL is asked for at most once a\n"
     "second, whatever the options)",
     nullptr},
    {"timeout", 0, Kind::kSeconds, "SECONDS",
     [](Options* o, const Value& v) { o->download.timeoutSeconds = v.seconds; },
     "bound each download, connecting included", defaultTimeout},
    {"max-bytes", 0, Kind::kBytes, "N",
     [](Options* o, const Value& v) { o->download.maxBytes = v.number; },
     "abandon a page larger than N bytes", defaultMaxBytes},
    {"user-agent", 0, Kind::kWords, "TEXT",
     [](Options* o, const Value& v) { o->download.userAgent = v.text; },
     "send TEXT as the User-Agent of every request", defaultUserAgent},
    {"cacert", 0, Kind::kText, "FILE",
     [](Options* o, const Value& v) { o->download.caFile = v.text; },
     "also trust the certificates in FILE (PEM), besides\n"
     "the system's, for https",
     nullptr},
    {"quiet", 'q', Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->quiet = true; },
     "no notes on stderr about pages without headlines\n"
     "(why the page gave none, its likely encoding)",
     nullptr},
    {"settings", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->settings = true; },
     "print the settings file that load reads, why that\n"
     "folder, whether it is there, the headline count it\n"
     "gives, and lines that nearly set it",
     nullptr},
    {"version", 'V', Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->version = true; },
     "print this program's version, then the plug-in's\n"
     "protocol version answer",
     nullptr},
    {"help", 'h', Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->help = true; }, "print this text",
     nullptr},
    // Made into the bash completion that is installed with the host.
    {"bash-completion", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->completion = true; }, nullptr, nullptr},
};

const OptionRow* findOption(const std::string& name) {
  for (const OptionRow& option : kOptions) {
    if (name == std::string("--") + option.name ||
        (option.letter != 0 && name == std::string("-") + option.letter)) {
      return &option;
    }
  }
  return nullptr;
}

// How a number given to an option reads.
enum class Reading {
  kNumber,
  kNotANumber,  // not decimal digits (with one point, for seconds)
  kZero,        // 0, or too small to tell from it
  kTooLarge,    // above the kind's bound
};

// Whether text is decimal digits, with at most one point between digits
// when fraction is allowed.
bool isDecimal(const std::string& text, bool fraction) {
  const char* const kDigits = "0123456789";
  const std::size_t point = fraction ? text.find('.') : std::string::npos;
  if (text.empty() || point == 0 || point + 1 == text.size()) return false;
  const std::size_t other = text.find_first_not_of(kDigits);
  if (point == std::string::npos) return other == std::string::npos;
  return other == point &&
         text.find_first_not_of(kDigits, point + 1) == std::string::npos;
}

// A number of seconds: above 0 and at most kMostSeconds.
Reading readSeconds(const std::string& text, double* value) {
  if (!isDecimal(text, true)) return Reading::kNotANumber;
  // Digits alone overflow to infinity at worst: never a wrong number.
  const double number = std::strtod(text.c_str(), nullptr);
  if (!(number > 0)) return Reading::kZero;
  if (number > kMostSeconds) return Reading::kTooLarge;
  *value = number;
  return Reading::kNumber;
}

// A whole number from 1 to most.
Reading readNumber(const std::string& text, unsigned long long most,
                   unsigned long long* value) {
  if (!isDecimal(text, false)) return Reading::kNotANumber;
  errno = 0;
  const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
  const bool overflow = errno == ERANGE;
  if (number == 0) return Reading::kZero;
  if (overflow || number > most) return Reading::kTooLarge;
  *value = number;
  return Reading::kNumber;
}

// The largest number of a numeric kind, as the usage text and the errors
// write it.
std::string mostOf(Kind kind) {
  switch (kind) {
    case Kind::kSeconds: return secondsText(kMostSeconds);
    case Kind::kCount: return std::to_string(kMostCount);
    case Kind::kBytes: return std::to_string(kMostBytes);
    case Kind::kFlag:
    case Kind::kText:
    case Kind::kFolder:
    case Kind::kWords: break;
  }
  return "";
}

// Reads text as a number of the option's kind into *value; false with
// *why when it is none, or out of bounds.
bool readNumberValue(const OptionRow& option, const std::string& text,
                     Value* value, std::string* why) {
  const std::string name = std::string("--") + option.name;
  const bool seconds = option.kind == Kind::kSeconds;
  const Reading reading =
      seconds ? readSeconds(text, &value->seconds)
              : readNumber(
                    text, option.kind == Kind::kCount ? kMostCount : kMostBytes,
                    &value->number);
  const char* what = seconds ? "a number of seconds" : "a whole number";
  switch (reading) {
    case Reading::kNumber: return true;
    case Reading::kNotANumber:
      *why = name + " wants " + what + " in decimal digits" +
             (seconds ? " (with a point for a fraction: 0.5)" : "") +
             ", not '" + text + "'";
      break;
    case Reading::kZero:
      *why = name + " wants " + what +
             (seconds ? " above 0" : " of at least 1") + ", not '" + text + "'";
      break;
    case Reading::kTooLarge:
      *why = name + " " + text + " is too large (at most " +
             mostOf(option.kind) + ")";
      break;
  }
  return false;
}

// Whether text is printable ASCII (space to '~'): what a request's header
// may carry, with no line break or other control character.
bool isPrintableAscii(const std::string& text) {
  for (char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// Reads text as the option's kind wants it; false with *why when it
// cannot be.
bool readValue(const OptionRow& option, const std::string& text, Value* value,
               std::string* why) {
  value->text = text;
  switch (option.kind) {
    case Kind::kFlag: return true;
    case Kind::kText:
    case Kind::kFolder:
    case Kind::kWords:
      if (text.empty()) {
        *why = std::string("--") + option.name + " wants " + option.valueName +
               ", not an empty value";
        return false;
      }
      if (option.kind == Kind::kWords && !isPrintableAscii(text)) {
        *why = std::string("--") + option.name + " wants " + option.valueName +
               " of printable ASCII characters";
        return false;
      }
      return true;
    case Kind::kSeconds:
    case Kind::kCount:
    case Kind::kBytes: break;
  }
  return readNumberValue(option, text, value, why);
}

// Reads the option at argv[*i], and its value (from "=value" or the next
// argument, which *i then passes), into *options; *read is its row.
bool readOption(int argc, char** argv, int* i, Options* options,
                const OptionRow** read, std::string* why) {
  const std::string argument = argv[*i];
  std::string name = argument;
  std::string text;
  const std::size_t equals = argument.find('=');
  const bool joined =
      argument.compare(0, 2, "--") == 0 && equals != std::string::npos;
  if (joined) {
    name = argument.substr(0, equals);
    text = argument.substr(equals + 1);
  }
  const OptionRow* option = findOption(name);
  if (option == nullptr) {
    *why = "unknown option " + argument;
    return false;
  }
  const bool takesValue = option->kind != Kind::kFlag;
  if (takesValue && !joined) {
    if (*i + 1 >= argc) {
      *why = "missing value after " + name;
      return false;
    }
    text = argv[++*i];
  } else if (!takesValue && joined) {
    *why = "the option " + name + " takes no value";
    return false;
  }
  Value value;
  if (!readValue(*option, text, &value, why)) return false;
  option->store(options, value);
  *read = option;
  return true;
}

// --settings reads where the plug-in is and the folder handed to load, and
// nothing else: a page or another option would be ignored, and is refused.
bool checkSettings(const Options& options,
                   const std::vector<const OptionRow*>& given,
                   std::string* why) {
  if (!options.pages.empty()) {
    *why = "--settings takes no page, not '" + options.pages[0] + "'";
    return false;
  }
  for (const OptionRow* option : given) {
    const std::string name = option->name;
    if (name != "settings" && name != "plugin" && name != "dir") {
      *why = "--settings takes only --plugin and --dir, not --" + name;
      return false;
    }
  }
  return true;
}

// What --atom and --output say with the other options.
bool checkFeed(const Options& options, std::string* why) {
  if (options.atom && (options.raw || options.json)) {
    *why = std::string("--atom and --") + (options.raw ? "raw" : "json") +
           " exclude each other";
    return false;
  }
  if (!options.output.empty() && !options.atom) {
    *why = "--output is for --atom's feed";
    return false;
  }
  if (options.atom && options.output.empty() && options.rounds() != 1) {
    *why =
        "--atom with --every or a --count above 1 needs --output FILE: "
        "feed after feed on standard output is no feed";
    return false;
  }
  return true;
}

// What the options say together; given holds every option read.
bool checkTogether(const Options& options,
                   const std::vector<const OptionRow*>& given,
                   std::string* why) {
  if (options.raw && options.json) {
    *why = "--raw and --json exclude each other";
    return false;
  }
  if (!checkFeed(options, why)) return false;
  if (options.help || options.version || options.completion) return true;
  if (options.settings) return checkSettings(options, given, why);
  if (options.pages.empty()) {
    *why = "no page given";
    return false;
  }
  for (const std::string& page : options.pages) {
    if (isOtherUrl(page)) {
      *why = "only http and https are supported: " + redactedUrl(page);
      return false;
    }
  }
  std::size_t standardInput = 0;
  for (const std::string& page : options.pages) standardInput += page == "-";
  if (standardInput > 1) {
    *why = "standard input (-) is given more than once";
    return false;
  }
  if (standardInput == 1 && options.rounds() != 1) {
    *why =
        "standard input (-) can be read only once: not with --every "
        "or a --count above 1";
    return false;
  }
  return true;
}

// An option's forms as the usage text shows them: "  -q, --quiet",
// "  --dir DIR".
std::string formsOf(const OptionRow& option) {
  std::string forms = "  ";
  if (option.letter != 0) forms += std::string("-") + option.letter + ", ";
  forms += std::string("--") + option.name;
  if (option.valueName != nullptr) forms += std::string(" ") + option.valueName;
  return forms;
}

// text with the spaces that would make a line longer than width turned
// into line breaks.
std::string wrap(std::string text, std::size_t width) {
  std::size_t lineStart = 0;
  std::size_t lastSpace = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lineStart = i + 1;
      lastSpace = std::string::npos;
      continue;
    }
    if (text[i] == ' ') lastSpace = i;
    if (i - lineStart >= width && lastSpace != std::string::npos) {
      text[lastSpace] = '\n';
      lineStart = lastSpace + 1;
      lastSpace = std::string::npos;
    }
  }
  return text;
}

// One option's lines in the usage text: its forms, and beside them from
// column its help, wrapped so that no line runs past kUsageWidth.
std::string usageLines(const OptionRow& option, std::size_t column) {
  std::string help = option.help;
  if (option.byDefault != nullptr) help += " (" + option.byDefault() + ")";
  for (char& c : help) {
    if (c == '\n') c = ' ';
  }
  const std::string forms = formsOf(option);
  std::string lines = forms + std::string(column - forms.size(), ' ');
  for (char c : wrap(help, kUsageWidth - column)) {
    lines += c;
    if (c == '\n') lines += std::string(column, ' ');
  }
  return lines + "\n";
}

// The options with their help, in a column that fits the longest forms.
std::string optionsText() {
  std::size_t column = 0;
  for (const OptionRow& option : kOptions) {
    if (option.help != nullptr) {
      column = std::max(column, formsOf(option).size() + 2);
    }
  }
  std::string text;
  for (const OptionRow& option : kOptions) {
    if (option.help != nullptr) text += usageLines(option, column);
  }
  return text;
}

// What the usage text says of numbers: how they are written and their
// bounds, each whole-number option's named.
std::string numbersText() {
  std::string text = "Numbers are decimal digits: SECONDS above 0, at most " +
                     mostOf(Kind::kSeconds) +
                     ", with a point for a fraction (0.5); N from 1";
  const char* joint = ", at most ";
  for (const OptionRow& option : kOptions) {
    if (option.kind != Kind::kCount && option.kind != Kind::kBytes) continue;
    text += joint + mostOf(option.kind) + " for --" + option.name;
    joint = " and ";
  }
  return wrap(text + ".\n", 76);
}

// What the usage text says of downloads.
std::string downloadsText() {
  return wrap(
      "Downloads speak only http and https, also across redirects (at most "
      "5, never from https to http), always verify TLS certificates, ask for "
      "one URL at most once a second, and ask again with If-None-Match and "
      "If-Modified-Since, so an unchanged page costs little. The pages of a "
      "round download side by side, at most " +
          std::to_string(kMostDownloads) + " at once and " +
          std::to_string(kMostDownloadsPerServer) +
          " from one server; the plug-in reads them one at a time, in "
          "order.\n",
      76);
}

// Adds the pages of the --pages file after the command line's. With
// --state or --atom every page must be another (by its name without a
// password): each is one page in the state and the feed.
bool addListedPages(Options* options, std::string* why) {
  std::vector<ListedPage> listed;
  for (const std::string& page : options->pages) listed.push_back({page, 0});
  if (!options->pagesFile.empty() &&
      !readPagesFile(options->pagesFile, &listed, why)) {
    return false;
  }
  std::map<std::string, std::string> where;
  const bool distinct = !options->state.empty() || options->atom;
  options->pages.clear();
  for (const ListedPage& page : listed) {
    const std::string place = page.line == 0 ? "the command line"
                                             : options->pagesFile + " line " +
                                                   std::to_string(page.line);
    const auto seen = where.emplace(redactedUrl(page.page), place);
    if (distinct && !seen.second) {
      *why = "the page " + redactedUrl(page.page) + " is given twice (" +
             seen.first->second + ", " + place + ")";
      return false;
    }
    options->pages.push_back(page.page);
  }
  return true;
}

// --state and --output name their files as the files are stored: a last
// part that ends in a dot or a space opens a file of another name on
// Windows (host/system/file_paths.h's endsInDotOrSpace), whose lock and new
// files the host would not find by the name given.
bool checkNamesKept(const Options& options, std::string* why) {
  for (const auto& named : {std::make_pair("--state ", &options.state),
                            std::make_pair("--output ", &options.output)}) {
    if (endsInDotOrSpace(*named.second)) {
      *why = named.first + *named.second +
             " ends in a dot or a space, which Windows drops from a file's "
             "name: name the file without them";
      return false;
    }
  }
  return true;
}

// --output names a file of its own: not the state file, its lock file, a
// page file or the --pages file, however it is spelt (host/system/
// file_paths.h's sameFile). The feed would replace the other file.
bool checkOutputAlone(const Options& options, std::string* why) {
  if (options.output.empty()) return true;
  std::vector<std::pair<std::string, std::string>> others;  // file, as said
  if (!options.state.empty()) {
    others.push_back({options.state, "--state " + options.state});
    others.push_back({lockPathOf(options.state),
                      "the lock file of --state " + options.state});
  }
  if (!options.pagesFile.empty()) {
    others.push_back({options.pagesFile, "--pages " + options.pagesFile});
  }
  for (const std::string& page : options.pages) {
    if (page != "-" && !isWebAddress(page)) {
      others.push_back({page, "the page " + page});
    }
  }
  for (const auto& other : others) {
    if (sameFile(options.output, other.first)) {
      *why = "--output " + options.output + " names the same file as " +
             other.second;
      return false;
    }
  }
  return true;
}

}  // namespace

Options::Options() { download.userAgent = defaultUserAgent(); }

bool parseOptions(int argc, char** argv, Options* options, std::string* why) {
  bool optionsEnded = false;
  std::vector<const OptionRow*> given;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const OptionRow* read = nullptr;
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (optionsEnded || argument == "-" || argument.empty() ||
               argument[0] != '-') {
      options->pages.push_back(argument);
    } else if (readOption(argc, argv, &i, options, &read, why)) {
      given.push_back(read);
    } else {
      return false;
    }
  }
  if (options->settings || options->help || options->version ||
      options->completion) {
    return checkTogether(*options, given, why);
  }
  return addListedPages(options, why) && checkTogether(*options, given, why) &&
         checkNamesKept(*options, why) && checkOutputAlone(*options, why);
}

std::string usageText() {
  std::string text =
      "usage: vantoki-host [OPTION]... PAGE...\n"
      "       vantoki-host [--plugin PATH] [--dir DIR] --settings\n"
      "       vantoki-host --version | --help\n"
      "\n"
      "Loads the headline plug-in and prints the headlines it finds in each\n"
      "Shift_JIS news page, converted to UTF-8, with every control character\n"
      "shown visibly (ESC as ^[, U+0085 as <U+0085>). A PAGE is a file, an\n"
      "http:// or https:// URL (downloaded into a private temporary file), or\n"
      "- for standard input. Options may stand before or after the pages; --\n"
      "ends them; --opt=value is --opt value.\n"
      "\n";
  text += optionsText() + "\n" + numbersText() + "\n" + downloadsText() +
          "\n"
          "Exit status (with several pages, the highest in the last round):\n";
  for (const ExitStatusMeaning& entry : kExitStatusMeanings) {
    const std::string number = std::to_string(static_cast<int>(entry.status));
    text += "  " + number + std::string(4 - number.size(), ' ') +
            entry.meaning + "\n";
  }
  return text;
}

const char kTryHelp[] = "Try 'vantoki-host --help'.";

std::string bashCompletion() {
  std::string names;
  std::string folders;
  std::string files;
  std::string nothing;  // a number's or a text's options
  for (const OptionRow& option : kOptions) {
    const std::string name = std::string("--") + option.name;
    if (option.help != nullptr) names += (names.empty() ? "" : " ") + name;
    std::string* list = option.kind == Kind::kFolder ? &folders
                        : option.kind == Kind::kText ? &files
                        : option.kind == Kind::kFlag ? nullptr
                                                     : &nothing;
    if (list != nullptr) *list += (list->empty() ? "" : "|") + name;
  }
  return "# bash completion for vantoki-host, made by "
         "\"vantoki-host --bash-completion\"\n"
         "# from its table of options.\n"
         "_vantoki_host() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} "
         "option=${COMP_WORDS[COMP_CWORD-1]} i\n"
         "  # bash splits \"--dir=x\" into \"--dir\" \"=\" \"x\".\n"
         "  if [[ $cur == = ]]; then\n"
         "    cur=\n"
         "  elif [[ $option == = ]]; then\n"
         "    option=${COMP_WORDS[COMP_CWORD-2]}\n"
         "  fi\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "      return\n"
         "    fi\n"
         "  done\n"
         "  case $option in\n"
         "    " +
         folders +
         ")\n"
         "      mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"); return ;;\n"
         "    " +
         files +
         ")\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\"); return ;;\n"
         "    " +
         nothing +
         ")\n"
         "      COMPREPLY=(); return ;;\n"
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -W '" +
         names +
         "' -- \"$cur\")\n"
         "  else\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _vantoki_host vantoki-host\n";
}

}  // namespace vantoki
