/*
 * Splits the system's UTF-16 command line into arguments and converts each to UTF-8, then frees
 * the array the system allocated.
 */
#include "host/system/command_line.h"

#include <cwchar>

#include "host/system/windows_text.h"
#include "platform/win32.h"
// After windows.h.
#include <shellapi.h>

namespace vantoki {

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // A command line that cannot be split yields an empty list, without even the program's name.
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(utf8Text(wide[i], std::wcslen(wide[i])));
  }
  LocalFree(wide);
  return arguments;
}

void useTheLocalesCharacterSet() {}

}  // namespace vantoki
