// What the host says of its options, made from its table of options
// (host/cli/option_table.h): the usage text of --help and the bash
// completion of --bash-completion.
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

}  // namespace vantoki

#endif  // VANTOKI_HOST_CLI_USAGE_H_
