/*
 * Turns argv into Options through the kOptions table. parseOptions walks the arguments and keeps
 * pages: words without a leading dash, a lone "-", the empty word, and everything after "--". Each
 * other argument goes to readOption, which finds its spec, takes the value from "=value" or from
 * the next argument, reads it as the spec's Kind says and stores it through the spec's store
 * function. checkTogether then tests the options against each other. usageText lists options from
 * the same table, so an entry added there is both parsed and shown.
 */
#include "host/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/exit_status.h"
#include "host/system/host_platform.h"
#include "host/url_text.h"
#include "version.h"

namespace vantoki {
namespace {

// What an option takes after it.
enum class Kind {
  kFlag,     // nothing
  kText,     // any text
  kSeconds,  // a decimal number of seconds above 0
  kCount,    // a whole number from 1 to 1,000,000,000
  kBytes,    // a whole number from 1 to 2^63 - 1
};

// An option's value, read as its kind says.
struct Value {
  // Set for every kind; seconds is set only for kSeconds, number only for kCount and kBytes.
  std::string text;
  double seconds = 0;
  unsigned long long number = 0;
};

struct OptionSpec {
  const char* name;  // the long name, without "--"
  char letter;       // the short letter, or 0
  Kind kind;
  const char* valueName;  // what the usage text calls the value
  // A plain function pointer; the captureless lambdas in kOptions convert to it.
  void (*store)(Options* options, const Value& value);  // where it goes
  const char* help;            // for the usage text; a line break starts a line
  // Called only while the usage text is built, so it shows the current default constant.
  std::string (*byDefault)();  // the default the usage text shows, or null
};

std::string defaultTimeout() {
  char text[32];
  // %g drops trailing zeros, so a default of 30 shows as "30" and not "30.000000".
  std::snprintf(text, sizeof text, "%g", kDefaultTimeoutSeconds);
  return text;
}

std::string defaultMaxBytes() { return std::to_string(kDefaultMaxBytes); }

// The usage text lists options in this order, and findOption answers the first entry that matches.
const OptionSpec kOptions[] = {
    {"plugin", 0, Kind::kText, "PATH",
     [](Options* o, const Value& v) { o->plugin = v.text; },
     "the plug-in to load (default: the one beside this\n"
     "program); a bare name is a file in this folder",
     nullptr},
    {"dir", 0, Kind::kText, "DIR",
     [](Options* o, const Value& v) { o->dir = v.text; },
     "the directory handed to the plug-in's load, where\n"
     "it reads vantoki.dat (default: the plug-in's own)",
     nullptr},
    {"raw", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->raw = true; },
     "print each answer's exact Shift_JIS bytes, for a\n"
     "file or a pipe (refused on a terminal)",
     nullptr},
    {"json", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->json = true; },
     "print one JSON object per page per round, a line\n"
     "each: page, round, status, headlines, new,\n"
     "http_status (URLs), error",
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
    {"cacert", 0, Kind::kText, "FILE",
     [](Options* o, const Value& v) { o->download.caFile = v.text; },
     "also trust the certificates in FILE (PEM), besides\n"
     "the system's, for https",
     nullptr},
    {"quiet", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->quiet = true; },
     "no notes on stderr about pages without headlines\n"
     "(why the page gave none, its likely encoding)",
     nullptr},
    {"settings", 0, Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->settings = true; },
     "print the settings file that load reads (in the\n"
     "--dir folder), whether it is there, the headline\n"
     "count it gives, and lines that nearly set it",
     nullptr},
    {"version", 'V', Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->version = true; },
     "print this program's version, then the plug-in's\n"
     "protocol version answer",
     nullptr},
    {"help", 'h', Kind::kFlag, nullptr,
     [](Options* o, const Value&) { o->help = true; }, "print this text",
     nullptr},
};

// Only the long form and the short letter match. "-V=1" stays whole, because readOption splits at
// '=' only after "--", so it matches nothing.
const OptionSpec* findOption(const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    if (name == std::string("--") + spec.name ||
        (spec.letter != 0 && name == std::string("-") + spec.letter)) {
      return &spec;
    }
  }
  return nullptr;
}

// A decimal number of seconds above 0.
bool readSeconds(const std::string& text, double* value) {
  // strtod would skip leading white space and accept a sign, so those are refused before it is
  // called.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(text.c_str(), &end);
  // errno catches an out-of-range value, *end catches trailing text, and !(number > 0) refuses NaN
  // as well as zero and below, since every comparison with NaN is false.
  if (errno != 0 || *end != '\0' || !(number > 0) || number > 1e9) {
    return false;
  }
  *value = number;
  return true;
}

// A whole number from 1 to most.
bool readNumber(const std::string& text, unsigned long long most,
                unsigned long long* value) {
  // strtoull would skip white space and accept a minus sign, negating the result in unsigned
  // arithmetic, so "-2" would turn into a huge number; the leading digit check prevents that.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
  // A value above the unsigned long long range sets errno to ERANGE, so "18446744073709551616"
  // fails here instead of wrapping.
  if (errno != 0 || *end != '\0' || number < 1 || number > most) return false;
  *value = number;
  return true;
}

// Reads text as the option's kind wants it; false with *error when it
// cannot be.
bool readValue(const OptionSpec& spec, const std::string& text, Value* value,
               std::string* error) {
  value->text = text;
  bool ok = true;
  // Stays empty for flags and texts, which never fail here.
  const char* wanted = "";
  switch (spec.kind) {
    case Kind::kFlag:
    case Kind::kText: break;
    case Kind::kSeconds:
      ok = readSeconds(text, &value->seconds);
      wanted = "a number of seconds above 0";
      break;
    case Kind::kCount:
      ok = readNumber(text, 1000000000ull, &value->number);
      wanted = "a whole number of at least 1";
      break;
    case Kind::kBytes:
      // All bits but the top one: with a 64-bit unsigned long long this is 2^63 - 1 =
      // 9223372036854775807.
      ok = readNumber(text, ~0ull >> 1, &value->number);
      wanted = "a whole number of at least 1";
      break;
  }
  if (!ok) {
    *error = std::string("--") + spec.name + " wants " + wanted + ", not '" +
             text + "'";
  }
  return ok;
}

