// The command line as the host reads it: its arguments in UTF-8, and the
// character set that the system's libraries take its text in.
//
// Implemented in command_line_posix.cpp and command_line_windows.cpp.
#ifndef VANTOKI_HOST_SYSTEM_COMMAND_LINE_H_
#define VANTOKI_HOST_SYSTEM_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace vantoki {

// The command line's arguments in UTF-8, the program's name first. Windows:
// read as UTF-16 from the system (GetCommandLineW, CommandLineToArgvW), so
// that no character goes through the ANSI code page, which would turn what
// it lacks into a lookalike ("niño" into "nino", a fullwidth quote into a
// real one) or "?"; argc and argv are not used. POSIX: argv as it is (in
// the locale's character set, UTF-8 nearly always).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Takes the character set of the command line's text from the user's
// locale (POSIX: LC_CTYPE from the environment, so that the HTTP library
// reads an international host name in a UTF-8 locale; only the character
// set, not the number format or the messages). Windows: nothing to do.
void useTheLocalesCharacterSet();

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_COMMAND_LINE_H_
