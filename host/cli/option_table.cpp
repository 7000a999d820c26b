/*
 * Holds the host's table of command-line options and the few lookups over it. Each row gives a
 * long name, a one-letter short form or 0, the kind of argument, its placeholder, a lambda that
 * stores the parsed value into Options, a short text, a function that gives the default's text or
 * null, and a long text. optionRows hands the whole table out as one range. findOption picks a row
 * by the word typed, and mostOf gives the bound of a numeric argument kind. A small function sits
 * behind each default shown, so the text is built from the same constant the host uses.
 */
#include "host/cli/option_table.h"

#include "host/display_text.h"
#include "host/follow/state_file.h"
#include "host/system/paths.h"
#include "version.h"

namespace vantoki {
namespace {

// Default text of --timeout, formatted by secondsText from the same constant the downloads use.
// The long text of --timeout writes its default as a literal, so a change to
// kDefaultTimeoutSeconds needs that text changed by hand.
std::string defaultTimeout() { return secondsText(kDefaultTimeoutSeconds); }

// Default text of --max-bytes: a plain decimal count with no unit. The long text spells the same
// default with its MiB form as a literal, which does not follow the constant.
std::string defaultMaxBytes() { return std::to_string(kDefaultMaxBytes); }

// Where load reads vantoki.dat without --dir: a user's settings folder
// and the system's only where the system has them.
std::string defaultSettingsFolder() {
  // Where there is no user settings folder, the default names the plug-in's folder alone. The long
  // text of --dir says this is the case on Windows, which also has no system folder.
  if (!kHasUserSettingsFolder) return "default: the plug-in's folder";
  // The adjacent literals join at compile time. Wrapping them in std::string makes each + append,
  // so kSystemSettingsFolder is spliced between them. The '\n's break the default into lines of
  // the help column, as the rows' short texts do.
  return std::string(
             "default: the first of the user's\n"
             "settings folder and ") +
         kSystemSettingsFolder + " that holds one,\nelse the plug-in's own";
}

// Default text of --state, the wait for another run's lock. Unlike defaultTimeout, it carries its
// unit, " seconds", because it stands alone in the help column. The long text of --state writes
// the wait as "up to 30 seconds", a literal.
std::string stateWait() { return secondsText(kStateWaitSeconds) + " seconds"; }

// Each setter assigns, so an option given twice keeps its last value. The three landmark options
// write one slot each of landmarks.text: 0 is the news start, 1 the headline start, 2 the headline
// end. The '\n's in the short texts are the usage text's line breaks, so a reworded short text
// must keep its lines to the column's width. The last two rows have a null short text, default and
// long text; the comments above them say which outputs leave them out. A row's long text states
// its own rules (exclusions, statuses, bounds) but enforces none; the parser and the run must keep
// to what it says.
const OptionRow kOptions[] = {
    {"plugin", 0, OptionArgument::kText, "PATH",
     [](Options* o, const OptionValue& v) { o->plugin = v.text; },
     "the plug-in to load (default: the one beside this\n"
     "program, or installed with it); a bare name is a\n"
     "file in this folder",
     nullptr,
     "The plug-in to load. A bare file name is the file in the current\n"
     "folder, never one that the system's library search finds. By\n"
     "default, the plug-in beside the program (vantoki.so, on Windows\n"
     "vantoki.dll), else, on Linux, the one in ../lib/vantoki/ from the\n"
     "program's folder, where an installation puts it."},
    {"dir", 0, OptionArgument::kFolder, "DIR",
     [](Options* o, const OptionValue& v) { o->dir = v.text; },
     "the directory handed to the plug-in's load, where\n"
     "it reads vantoki.dat",
     defaultSettingsFolder,
     "The folder handed to the plug-in's load, where it reads its\n"
     "settings file vantoki.dat. By default, the first of the user's\n"
     "settings folder and /etc/vantoki that holds one, else the\n"
     "plug-in's own folder (see FILES); on Windows, which has neither,\n"
     "the plug-in's own."},
    {"raw", 0, OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->raw = true; },
     "print each answer's exact Shift_JIS bytes, for a\n"
     "file or a pipe (refused on a terminal)",
     nullptr,
     "Print each answer's exact Shift_JIS bytes, with CR LF line ends,\n"
     "controls included: for a file or a pipe. On a terminal it is\n"
     "refused (status 64)."},
    {"json", 0, OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->json = true; },
     "print one JSON object per page per round, a line\n"
     "each: page, round, status, headlines, new,\n"
     "http_status (URLs), error, resting_until, fetched,\n"
     "first_seen (with --state)",
     nullptr,
     "Print one JSON object per page per round, one per line (JSON\n"
     "Lines), with the members page (as given, a URL without its\n"
     "password), round (from 1), status (headlines, not-found,\n"
     "parse-failed, download-failed, save-failed, plugin-failed, or\n"
     "resting: not asked for in this round, as its server asked with\n"
     "Retry-After), headlines (the answer's lines in UTF-8, without the\n"
     "bullet and line end: for a message, its lines), new (the lines\n"
     "that the text output shows in this round), http_status (for URLs:\n"
     "the last HTTP status, or null), error (when a download or the\n"
     "plug-in failed), resting_until (when the server asked with\n"
     "Retry-After not to be asked before a time: that time, UTC),\n"
     "fetched (when this round fetched the page or read its file: UTC,\n"
     "as 2026-12-15T03:44:40Z) and, with --state, first_seen: beside\n"
     "headlines, for each line the time the state first saw that\n"
     "headline, or null for a message's line."},
    {"atom", 0, OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->atom = true; },
     "print one Atom feed of every page's headlines (with\n"
     "--state, each at the time it was first seen; else\n"
     "at the fetch's)",
     nullptr,
     "Print one Atom 1.0 feed (RFC 4287) in UTF-8 instead of the text:\n"
     "every current headline of every page is an entry. The feed's title\n"
     "is the page's own <title> (with several pages, each entry has a\n"
     "<source> naming its page); an entry's title is the headline as\n"
     "text, its character references decoded, never markup; its link is\n"
     "the href of the article header's first <a>, resolved against the\n"
     "page's address after redirects, else the page's address; its id is\n"
     "a name-based UUID of the page's URL and the headline's bytes, the\n"
     "same on every run and machine. With --state the entries' times are\n"
     "when the state first saw each headline; without it, when the page\n"
     "was fetched, so a reader may take every run's entries for fresh\n"
     "ones. It excludes --raw and --json; with --every or a --count\n"
     "above 1 it needs --output."},
    {"output", 'o', OptionArgument::kText, "FILE",
     [](Options* o, const OptionValue& v) { o->output = v.text; },
     "with --atom: write the feed to FILE instead,\n"
     "replaced atomically each round, readable by all\n"
     "(for a web server); needed with more than one round",
     nullptr,
     "With --atom: write the feed to FILE instead of standard output,\n"
     "replaced atomically after each round (a new file beside it under a\n"
     "random name, flushed, then renamed over it), readable by everyone,\n"
     "for a web server. A symbolic link at FILE is followed, and the\n"
     "file it leads to is replaced in its own folder; the link stays. A\n"
     "device, a FIFO or a pipe (/dev/null, /dev/stdout, a process\n"
     "substitution; NUL or CON on Windows) is written into, as a shell's\n"
     "> does, never replaced. The folder of FILE is not made; when it is\n"
     "missing, the line names it. When it cannot be written, one line\n"
     "says so, the old file stays whole, and the status is 73; a poller\n"
     "goes on. FILE that is also the --state file, its lock file, a page\n"
     "file or the --pages file, however spelt (also through a bind mount\n"
     "of its folder, before the file exists), is a usage error."},
    {"state", 0, OptionArgument::kText, "FILE",
     [](Options* o, const OptionValue& v) { o->state = v.text; },
     "remember the pages in FILE across runs: print only\n"
     "the headlines it has not seen, and ask again with\n"
     "the kept ETag and Last-Modified; another run that\n"
     "holds FILE is waited for",
     stateWait,
     "Remember the pages across runs in FILE (JSON, for its owner\n"
     "alone): a run prints only the headlines the state has not seen for\n"
     "each page (a page whose answer turns into a message, or back,\n"
     "shows it whole), asks for a URL with the kept ETag and\n"
     "Last-Modified of the page the plug-in last answered for (an\n"
     "unchanged page costs one 304, prints nothing, and keeps the status\n"
     "of its last answer), and saves the state after every round,\n"
     "atomically. It keeps, for each page, the validators, the last\n"
     "answer with the page's title and links, the newest 500 headlines\n"
     "seen with the time each was first seen (UTC), and the last fetch.\n"
     "A URL's password is not stored: the page is kept under its URL\n"
     "with the password as ***. One run holds FILE from start to end by\n"
     "a lock on FILE.lock; another run waits up to 30 seconds, then ends\n"
     "with status 75. The run that holds the lock removes the new files\n"
     "that saves cut short left beside FILE. FILE (and the --output\n"
     "file) whose last part ends in a dot or a space is a usage error on\n"
     "every system: Windows drops them, and would open another file than\n"
     "the one its lock is named after. The missing folders of FILE are\n"
     "made, for its owner alone (0700). A symbolic link at FILE is\n"
     "followed: the file it leads to is read, locked and replaced in its\n"
     "own folder, and the link stays. FILE that is no plain file (a\n"
     "device, a FIFO; NUL or CON on Windows) is refused at once (status\n"
     "65). The file is JSON lines of version 3, one page a line: the\n"
     "last answer exactly, an older headline as a 64-bit digest and its\n"
     "first-seen time. A save writes what changed since FILE was written\n"
     "in FILE.journal beside it (for its owner alone, atomically), and\n"
     "FILE whole, the journal then removed, once the journal would pass\n"
     "a quarter of it. A file of version 1 or 2 is read and written back\n"
     "as version 3. It never grows past 1 GiB (about 20,000 pages of 500\n"
     "headlines), the most the host reads: a save that writes a state\n"
     "(FILE and its journal) past three quarters of it says so once a\n"
     "run, with the state's size and the bound; a save that would pass it\n"
     "forgets the oldest headlines seen of the pages this run does not\n"
     "follow first, then the oldest of any page, and says so once; a\n"
     "state that cannot fit even so is not saved (status 73). Only a\n"
     "regular file is read (a FIFO or a device is refused at once), a\n"
     "line at a time, nested at most 8 deep; a damaged line is dropped,\n"
     "and a file cut short is read up to the cut, each with one line\n"
     "naming the file. A field that fails its check on\n"
     "reading (a link, an address, a validator, a date, a time past the\n"
     "year 9999, an answer's bytes, a sighting) is dropped with one line\n"
     "naming the page; the rest is kept. Times read back are held to the\n"
     "run's own time: a rest ends at most 6 hours after it, and a\n"
     "headline was first seen at it at the latest. A file that is not a\n"
     "state file, is of a newer version, is broken in its structure or\n"
     "cannot be read is never written over (status 65); one that cannot\n"
     "be written keeps its old contents (status 73). A round whose\n"
     "output could not be written to the end does not save it."},
    {"pages", 0, OptionArgument::kText, "FILE",
     [](Options* o, const OptionValue& v) { o->pagesFile = v.text; },
     "also the pages listed in FILE, one a line, after\n"
     "those given here (# comments and blank lines are\n"
     "skipped)",
     nullptr,
     "Also follow the pages listed in FILE, one a line, after those of\n"
     "the command line. The CRs and blanks at either end of a line are\n"
     "dropped; blank lines and lines starting with # are skipped. A line\n"
     "-, a page of another scheme, and a file that lists no page are\n"
     "usage errors naming the file and line. With --state or --atom, a\n"
     "page given twice is a usage error. Lines that start with\n"
     "news-start:, headline-start: or headline-end: give the landmarks of\n"
     "the page above them (see LANDMARKS)."},
    {"news-start", 0, OptionArgument::kText, "TEXT",
     [](Options* o, const OptionValue& v) { o->landmarks.text[0] = v.text; },
     "landmark: the news starts after the first TEXT\n"
     "(for a page without the plug-in's comments; with\n"
     "--headline-start and --headline-end)",
     nullptr,
     "A landmark, for a page without the plug-in's comments: the news\n"
     "starts after the first TEXT in the page. The three landmarks go\n"
     "together; one without the others is a usage error. They apply to\n"
     "every page that the --pages file gives no landmarks of its own. A\n"
     "page that holds the plug-in's news-start comment is read by its\n"
     "comments, not by landmarks. TEXT is UTF-8, at most 1024 bytes, in\n"
     "the page's own characters (see LANDMARKS)."},
    {"headline-start", 0, OptionArgument::kText, "TEXT",
     [](Options* o, const OptionValue& v) { o->landmarks.text[1] = v.text; },
     "landmark: a headline starts after each TEXT after\n"
     "the news start",
     nullptr,
     "A landmark: each headline starts after a TEXT that stands after the\n"
     "news start, and runs to the next --headline-end TEXT."},
    {"headline-end", 0, OptionArgument::kText, "TEXT",
     [](Options* o, const OptionValue& v) { o->landmarks.text[2] = v.text; },
     "landmark: a headline ends before the first TEXT\n"
     "after its start",
     nullptr,
     "A landmark: a headline ends before the first TEXT after its start;\n"
     "the next headline start is looked for after this TEXT."},
    {"show-landmarks", 0, OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->showLandmarks = true; },
     "instead of asking the plug-in, print the first\n"
     "stretches that each page's landmarks catch",
     nullptr,
     "A dry run: instead of asking the plug-in, print for each page the\n"
     "first 5 stretches between a headline start and its end, as the\n"
     "page writes them, each cut to 200 bytes, its controls escaped; a\n"
     "missing landmark is said on standard error (status 2). Every page\n"
     "needs landmarks; it excludes --raw, --json, --atom, --state,\n"
     "--every and --count."},
    {"every", 0, OptionArgument::kSeconds, "SECONDS",
     [](Options* o, const OptionValue& v) { o->every = v.seconds; },
     "repeat, pausing SECONDS between rounds, until\n"
     "interrupted; later rounds print only what is new",
     nullptr,
     "Repeat the whole run, every page in order, pausing SECONDS seconds\n"
     "(more than 0) between rounds, until interrupted. The first round\n"
     "prints what a single run prints; later rounds print, for each\n"
     "page, only the headlines that its previous answer did not hold,\n"
     "and nothing for a page without new headlines; a page whose answer\n"
     "changes between headlines and a message prints its new answer. In\n"
     "the text output, the lines that a round shows come after a line\n"
     "with the time, in UTC, that the round fetched its first page that\n"
     "shows any, as [2026-12-15 03:44:40 UTC]; each such line but the\n"
     "first follows a blank line. A later request for a URL asks with\n"
     "If-None-Match and\n"
     "If-Modified-Since; a 304 Not Modified answer leaves the page as it\n"
     "was, and nothing goes to the plug-in. A failed download is\n"
     "reported, and the rounds go on, and the next request for that page\n"
     "asks in full. Whatever the options, two requests for one URL are\n"
     "at least 1 second apart, measured from when each went out. A 429\n"
     "or 503 response with Retry-After (seconds, or an HTTP date in any\n"
     "of its three forms, RFC 850's two-digit year taken within 50 years\n"
     "of now) is honoured: the page is not asked for again before that\n"
     "time, at most 6 hours away, in later rounds and, with --state, in\n"
     "later runs (a rest read back is held to 6 hours from the run's\n"
     "time); stderr says once until when, the last answer stays in\n"
     "effect, and a page without one counts as not downloaded. When\n"
     "every web page rests, rounds are at least 1 second apart. The\n"
     "pages of a round download side by side, at most 8 at once and 4\n"
     "from one server, and none more than 16 pages ahead of the page the\n"
     "plug-in reads; the plug-in reads them one at a time, in order, and\n"
     "the output keeps that order. Please choose long intervals: a news\n"
     "page changes every few minutes at most."},
    {"count", 0, OptionArgument::kCount, "N",
     [](Options* o, const OptionValue& v) {
       // The count arrives in v.number, the same field --max-bytes reads, and is narrowed to long
       // for Options::count. main's run takes the rounds from options.rounds(), not from this
       // field directly.
       o->count = static_cast<long>(v.number);
     },
     "stop after N rounds (without --every, one after\n"
     "the other; a URL is asked for at most once a\n"
     "second, whatever the options)",
     nullptr,
     "Stop after N rounds; without --every, the rounds follow each other\n"
     "at once (but for the 1 second between two requests for one URL)."},
    {"timeout", 0, OptionArgument::kSeconds, "SECONDS",
     [](Options* o, const OptionValue& v) {
       // The timeout goes into the download settings, which main copies whole into RunSettings for
       // every request. Both --timeout and --every are of kind kSeconds, but --every stores its
       // value in the optional o->every; main reads that with value_or(0), so 0 there means no
       // --every.
       o->download.timeoutSeconds = v.seconds;
     },
     "bound each download, connecting included", defaultTimeout,
     "Bound each download, connecting included (default 30)."},
    {"max-bytes", 0, OptionArgument::kBytes, "N",
     [](Options* o, const OptionValue& v) { o->download.maxBytes = v.number; },
     "abandon a page larger than N bytes", defaultMaxBytes,
     "Abandon a page larger than N bytes as soon as it passes the bound\n"
     "(default 67108864, 64 MiB); a coded (gzipped) page's decoded bytes\n"
     "count."},
    {"user-agent", 0, OptionArgument::kWords, "TEXT",
     [](Options* o, const OptionValue& v) { o->download.userAgent = v.text; },
     "send TEXT as the User-Agent of every request", defaultUserAgent,
     "Send TEXT as the User-Agent of every request (default\n"
     "vantoki-host/VERSION), printable ASCII only, as a header carries\n"
     "it."},
    {"cacert", 0, OptionArgument::kText, "FILE",
     [](Options* o, const OptionValue& v) { o->download.caFile = v.text; },
     "also trust the certificates in FILE (PEM), besides\n"
     "the system's, for https",
     nullptr,
     "Trust the PEM certificates in FILE for https, besides the system's\n"
     "trust store (a company's certificate authority, say)."},
    {"quiet", 'q', OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->quiet = true; },
     "no notes on stderr about pages without headlines\n"
     "(why the page gave none, its likely encoding)",
     nullptr,
     "Print no notes on standard error about pages that gave no\n"
     "headlines: that the file did not open, or that the page gave none,\n"
     "why, and its likely encoding when that is not Shift_JIS."},
    {"settings", 0, OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->settings = true; },
     "print the settings file that load reads, why that\n"
     "folder, whether it is there, the headline count it\n"
     "gives, and lines that nearly set it",
     nullptr,
     "Print the path of the settings file that the plug-in's load reads,\n"
     "why that folder (given with --dir, the user's settings folder, the\n"
     "system's (/etc/vantoki), or the plug-in's), whether the file is\n"
     "there, the headline count that load takes from it, and a warning\n"
     "for each line that looks like a headlines setting but does not\n"
     "match the key exactly. The plug-in is not loaded. It takes no\n"
     "page, and no option but --plugin and --dir."},
    {"version", 'V', OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->version = true; },
     "print this program's version, then the plug-in's\n"
     "protocol version answer",
     nullptr,
     "Print this program's version, then the plug-in's protocol version\n"
     "answer. When the plug-in cannot be loaded, this program's version\n"
     "is printed, the reason goes to standard error, and the status is\n"
     "3."},
    {"help", 'h', OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->help = true; }, "print this text",
     nullptr, "Print a summary of the options."},
    // Made into the bash completion that is installed with the host; the
    // manual page tells of it among its FILES.
    {"bash-completion", 0, OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->completion = true; }, nullptr,
     nullptr, nullptr},
    // The table's records, for the docs check (scripts/check-docs.py);
    // the usage text, the completion and the manual page leave it out.
    {"list-options", 0, OptionArgument::kFlag, nullptr,
     [](Options* o, const OptionValue&) { o->listing = true; }, nullptr,
     nullptr, nullptr},
};

}  // namespace

