#include "host/cli/options.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>

#include "host/cli/option_table.h"
#include "host/cli/pages_file.h"
#include "host/follow/state_file.h"
#include "host/system/file_paths.h"
#include "host/url_text.h"

namespace vantoki {
namespace {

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

// Reads text as a number of the option's kind into *value; false with
// *why when it is none, or out of bounds.
bool readNumberValue(const OptionRow& option, const std::string& text,
                     OptionValue* value, std::string* why) {
  const std::string name = std::string("--") + option.name;
  const bool seconds = option.kind == OptionArgument::kSeconds;
  const Reading reading =
      seconds ? readSeconds(text, &value->seconds)
              : readNumber(text,
                           option.kind == OptionArgument::kCount ? kMostCount
                                                                 : kMostBytes,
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
bool readValue(const OptionRow& option, const std::string& text,
               OptionValue* value, std::string* why) {
  value->text = text;
  switch (option.kind) {
    case OptionArgument::kFlag: return true;
    case OptionArgument::kText:
    case OptionArgument::kFolder:
    case OptionArgument::kWords:
      if (text.empty()) {
        *why = std::string("--") + option.name + " wants " + option.valueName +
               ", not an empty value";
        return false;
      }
      if (option.kind == OptionArgument::kWords && !isPrintableAscii(text)) {
        *why = std::string("--") + option.name + " wants " + option.valueName +
               " of printable ASCII characters";
        return false;
      }
      return true;
    case OptionArgument::kSeconds:
    case OptionArgument::kCount:
    case OptionArgument::kBytes: break;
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
  const bool takesValue = option->kind != OptionArgument::kFlag;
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
  OptionValue value;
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
  if (options.help || options.version || options.completion ||
      options.listing) {
    return true;
  }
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

// Adds the pages of the --pages file after the command line's. With
// --state or --atom every page must be another (by its name without a
// password): each is one page in the state and the feed.
bool addListedPages(Options* options, std::string* why) {
  std::vector<ListedPage> listed;
  for (const std::string& page : options->pages)
    listed.push_back({page, 0, Landmarks()});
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
    options->pageLandmarks.push_back(
        page.landmarks.given() ? page.landmarks : options->landmarks);
  }
  return true;
}

// The command line's landmarks: all three or none, each one that a page
// may hold.
bool checkLandmarks(const Options& options, std::string* why) {
  int given = 0;
  for (const std::string& text : options.landmarks.text) given += !text.empty();
  for (int i = 0; i < kLandmarkCount; ++i) {
    const std::string name =
        std::string("--") + landmarkName(static_cast<Landmark>(i));
    const std::string& text = options.landmarks.text[i];
    if (given != 0 && text.empty()) {
      *why = "--news-start, --headline-start and --headline-end go together: " +
             name + " is missing";
      return false;
    }
    const std::string refused = text.empty() ? "" : landmarkRefusal(text);
    if (!refused.empty()) {
      *why = name + ": " + refused;
      return false;
    }
  }
  return true;
}

// --show-landmarks is a dry run of one round in text form, over pages
// that all have landmarks.
bool checkShowLandmarks(const Options& options, std::string* why) {
  if (!options.showLandmarks) return true;
  const char* other = options.raw                 ? "--raw"
                      : options.json              ? "--json"
                      : options.atom              ? "--atom"
                      : !options.state.empty()    ? "--state"
                      : options.every.has_value() ? "--every"
                      : options.count.has_value() ? "--count"
                                                  : nullptr;
  if (other != nullptr) {
    *why = std::string("--show-landmarks and ") + other + " exclude each other";
    return false;
  }
  for (std::size_t i = 0; i < options.pages.size(); ++i) {
    if (!options.pageLandmarks[i].given()) {
      *why = "--show-landmarks: the page " + redactedUrl(options.pages[i]) +
             " has no landmarks (--news-start, --headline-start and "
             "--headline-end, or its own in the --pages file)";
      return false;
    }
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
      options->completion || options->listing) {
    return checkTogether(*options, given, why);
  }
  return checkLandmarks(*options, why) && addListedPages(options, why) &&
         checkTogether(*options, given, why) &&
         checkShowLandmarks(*options, why) && checkNamesKept(*options, why) &&
         checkOutputAlone(*options, why);
}

}  // namespace vantoki
