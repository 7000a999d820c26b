// The host's options, in one table of records, one per option: the one
// home of an option's names, of what it takes and where its value goes,
// and of what the usage text and the manual page say of it. The command
// line is read by it (host/cli/options.h); the usage text, the bash
// completion and the listing of the options are made from it
// (host/cli/usage.h); the docs check holds the manual page's OPTIONS
// section to it, through the listing.
#ifndef VANTOKI_HOST_CLI_OPTION_TABLE_H_
#define VANTOKI_HOST_CLI_OPTION_TABLE_H_

#include <string>

#include "host/cli/options.h"

namespace vantoki {

// What an option takes after it. Numbers are written in decimal digits
// alone (a number of seconds may have a fraction: 0.5); "0x10", "1e3",
// signs and spaces are no numbers here.
enum class OptionArgument {
  kFlag,     // nothing
  kText,     // a text that is not empty: a file's path
  kFolder,   // a text that is not empty: a folder's path
  kWords,    // a text that is not empty, and no path: printable ASCII
  kSeconds,  // a number of seconds above 0, at most kMostSeconds
  kCount,    // a whole number from 1 to kMostCount
  kBytes,    // a whole number from 1 to kMostBytes
};

// The largest numbers: a pause or a timeout of about 31 years, a billion
// rounds, and the largest size a signed 64-bit count holds.
constexpr double kMostSeconds = 1e9;
constexpr unsigned long long kMostCount = 1000000000ull;
constexpr unsigned long long kMostBytes = ~0ull >> 1;

// The largest number of a numeric kind, as the usage text and the errors
// write it; "" for a kind that is no number.
std::string mostOf(OptionArgument kind);

// An option's value, read as its kind says.
struct OptionValue {
  std::string text;
  double seconds = 0;
  unsigned long long number = 0;
};

// One option. In help and manual a line break reads as a space: the texts
// are wrapped where they are shown.
struct OptionRow {
  const char* name;  // the long name, without "--"
  char letter;       // the short letter, or 0
  OptionArgument kind;
  const char* valueName;  // what the usage text calls the value; null for
                          // a flag
  void (*store)(Options* options, const OptionValue& value);  // where it goes
  // What the usage text says of it; null for an option that the usage text
  // and the completion leave out.
  const char* help;
  std::string (*byDefault)();  // the default the usage text shows, or null
  // What the manual page's OPTIONS section says of it, word for word; null
  // for an option that the section leaves out.
  const char* manual;
};

// The rows of the table, in the usage text's order, for a range-for.
struct OptionRows {
  const OptionRow* first;
  const OptionRow* last;
  const OptionRow* begin() const { return first; }
  const OptionRow* end() const { return last; }
};
OptionRows optionRows();

// The row of the option that name is ("--name", or "-x" for its letter);
// null for none.
const OptionRow* findOption(const std::string& name);

// The User-Agent that downloads send without --user-agent.
std::string defaultUserAgent();

}  // namespace vantoki

#endif  // VANTOKI_HOST_CLI_OPTION_TABLE_H_