// Answers the text of the largest value an argument of this kind takes, or "" for kinds with no
// numeric bound. For example, kSeconds gives secondsText(kMostSeconds), in the same format as the
// --timeout default, while kCount and kBytes give plain decimals.
std::string mostOf(OptionArgument kind) {
  // The switch names every kind and has no default case, so a compiler that warns on unhandled
  // enumerators flags a new kind here. A new kind must then be given a bound or be listed among
  // the unbounded ones.
  switch (kind) {
    case OptionArgument::kSeconds: return secondsText(kMostSeconds);
    case OptionArgument::kCount: return std::to_string(kMostCount);
    case OptionArgument::kBytes: return std::to_string(kMostBytes);
    case OptionArgument::kFlag:
    case OptionArgument::kText:
    case OptionArgument::kFolder:
    case OptionArgument::kWords: break;
  }
  // Reached by the four kinds without a bound (flags, text, folders, words). It is also reached by
  // any value outside the enumerators, which the switch does not catch.
  return "";
}

// Builds the range from the first row and one past the last. Dividing the array's size by one
// row's size gives the row count, so adding a row to kOptions needs no change here.
OptionRows optionRows() {
  // Both pointers refer to the static table, so the rows themselves live for the whole program.
  return {kOptions, kOptions + sizeof kOptions / sizeof kOptions[0]};
}

