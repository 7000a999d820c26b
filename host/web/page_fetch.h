// Making a page a file for the plug-in: a URL downloaded, or standard input
// copied, into a private temporary file (host/web/temporary_page.h), or a page
// file taken as it is; and what came of it when it could not be.
#ifndef VANTOKI_HOST_WEB_PAGE_FETCH_H_
#define VANTOKI_HOST_WEB_PAGE_FETCH_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/page/landmark_copy.h"
#include "host/system/http_client.h"
#include "host/web/download.h"
#include "host/web/temporary_page.h"
#include "host/web/validators.h"

namespace vantoki {

// A page made a file for the plug-in, or why it could not be.
struct PageFile {
  enum class Outcome {
    kReady,        // path names the page's bytes
    kFailed,       // why says why the download failed
    kNotSaved,     // why says why the page could not be kept in a file
    kNotModified,  // the server says the last page is unchanged
    kInterrupted,  // an interrupt came (or the download was called off)
  };
  Outcome outcome = Outcome::kReady;
  std::string path;         // the page's bytes, for the host's own reading
  std::string pluginPath;   // the same bytes, as the plug-in takes a path
                            // (see pluginPathOf in host/system)
  std::string why;          // as it came (see DownloadResult)
  long httpStatus = 0;      // the last HTTP status of a download, 0 if none
  Validators validators;    // a downloaded page's
  std::string address;      // the URL that gave a downloaded page (after the
                            // redirects), as it was asked for
  std::string fetched;      // when the fetch ended: UTC, as utcNow gives it
  std::string contentType;  // a downloaded page's Content-Type, as sent
  // What the host has to say of the page's bytes on their way to the
  // plug-in (prepareForThePlugin): phrases, for the output to escape.
  std::vector<std::string> notes;
  // How the host decided the page's encoding, when it did: "by its <meta>
  // charset", say (sourcePhrase, host/page/page_encoding.h).
  std::string readAs;
  // A failed download's server asks not to be asked again before this
  // time (UTC seconds): its Retry-After.
  std::optional<std::int64_t> restingUntil;
  TemporaryPage temporary;  // holds a downloaded or copied page
  // With landmarks: what they came to (markLandmarks), and the copy with
  // the plug-in's comments at them, which pluginPath then names.
  std::optional<LandmarkResult> landmarks;
  TemporaryPage landmarkCopy;
};

// The page file at path, as it is. Where the plug-in cannot be handed path
// exactly (a Windows name that the ANSI code page cannot hold, on a volume
// without short names), it gets a private copy of the file instead, never
// a lookalike's name; a file that cannot be read is handed over as a name
// that opens nothing, so that the plug-in says it could not open it, as for
// any page that does not open. kNotSaved when the copy cannot be made.
PageFile pageFileAt(const std::string& path);

// Hands the plug-in a private copy of the page file at file->path (of a
// kReady file): on success file->pluginPath names the copy, which goes
// with file->temporary, and file->path stays the page's own, for the
// host's messages; kNotSaved, with why, when the copy cannot be made. A
// page that cannot be opened leaves file as it is.
void copyForThePlugin(PageFile* file);

// Hands the plug-in the page of a kReady file in Shift_JIS. Its encoding
// is decided from file->contentType and its bytes (decidePageEncoding,
// host/page/page_encoding.h); a Shift_JIS page, and anything but a plain
// file (a FIFO, a device, a folder, a file that does not open), goes to
// the plug-in as it is. A page in UTF-8 or EUC-JP goes as its Shift_JIS
// copy (writeShiftJisCopy, host/page/plugin_copy.h), of at most maxBytes
// bytes, in file->temporary, which then holds the copy alone:
// file->pluginPath names it, and file->path too when it named a temporary
// file of the host's (for a page file, it stays the user's name). Notes
// go to file->notes: bytes that are not in the page's encoding (which are
// converted as U+FFFD), a declared encoding that the host does not read.
// kNotSaved, with why, when the copy cannot be made; kInterrupted when an
// interrupt comes while it is made.
void prepareForThePlugin(PageFile* file, std::uint64_t maxBytes);

// Hands the plug-in, for a kReady file, a copy of the page that it would
// read (file->pluginPath) with its comments at the landmarks
// (writeLandmarkCopy, host/page/landmark_copy.h): file->landmarks receives
// what came of them, and when they were all found file->pluginPath names
// the copy, which goes with file->landmarkCopy; file->path stays the
// page's own. A page that holds its own comments, lacks a landmark or
// cannot be read is left for the plug-in to read as it is; a copy that
// cannot be made makes the file kNotSaved, with why.
void markLandmarks(PageFile* file, const Landmarks& landmarks);

// Standard input, copied into a temporary file. Asks interrupted() between
// its reads.
PageFile copyStandardInput();

// The page at url, downloaded into a temporary file with downloadPage
// (host/web/download.h): conditional when validators came from url. stop is
// asked before the download starts and at least every second while it
// runs; when it answers true the page is kInterrupted.
PageFile downloadToFile(HttpClient* client, RequestPacer* pacer,
                        const std::string& url,
                        const DownloadSettings& settings,
                        const Validators& validators,
                        const std::function<bool()>& stop);

}  // namespace vantoki

#endif  // VANTOKI_HOST_WEB_PAGE_FETCH_H_
