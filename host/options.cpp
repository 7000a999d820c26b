#include "host/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host_platform.h"

namespace vantoki {
namespace {

// A decimal number of seconds, at least 0 (above 0 when positive is set).
bool readSeconds(const std::string& text, bool positive, double* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !(number >= 0) || number > 1e9) {
    return false;
  }
  if (positive && number == 0) return false;
  *value = number;
  return true;
}

// A whole number of at least 1.
bool readCount(const std::string& text, unsigned long long most,
               unsigned long long* value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < 1 || number > most) return false;
  *value = number;
  return true;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options* options, std::string* error) {
  bool optionsEnded = false;
  bool standardInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument == "-" || argument.empty() ||
        argument[0] != '-') {
      if (argument == "-") {
        if (standardInput) {
          *error = "standard input (-) is given more than once";
          return false;
        }
        standardInput = true;
      }
      options->pages.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // The option's name, and its value when written "--name=value".
    std::string name = argument;
    std::string value;
    bool hasValue = false;
    const std::size_t equals = argument.find('=');
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    if (name == "-h") name = "--help";
    if (name == "-V") name = "--version";

    const bool takesValue = name == "--plugin" || name == "--dir" ||
                            name == "--every" || name == "--count" ||
                            name == "--timeout" || name == "--max-bytes";
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) {
        *error = "missing value after " + name;
        return false;
      }
      value = argv[++i];
    } else if (!takesValue && hasValue) {
      *error = "the option " + name + " takes no value";
      return false;
    }

    unsigned long long number = 0;
    if (name == "--plugin") {
      options->plugin = value;
    } else if (name == "--dir") {
      options->dir = value;
    } else if (name == "--raw" || name == "--json") {
      const Format format = name == "--raw" ? Format::kRaw : Format::kJson;
      if (options->format != Format::kText && options->format != format) {
        *error = "--raw and --json exclude each other";
        return false;
      }
      options->format = format;
    } else if (name == "--quiet") {
      options->quiet = true;
    } else if (name == "--help") {
      options->help = true;
    } else if (name == "--version") {
      options->version = true;
    } else if (name == "--settings") {
      options->settings = true;
    } else if (name == "--every") {
      // A pause of 0 would ask a server without end.
      if (!readSeconds(value, true, &options->every)) {
        *error =
            "--every wants a number of seconds above 0, not '" + value + "'";
        return false;
      }
    } else if (name == "--count") {
      if (!readCount(value, 1000000000ull, &number)) {
        *error =
            "--count wants a whole number of at least 1, not '" + value + "'";
        return false;
      }
      options->count = static_cast<long>(number);
    } else if (name == "--timeout") {
      if (!readSeconds(value, true, &options->timeoutSeconds)) {
        *error =
            "--timeout wants a number of seconds above 0, not '" + value + "'";
        return false;
      }
    } else if (name == "--max-bytes") {
      if (!readCount(value, ~0ull >> 1, &number)) {
        *error = "--max-bytes wants a whole number of at least 1, not '" +
                 value + "'";
        return false;
      }
      options->maxBytes = number;
    } else {
      *error = "unknown option " + argument;
      return false;
    }
  }
  if (options->help || options->version || options->settings) return true;
  if (options->pages.empty()) {
    *error = "no page given";
    return false;
  }
  if (standardInput && options->rounds() != 1) {
    *error =
        "standard input (-) can be read only once: not with --every "
        "or a --count above 1";
    return false;
  }
  return true;
}

std::string pluginPathOf(const std::string& value) {
  return absolutePath(value);
}

}  // namespace vantoki