// Matches the whole word exactly, by a linear search in table order. "--output" and "-o" both find
// the output row. An abbreviation such as "--out", or a joined form such as "--output=FILE",
// matches no row unless the caller splits the word first.
const OptionRow* findOption(const std::string& name) {
  // The first matching row wins. Two rows sharing a name or a letter would leave the later one
  // unreachable by that spelling, so names and letters must stay unique across the table.
  for (const OptionRow& option : optionRows()) {
    // A letter of 0 means the row has no short form. The test keeps "-" plus a NUL character from
    // ever matching such a row.
    if (name == std::string("--") + option.name ||
        (option.letter != 0 && name == std::string("-") + option.letter)) {
      // Points at the row as the loop sees it, for the caller to read the row's kind and call its
      // setter.
      return &option;
    }
  }
  // An unknown word, including a bare "-" or "--", answers null for the caller to report.
  return nullptr;
}

// The default User-Agent: "vantoki-host/" followed by the build's version string. It serves both
// as the value sent and as the default text shown for --user-agent, so the help and the requests
// cannot disagree.
std::string defaultUserAgent() {
  // The long text of --user-agent writes this as vantoki-host/VERSION. A user-given TEXT replaces
  // the whole string, and that long text allows only printable ASCII there, as a header carries
  // it.
  return std::string("vantoki-host/") + VANTOKI_VERSION;
}

}  // namespace vantoki
