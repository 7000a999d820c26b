#include "host/web/page_fetch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/page/page_encoding.h"
#include "host/page/plugin_copy.h"
#include "host/system/file_paths.h"
#include "host/system/interrupts.h"
#include "host/system/paths.h"
#include "host/system/utc_clock.h"

namespace vantoki {
namespace {

// Copies in (standard input, or a page's file named what) into out; false
// with *why when reading or writing fails or an interrupt comes.
bool copyInto(std::FILE* in, const char* what, std::FILE* out,
              std::string* why) {
  char chunk[65536];
  for (;;) {
    if (interrupted()) {
      *why = "interrupted";
      return false;
    }
    errno = 0;
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, in);
    const int readError = errno;
    errno = 0;
    if (n > 0 && std::fwrite(chunk, 1, n, out) != n) {
      *why = std::string("cannot write the temporary file: ") +
             std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
    if (n < sizeof chunk) {
      if (!std::ferror(in)) return true;
      *why = std::string("cannot read ") + what + ": " +
             std::strerror(readError != 0 ? readError : EIO);
      return false;
    }
  }
}

// Why the plug-in cannot be handed the temporary file at path.
std::string notInCodePage(const std::string& path) {
  return "the temp folder's path cannot be written in the system's code "
         "page, in which the plug-in takes a path: " +
         path;
}

// Closes the temporary file that holds the whole page, so that the
// plug-in may read it: kReady, or kNotSaved when its last bytes could not
// be written.
void finishFile(PageFile* file) {
  file->outcome = PageFile::Outcome::kNotSaved;
  if (!file->temporary.close(&file->why)) return;
  file->path = file->temporary.path();
  if (!pluginPathOf(file->path, &file->pluginPath)) {
    file->why = notInCodePage(file->path);
    return;
  }
  file->outcome = PageFile::Outcome::kReady;
}

// What a download that brought no page came to.
PageFile::Outcome failedKind(const DownloadResult& download, std::FILE* out) {
  switch (download.outcome) {
    case Fetch::kInterrupted: return PageFile::Outcome::kInterrupted;
    case Fetch::kNotModified: return PageFile::Outcome::kNotModified;
    case Fetch::kPage:
    case Fetch::kFailed: break;
  }
  // A failed write leaves the file's error flag set: the page came, but
  // could not be kept.
  return std::ferror(out) != 0 ? PageFile::Outcome::kNotSaved
                               : PageFile::Outcome::kFailed;
}

// The notes on how the page's encoding was read: a declaration passed
// over, and bytes that are not in the encoding.
void noteEncoding(const PageEncoding& encoding, std::uint64_t invalid,
                  PageFile* file) {
  const std::string charset = charsetName(encoding.charset);
  if (!encoding.passedOver.empty()) {
    file->notes.push_back("the page declares the encoding \"" +
                          encoding.passedOver +
                          "\", which the host does not read; it is read as " +
                          charset + ", " + sourcePhrase(encoding.source));
  }
  if (invalid > 0) {
    file->notes.push_back(
        "the page is not all " + charset + ", which it is read as " +
        sourcePhrase(encoding.source) + ": " + std::to_string(invalid) +
        (invalid == 1
             ? " byte sequence that is no " + charset + " character"
             : " byte sequences that are no " + charset + " characters") +
        " went to the plug-in as U+FFFD");
  }
}

// Writes the Shift_JIS copy of the page in `in` into copy: false with
// file->kind and file->why when it cannot.
bool writeCopy(std::FILE* in, const PageEncoding& encoding,
               std::uint64_t maxBytes, TemporaryPage* copy, PageFile* file,
               std::uint64_t* invalid) {
  std::string why;
  if (!copy->create(&why)) {
    file->outcome = PageFile::Outcome::kNotSaved;
  } else if (std::fseek(in, static_cast<long>(encoding.skip), SEEK_SET) != 0) {
    why = std::string("cannot read the page again: ") + std::strerror(errno);
    file->outcome = PageFile::Outcome::kNotSaved;
  } else if (!writeShiftJisCopy(in, encoding.charset, copy->file(), maxBytes,
                                invalid, &why) ||
             !copy->close(&why)) {
    file->outcome = interrupted() ? PageFile::Outcome::kInterrupted
                                  : PageFile::Outcome::kNotSaved;
  } else {
    return true;
  }
  file->why = std::string("cannot make the page's Shift_JIS copy (it is ") +
              charsetName(encoding.charset) + ", " +
              sourcePhrase(encoding.source) + "): " + why;
  return false;
}

}  // namespace

void prepareForThePlugin(PageFile* file, std::uint64_t maxBytes) {
  if (file->outcome != PageFile::Outcome::kReady ||
      fileTypeAt(file->path) != FileType::kRegular) {
    return;
  }
  std::FILE* in = openFile(file->path, "rb");
  if (in == nullptr) return;  // the plug-in says that it does not open
  const PageEncoding encoding =
      decidePageEncoding(in, charsetParameter(file->contentType));
  std::uint64_t invalid = 0;
  TemporaryPage copy;
  const bool copied = encoding.charset == PageCharset::kShiftJis ||
                      writeCopy(in, encoding, maxBytes, &copy, file, &invalid);
  std::fclose(in);
  noteEncoding(encoding, invalid, file);
  file->readAs = sourcePhrase(encoding.source);
  if (!copied || encoding.charset == PageCharset::kShiftJis) return;
  if (!pluginPathOf(copy.path(), &file->pluginPath)) {
    file->outcome = PageFile::Outcome::kNotSaved;
    file->why =
        "the temp folder's path cannot be written in the system's code "
        "page, in which the plug-in takes a path: " +
        copy.path();
    return;
  }
  if (file->path == file->temporary.path()) file->path = copy.path();
  file->temporary = std::move(copy);
}

void copyForThePlugin(PageFile* file) {
  std::FILE* in = openFile(file->path, "rb");
  if (in == nullptr) return;
  const std::string path = file->path;
  file->outcome = PageFile::Outcome::kNotSaved;
  if (file->temporary.create(&file->why) &&
      copyInto(in, "the page", file->temporary.file(), &file->why)) {
    finishFile(file);
  } else if (interrupted()) {
    file->outcome = PageFile::Outcome::kInterrupted;
  }
  std::fclose(in);
  file->path = path;
}

void markLandmarks(PageFile* file, const Landmarks& landmarks) {
  TemporaryPage copy;
  std::string why;
  if (!copy.create(&why)) {
    file->outcome = PageFile::Outcome::kNotSaved;
    file->why = why;
    return;
  }
  file->landmarks = writeLandmarkCopy(file->pluginPath, landmarks, copy.file());
  std::string copyPath;
  switch (file->landmarks->outcome) {
    case LandmarkOutcome::kMarked: break;
    case LandmarkOutcome::kNotWritten:
      file->outcome = PageFile::Outcome::kNotSaved;
      file->why = file->landmarks->why;
      return;
    default: return;  // the copy goes with copy
  }
  if (!copy.close(&why) || !pluginPathOf(copy.path(), &copyPath)) {
    file->outcome = PageFile::Outcome::kNotSaved;
    file->why = why.empty() ? notInCodePage(copy.path()) : why;
    return;
  }
  file->pluginPath = copyPath;
  file->landmarkCopy = std::move(copy);
}

PageFile pageFileAt(const std::string& path) {
  PageFile file;
  file.path = path;
  if (!pluginPathOf(path, &file.pluginPath)) copyForThePlugin(&file);
  file.fetched = utcNow();
  return file;
}

PageFile copyStandardInput() {
  PageFile file;
  // The temporary file, standard input and the file's last bytes are the
  // host's own: when one of them fails, the page could not be saved.
  file.outcome = PageFile::Outcome::kNotSaved;
  if (file.temporary.create(&file.why) &&
      copyInto(stdin, "standard input", file.temporary.file(), &file.why)) {
    finishFile(&file);
  } else if (interrupted()) {
    file.outcome = PageFile::Outcome::kInterrupted;
  }
  file.fetched = utcNow();
  return file;
}

PageFile downloadToFile(HttpClient* client, RequestPacer* pacer,
                        const std::string& url,
                        const DownloadSettings& settings,
                        const Validators& validators,
                        const std::function<bool()>& stop) {
  PageFile file;
  file.fetched = utcNow();
  file.outcome = PageFile::Outcome::kInterrupted;
  if (stop()) return file;
  file.outcome = PageFile::Outcome::kNotSaved;
  if (!file.temporary.create(&file.why)) return file;
  file.outcome = PageFile::Outcome::kFailed;
  if (!client->ready(&file.why)) return file;
  const DownloadResult download = downloadPage(
      client, pacer, url, settings, validators, file.temporary.file(), stop);
  file.fetched = utcNow();
  file.httpStatus = download.status;
  file.why = download.why;
  file.restingUntil = download.restingUntil;
  // An interrupt may also show as a failed transfer.
  if (download.outcome == Fetch::kPage && !stop()) {
    file.validators = download.validators;
    file.address = download.url;
    file.contentType = download.contentType;
    finishFile(&file);
  } else {
    file.outcome = stop() ? PageFile::Outcome::kInterrupted
                          : failedKind(download, file.temporary.file());
  }
  return file;
}

}  // namespace vantoki
