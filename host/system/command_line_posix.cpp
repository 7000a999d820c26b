/*
 * Returns the arguments as argv holds them, unconverted, and sets only the character-set part of
 * the locale from the environment.
 */
#include "host/system/command_line.h"

#include <clocale>

namespace vantoki {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void useTheLocalesCharacterSet() { std::setlocale(LC_CTYPE, ""); }

}  // namespace vantoki