// Reads the option at argv[*i], and its value (from "=value" or the next
// argument, which *i then passes), into *options.
bool readOption(int argc, char** argv, int* i, Options* options,
                std::string* error) {
  const std::string argument = argv[*i];
  std::string name = argument;
  std::string text;
  // The first '=' splits, so "--dir=a=b" gives the name "--dir" and the value "a=b".
  const std::size_t equals = argument.find('=');
  // Only a long form is split at '='.
  const bool joined =
      argument.compare(0, 2, "--") == 0 && equals != std::string::npos;
  if (joined) {
    name = argument.substr(0, equals);
    text = argument.substr(equals + 1);
  }
  const OptionSpec* spec = findOption(name);
  if (spec == nullptr) {
    *error = "unknown option " + argument;
    return false;
  }
  const bool takesValue = spec->kind != Kind::kFlag;
  // The next argument is taken whatever it looks like, so "--dir -" sets the directory to "-".
  if (takesValue && !joined) {
    if (*i + 1 >= argc) {
      *error = "missing value after " + name;
      return false;
    }
    // *i moves past the value, and parseOptions's loop does not read it again as a page or an
    // option.
    text = argv[++*i];
  } else if (!takesValue && joined) {
    *error = "the option " + name + " takes no value";
    return false;
  }
  Value value;
  // A value that cannot be read leaves *options unchanged.
  if (!readValue(*spec, text, &value, error)) return false;
  spec->store(options, value);
  return true;
}

// What the options say together.
bool checkTogether(const Options& options, std::string* error) {
  // This check comes before the early return, so --raw with --json fails even alongside --help.
  if (options.raw && options.json) {
    *error = "--raw and --json exclude each other";
    return false;
  }
  // Help, version and settings runs skip the page checks below.
  if (options.help || options.version || options.settings) return true;
  if (options.pages.empty()) {
    *error = "no page given";
    return false;
  }
  for (const std::string& page : options.pages) {
    if (isOtherUrl(page)) {
      *error = "only http and https are supported: " + redactedUrl(page);
      return false;
    }
  }
  std::size_t standardInput = 0;
  // The bool counts as 0 or 1.
  for (const std::string& page : options.pages) standardInput += page == "-";
  if (standardInput > 1) {
    *error = "standard input (-) is given more than once";
    return false;
  }
  // rounds() is 1 only when count is not set and every is not set, or when count is 1.
  if (standardInput == 1 && options.rounds() != 1) {
    *error =
        "standard input (-) can be read only once: not with --every "
        "or a --count above 1";
    return false;
  }
  return true;
}

// One option's lines in the usage text: its forms in a column, its help
// beside them.
std::string usageLines(const OptionSpec& spec) {
  // Forms and help are aligned on this column: "  --timeout SECONDS" is 19 characters, 19 + 1 is
  // not above 20, so one space pads it out to column 20.
  constexpr std::size_t kHelpColumn = 20;
  std::string forms = "  ";
  if (spec.letter != 0) forms += std::string("-") + spec.letter + ", ";
  forms += std::string("--") + spec.name;
  if (spec.valueName != nullptr) forms += std::string(" ") + spec.valueName;
  std::string help = spec.help;
  if (spec.byDefault != nullptr) help += " (" + spec.byDefault() + ")";
  std::string lines = forms;
  if (forms.size() + 1 > kHelpColumn) {
    lines += "\n" + std::string(kHelpColumn, ' ');
  } else {
    lines += std::string(kHelpColumn - forms.size(), ' ');
  }
  // Each line break in the help is followed by kHelpColumn spaces, so its later lines start under
  // its first.
  for (char c : help) {
    lines += c;
    if (c == '\n') lines += std::string(kHelpColumn, ' ');
  }
  return lines + "\n";
}

}  // namespace

// The download's user agent names the host and its version.
Options::Options() {
  download.userAgent = std::string("vantoki-host/") + VANTOKI_VERSION;
}

bool parseOptions(int argc, char** argv, Options* options, std::string* error) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Only the first "--" ends the options; a later "--" is kept as a page.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (optionsEnded || argument == "-" || argument.empty() ||
               argument[0] != '-') {
      options->pages.push_back(argument);
    } else if (!readOption(argc, argv, &i, options, error)) {
      return false;
    }
  }
  // Pages and options are all read before they are checked against each other.
  return checkTogether(*options, error);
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
  for (const OptionSpec& spec : kOptions) text += usageLines(spec);
  text +=
      "\n"
      "Downloads speak only http and https, also across redirects (at most\n"
      "5, never from https to http), always verify TLS certificates, ask for\n"
      "one URL at most once a second, and ask again with If-None-Match and\n"
      "If-Modified-Since, so an unchanged page costs little.\n"
      "\n"
      "Exit status (with several pages, the highest in the last round):\n";
  // The number is padded to four columns: status 2 gets three spaces before its meaning.
  for (const ExitStatusMeaning& entry : kExitStatusMeanings) {
    const std::string number = std::to_string(static_cast<int>(entry.status));
    text += "  " + number + std::string(4 - number.size(), ' ') +
            entry.meaning + "\n";
  }
  return text;
}

std::string pluginPathOf(const std::string& value) {
  return absolutePath(value);
}

}  // namespace vantoki
