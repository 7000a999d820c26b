// What the host says of its options, made from its table of options
// (host/cli/option_table.h): the usage text of --help, the bash completion
// of --bash-completion, and the listing of --list-options that the docs
// check reads.
#ifndef VANTOKI_HOST_CLI_USAGE_H_
#define VANTOKI_HOST_CLI_USAGE_H_

#include <string>

namespace vantoki {

// The usage text that --help prints: the forms of the command line, every
// option with its default, the numbers' bounds, and the exit statuses.
// No line is longer than 80 columns.
std::string usageText();

// The line that follows a usage error's, to point at --help.
extern const char kTryHelp[];

// A bash completion script for the host's options, made from the options
// table: option names after "-", a folder after --dir, a file after
// another option that takes a path, nothing after a number or a text, a
// page's file name elsewhere. The options that the usage text leaves out
// are not offered.
std::string bashCompletion();

// Every record of the options table, in its order, as one JSON object a
// line: "name" (without "--"), "letter" (or null), "value" (what the usage
// text calls the value, or null for a flag), "kind" ("flag", "file",
// "folder", "text", "seconds", "count" or "bytes"), "forms" (as the usage
// text and the manual page show them: "-o, --output FILE"), "help" and
// "default" (as the usage text shows them, or null), and "manual" (the
// text of the manual page's OPTIONS item, or null). Line breaks in the
// texts are spaces.
std::string optionListing();

}  // namespace vantoki

#endif  // VANTOKI_HOST_CLI_USAGE_H_
