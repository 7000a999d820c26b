/*
 * Turns the option table into three texts the host prints about itself: the usage text, a bash
 * completion script, and a listing with one JSON record per option. Each walks optionRows() in
 * table order, so a new row shows up in all three. Rows with null help are left out of the usage
 * text and of the completion's option names, but still appear in the listing and can appear in the
 * completion's value cases. The usage text's prose is wrapped by wrap, which breaks only at
 * spaces.
 */
#include "host/cli/usage.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>

#include "host/cli/option_table.h"
#include "host/display_text.h"
#include "host/exit_status.h"
#include "host/web/download_pool.h"

namespace vantoki {
namespace {

// The widest line of the usage text.
constexpr std::size_t kUsageWidth = 80;

// text with its line breaks turned into spaces.
std::string oneLine(std::string text) {
  // Table texts may hold line breaks; flattening them lets wrap choose its own breaks and keeps
  // each JSON field on one line.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// An option's forms as the usage text and the manual page show them:
// "-q, --quiet", "--dir DIR".
std::string formsOf(const OptionRow& option) {
  std::string forms;
  if (option.letter != 0) forms += std::string("-") + option.letter + ", ";
  forms += std::string("--") + option.name;
  if (option.valueName != nullptr) forms += std::string(" ") + option.valueName;
  return forms;
}

// text with the spaces that would make a line longer than width turned
// into line breaks.
std::string wrap(std::string text, std::size_t width) {
  // Once the current line reaches width+1 characters, the last space seen on it becomes a break,
  // so lines stay at most width long; a word with no space before it on the line is left whole,
  // however long. With width 10, "aaaa bbbb cccc" reaches index 10 with its last space at 9,
  // giving "aaaa bbbb" and "cccc". Existing line breaks restart the count.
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
  // byDefault is a function, called each time the text is built; its answer goes in parentheses
  // after the help.
  if (option.byDefault != nullptr) help += " (" + option.byDefault() + ")";
  const std::string forms = "  " + formsOf(option);
  // column is at least four more than formsOf's length (see optionsText), and forms adds two, so
  // at least two spaces separate forms from help.
  std::string lines = forms + std::string(column - forms.size(), ' ');
  for (char c : wrap(oneLine(help), kUsageWidth - column)) {
    lines += c;
    // Each continuation line that wrap made is indented to column, so the help stays in one
    // column.
    if (c == '\n') lines += std::string(column, ' ');
  }
  return lines + "\n";
}

// The options with their help, in a column that fits the longest forms.
std::string optionsText() {
  std::size_t column = 0;
  for (const OptionRow& option : optionRows()) {
    if (option.help != nullptr) {
      // Four of room: two for the leading indent and two as the gap before the help.
      column = std::max(column, formsOf(option).size() + 4);
    }
  }
  std::string text;
  for (const OptionRow& option : optionRows()) {
    if (option.help != nullptr) text += usageLines(option, column);
  }
  return text;
}

// What the usage text says of numbers: how they are written and their
// bounds, each whole-number option's named.
std::string numbersText() {
  std::string text = "Numbers are decimal digits: SECONDS above 0, at most " +
                     mostOf(OptionArgument::kSeconds) +
                     ", with a point for a fraction (0.5); N from 1";
  // The first count or byte option is joined with ", at most ", each later one with " and "; rows
  // --a and --b give "N from 1, at most X for --a and Y for --b."
  const char* joint = ", at most ";
  for (const OptionRow& option : optionRows()) {
    if (option.kind != OptionArgument::kCount &&
        option.kind != OptionArgument::kBytes) {
      continue;
    }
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

// A kind as the listing names it.
const char* kindName(OptionArgument kind) {
  switch (kind) {
    case OptionArgument::kFlag: return "flag";
    case OptionArgument::kText: return "file";
    case OptionArgument::kFolder: return "folder";
    case OptionArgument::kWords: return "text";
    case OptionArgument::kSeconds: return "seconds";
    case OptionArgument::kCount: return "count";
    // kBytes leaves the switch and reaches the return below, so it is named bytes.
    case OptionArgument::kBytes: break;
  }
  return "bytes";
}

// A text of the table as the listing writes it: on one line, or null.
nlohmann::json listed(const char* text) {
  // Null stays JSON null rather than an empty string, so a reader of the listing can tell an
  // absent text from an empty one.
  if (text == nullptr) return nullptr;
  return oneLine(text);
}

}  // namespace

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
    // Numbers are padded to four characters so the meanings line up: status 2 gives "  2   "
    // before its meaning.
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
  for (const OptionRow& option : optionRows()) {
    const std::string name = std::string("--") + option.name;
    // Only options with help are offered when completing a word that starts with -.
    if (option.help != nullptr) names += (names.empty() ? "" : " ") + name;
    // Folder and text options complete directories or files after them; flags take no value and go
    // in no list; every other kind completes nothing.
    std::string* list = option.kind == OptionArgument::kFolder ? &folders
                        : option.kind == OptionArgument::kText ? &files
                        : option.kind == OptionArgument::kFlag ? nullptr
                                                               : &nothing;
    if (list != nullptr) *list += (list->empty() ? "" : "|") + name;
  }
  // In the script, the option is the previous word, or the one before it when bash split
  // --opt=value at the =; once a -- stands before the cursor, only file names are offered. The
  // |-joined lists become case patterns, and names is the word list for compgen -W.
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

// Writes a record for every row, including those with null help; an absent letter, value, help,
// default or manual becomes JSON null, and forms is the same text the usage shows.
std::string optionListing() {
  std::string listing;
  for (const OptionRow& option : optionRows()) {
    nlohmann::json record = nlohmann::json::object();
    record["name"] = option.name;
    record["letter"] = option.letter != 0
                           ? nlohmann::json(std::string(1, option.letter))
                           : nlohmann::json(nullptr);
    record["value"] = listed(option.valueName);
    record["kind"] = kindName(option.kind);
    record["forms"] = formsOf(option);
    record["help"] = listed(option.help);
    record["default"] = option.byDefault != nullptr
                            ? listed(option.byDefault().c_str())
                            : nlohmann::json(nullptr);
    record["manual"] = listed(option.manual);
    listing += jsonLine(record.dump()) + "\n";
  }
  return listing;
}

}  // namespace vantoki
