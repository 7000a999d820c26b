// The host's exit statuses, and what each means: the one list that the
// usage text prints and the README and the manual page repeat (the host's
// tests compare them).
#ifndef VANTOKI_HOST_EXIT_STATUS_H_
#define VANTOKI_HOST_EXIT_STATUS_H_

namespace vantoki {

// A page's status in a round is one of the first six; the run's status is
// the highest of its pages' in the last round that ran (and 73 when that
// round's state or feed file could not be written), unless the run ended
// otherwise (a usage error, a state file that cannot be used or is held by
// another run, a failed write to standard output, an interrupt). The
// statuses from 64 are the sysexits ones.
enum class ExitStatus : int {
  kOk = 0,              // no failure: every page (or this page) gave headlines
  kNotFound = 1,        // a page file could not be opened
  kParseFailed = 2,     // a page gave no headline
  kPluginFailed = 3,    // the plug-in could not be loaded or used
  kDownloadFailed = 4,  // a page could not be downloaded
  kSaveFailed = 5,      // a page could not be saved for the plug-in
  kUsage = 64,          // the command line is wrong (EX_USAGE)
  kStateUnusable = 65,  // the state file cannot be used (EX_DATAERR)
  kNotWritten = 73,     // the state or feed file not written (EX_CANTCREAT)
  kOutputFailed = 74,   // standard output could not be written (EX_IOERR)
  kStateBusy = 75,      // another run holds the state file (EX_TEMPFAIL)
};

struct ExitStatusMeaning {
  ExitStatus status;
  const char* meaning;  // a phrase, as the usage text shows it
};

constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {ExitStatus::kOk, "every page gave headlines"},
    {ExitStatus::kNotFound, "a page file could not be opened"},
    {ExitStatus::kParseFailed, "a page gave no headline"},
    {ExitStatus::kPluginFailed, "the plug-in could not be loaded or used"},
    {ExitStatus::kDownloadFailed, "a page could not be downloaded"},
    {ExitStatus::kSaveFailed, "a page could not be saved for the plug-in"},
    {ExitStatus::kUsage, "a usage error"},
    {ExitStatus::kStateUnusable,
     "the state file cannot be used; it is left as it is"},
    {ExitStatus::kNotWritten,
     "the state or the feed file could not be written"},
    {ExitStatus::kOutputFailed, "standard output could not be written"},
    {ExitStatus::kStateBusy,
     "another run held the state file for the whole wait"},
};

// The worse of two page statuses: the higher.
inline ExitStatus worse(ExitStatus a, ExitStatus b) {
  return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

}  // namespace vantoki

#endif  // VANTOKI_HOST_EXIT_STATUS_H_
