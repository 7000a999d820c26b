#include "host/follow/state_file.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"
#include "host/system/private_file.h"
#include "host/system/random_name.h"

namespace vantoki {

namespace {

std::string behindLinks(const std::string& path) {
  std::string behind;
  std::string ignored;
  if (!pathBehindLinks(path, &behind, &ignored)) behind = path;
  return behind;
}

}  // namespace

std::string lockPathOf(const std::string& statePath) {
  return behindLinks(statePath) + ".lock";
}

std::string journalPathOf(const std::string& statePath) {
  return behindLinks(statePath) + kJournalSuffix;
}

StateError StateFile::open(const std::string& path, double waitSeconds,
                           bool (*stop)(), std::int64_t now,
                           std::string* message) {
  open_ = false;
  pages_.clear();
  stamps_.clear();
  path_ = path;
  journalPath_ = journalPathOf(path);
  std::string why;
  // What is no plain file is refused before a lock is made beside it
  // (NUL.lock is the device NUL again on Windows).
  if (fileTypeAt(path) == FileType::kOther) {
    *message = path +
               " is not a vantoki-host state file (not a plain file); it is "
               "left as it is";
    return StateError::kNotStateFile;
  }
  if (!makeFoldersFor(lockPathOf(path), message)) {
    return StateError::kLockFailed;
  }
  switch (lock_.acquire(lockPathOf(path), waitSeconds, stop, &why)) {
    case LockResult::kLocked: break;
    case LockResult::kBusy:
      *message = "the state file " + path + " is in use by another run";
      return StateError::kBusy;
    case LockResult::kInterrupted:
      *message = why;
      return StateError::kInterrupted;
    case LockResult::kFailed:
      *message = "cannot lock the state file: " + why;
      return StateError::kLockFailed;
  }
  // The holder of the lock is the file's one writer: a new file of the
  // state's that stands beside it now is what a save cut short left.
  removeLeftNewFiles(path);
  removeLeftNewFiles(journalPath_);
  StateError loaded = load(now, message);
  if (loaded == StateError::kNone) loaded = loadJournal(now, message);
  if (loaded != StateError::kNone) {
    pages_.clear();
    stamps_.clear();
    lock_.release();
    return loaded;
  }
  open_ = true;
  return StateError::kNone;
}

StateError StateFile::load(std::int64_t now, std::string* message) {
  std::FILE* file = nullptr;
  std::uint64_t size = 0;
  std::string why;
  StateError result = StateError::kNotStateFile;
  id_.clear();
  folded_.clear();
  fileBytes_ = 0;
  wholeNext_ = true;
  switch (openStoredFile(path_, mostBytes_, &file, &size, &why)) {
    case StoredFileOpen::kMissing: return StateError::kNone;
    case StoredFileOpen::kFailed:
      *message = "cannot read the state file " + path_ + ": " + why;
      return StateError::kUnreadable;
    case StoredFileOpen::kNotRegular:
      // A FIFO or a device is not read, nor waited for.
      *message = "cannot read the state file " + path_ + ": not a regular file";
      return StateError::kUnreadable;
    case StoredFileOpen::kTooLarge:
      why = "larger than a state file can be (" + std::to_string(mostBytes_) +
            " bytes)";
      break;
    case StoredFileOpen::kOpened: break;
  }
  StateRead read;
  if (file != nullptr) {
    result = readState(file, size, now, &read, &why);
    std::fclose(file);
  }
  const std::string leftAlone = "; it is left as it is";
  if (result == StateError::kNewerVersion) {
    *message = path_ + " is a state file of version " +
               std::to_string(read.head.version) + ", newer than this " +
               "vantoki-host reads (" + std::to_string(kStateVersion) + ")" +
               leftAlone;
  } else if (result == StateError::kNotStateFile) {
    *message =
        path_ + " is not a vantoki-host state file (" + why + ")" + leftAlone;
  }
  if (result != StateError::kNone) return result;
  for (const std::string& note : read.notes) {
    notes_.push_back(path_ + ": " + note);
  }
  pages_ = std::move(read.pages);
  // A page whose times were held to now is not as the file holds it: it
  // has no stamp, and goes whole in the next journal.
  for (const auto& page : pages_) {
    if (read.held.count(page.first) == 0) {
      stamps_[page.first] = stampOf(*page.second);
    }
  }
  id_ = read.head.id;
  folded_ = read.head.folded;
  fileBytes_ = size;
  // A file of an older version, or one with parts dropped, is written
  // again whole.
  wholeNext_ =
      read.head.version < kStateVersion || id_.empty() || !read.notes.empty();
  return StateError::kNone;
}

// Reads the journal beside the file, when there is one, into the pages. A
// journal that is not of the file, or not a journal, is left out (and
// written over by the next save); one that cannot be read, or is no plain
// file, or of a newer version, refuses the state as a whole.
StateError StateFile::loadJournal(std::int64_t now, std::string* message) {
  std::FILE* file = nullptr;
  std::uint64_t size = 0;
  std::string why;
  const std::string leftAlone = "; it is left as it is";
  journalThere_ = true;
  switch (openStoredFile(journalPath_, mostBytes_, &file, &size, &why)) {
    case StoredFileOpen::kMissing:
      journalThere_ = false;
      return StateError::kNone;
    case StoredFileOpen::kFailed:
      *message = "cannot read the state's journal " + journalPath_ + ": " + why;
      return StateError::kUnreadable;
    case StoredFileOpen::kNotRegular:
      *message = journalPath_ + " is not a plain file" + leftAlone;
      return StateError::kNotStateFile;
    case StoredFileOpen::kTooLarge:
      notes_.push_back(journalPath_ +
                       ": larger than a journal can be: left out");
      wholeNext_ = true;
      return StateError::kNone;
    case StoredFileOpen::kOpened: break;
  }
  StateRead journal;
  const StateError result = readState(file, size, now, &journal, &why);
  std::fclose(file);
  if (result == StateError::kNewerVersion) {
    *message = journalPath_ + " is a journal of version " +
               std::to_string(journal.head.version) + ", newer than this " +
               "vantoki-host reads (" + std::to_string(kStateVersion) + ")" +
               leftAlone;
    return result;
  }
  if (result != StateError::kNone || journal.head.journalOf.empty()) {
    notes_.push_back(journalPath_ + ": not a journal of a state file (" +
                     (result != StateError::kNone ? why : "it names none") +
                     "): left out");
    wholeNext_ = true;
  } else if (journal.head.journalOf == id_) {
    takeJournal(&journal);
  } else if (journal.head.journalOf != folded_) {
    // (The file's "folded" one is a journal that the file took in.)
    notes_.push_back(journalPath_ + ": the journal of another state file " +
                     "than " + path_ + ": left out");
  }
  return StateError::kNone;
}

// Takes the journal's pages over the file's: each whole, or its fields but
// the answer and the sightings, which stay the file's.
void StateFile::takeJournal(StateRead* journal) {
  for (const std::string& note : journal->notes) {
    notes_.push_back(journalPath_ + ": " + note);
  }
  if (!journal->notes.empty()) wholeNext_ = true;
  for (auto& page : journal->pages) {
    const auto filed = pages_.find(page.first);
    if (journal->sameAnswer.count(page.first) == 0) {
      pages_[page.first] = std::move(page.second);
      continue;
    }
    if (filed == pages_.end()) {
      // Its validators without the answer they belong to would ask the
      // server for a page never seen in full.
      notes_.push_back(journalPath_ + ": page " + page.first +
                       ": its answer is not in the state file: dropped");
      wholeNext_ = true;
      continue;
    }
    PageMemory& memory = *filed->second;
    memory.validators = page.second->validators;
    memory.restingUntil = page.second->restingUntil;
    memory.fetched = page.second->fetched;
    memory.lastFetch = page.second->lastFetch;
  }
}

std::shared_ptr<PageMemory> StateFile::page(const std::string& key) {
  touched_.insert(key);
  std::shared_ptr<PageMemory>& memory = pages_[key];
  if (memory == nullptr) memory = std::make_shared<PageMemory>();
  return memory;
}

const PageMemory* StateFile::find(const std::string& key) const {
  const auto found = pages_.find(key);
  return found == pages_.end() ? nullptr : found->second.get();
}

std::string StateFile::serialized() const {
  StateHead head;
  head.id = id_;
  head.folded = folded_;
  return writeState(pages_, head);
}

std::vector<std::string> StateFile::takeNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

// Forgets the oldest sightings, those of the pages this run did not touch
// first, until their entries in the file made up at least excess bytes
// (or none is left); answers how many it forgot.
std::size_t StateFile::forgetOldest(std::size_t excess) {
  struct Candidate {
    bool touched;
    std::int64_t firstSeen;
    SeenHeadline* seen;
  };
  std::vector<Candidate> candidates;
  for (auto& page : pages_) {
    const bool touched = touched_.count(page.first) != 0;
    for (SeenHeadline& seen : page.second->headlines) {
      candidates.push_back({touched, seen.firstSeen, &seen});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     return a.touched != b.touched ? b.touched
                                                   : a.firstSeen < b.firstSeen;
                   });
  std::size_t freed = 0;
  std::size_t count = 0;
  for (; count < candidates.size() && freed < excess; ++count) {
    // About what its entry in the file takes (a sighting of an answer's
    // headline takes less: fitBound writes again until the state fits).
    freed += sightingBytes(*candidates[count].seen);
    candidates[count].seen->firstSeen = -1;  // no sighting read has less
  }
  for (auto& page : pages_) {
    std::vector<SeenHeadline>& seen = page.second->headlines;
    seen.erase(
        std::remove_if(seen.begin(), seen.end(),
                       [](const SeenHeadline& s) { return s.firstSeen < 0; }),
        seen.end());
  }
  return count;
}

namespace {

std::size_t sizeOf(const std::vector<std::string>& pieces) {
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  return size;
}

}  // namespace

// Makes *pieces (the state as written) fit mostBytes_ by forgetting the
// oldest sightings. Answers whether it fits, with *forgotten how many
// went.
bool StateFile::fitBound(std::vector<std::string>* pieces,
                         const StateHead& head, std::size_t* forgotten) {
  *forgotten = 0;
  for (std::size_t size = sizeOf(*pieces); size > mostBytes_;
       size = sizeOf(*pieces)) {
    const std::size_t gone = forgetOldest(size - mostBytes_);
    if (gone == 0) return false;
    *forgotten += gone;
    pieces->clear();  // the old pieces go before the new are made
    *pieces = writeStatePieces(pages_, head);
  }
  return true;
}

// The lines of the pages whose records changed since the file was
// written, in the journal's order (the pages').
std::vector<JournalLine> StateFile::changedLines() const {
  std::vector<JournalLine> lines;
  for (const auto& page : pages_) {
    if (page.first.empty()) continue;
    const auto filed = stamps_.find(page.first);
    const PageChange change = filed == stamps_.end()
                                  ? PageChange::kWhole
                                  : changeOf(filed->second, *page.second);
    if (change != PageChange::kNone) {
      lines.push_back(
          {&page.first, page.second.get(), change == PageChange::kSmall});
    }
  }
  return lines;
}

StateError StateFile::save(std::string* message) {
  if (!open_) {
    *message = "the state file " + path_ + " is not open: nothing is saved";
    return StateError::kClosed;
  }
  lastSaveBytes_ = 0;
  lastSaveWasWhole_ = false;
  if (wholeNext_) return saveWhole(message);
  std::string journal;
  try {
    const std::vector<JournalLine> lines = changedLines();
    if (lines.empty() && !journalThere_) return StateError::kNone;
    StateHead head;
    head.journalOf = id_;
    journal = writeJournal(lines, head);
  } catch (const std::bad_alloc&) {
    *message = "cannot save the state: " + path_ +
               " would take more memory than there is to write";
    return StateError::kSaveFailed;
  }
  if (journal.size() > fileBytes_ / kJournalShare ||
      fileBytes_ + journal.size() > mostBytes_) {
    journal = std::string();  // let go before the whole is made
    return saveWhole(message);
  }
  return saveJournal(journal, message);
}

StateError StateFile::saveJournal(const std::string& journal,
                                  std::string* message) {
  std::string why;
  if (!replaceFile(journalPath_, journal, FileAccess::kOwnerOnly, &why)) {
    *message = "cannot save the state: " + why;
    return StateError::kSaveFailed;
  }
  journalThere_ = true;
  lastSaveBytes_ = journal.size();
  noteNearBound(fileBytes_ + journal.size());
  return StateError::kNone;
}

void StateFile::noteNearBound(std::uint64_t bytes) {
  if (saidBound_ || bytes <= mostBytes_ / 4 * 3) return;
  saidBound_ = true;
  notes_.push_back(path_ + ": the state takes " + std::to_string(bytes) +
                   " bytes, past three quarters of its bound (" +
                   std::to_string(mostBytes_) +
                   " bytes); beyond it, the oldest headlines seen are "
                   "forgotten");
}

StateError StateFile::saveWhole(std::string* message) {
  StateHead head;
  head.folded = id_;
  if (!randomName(&head.id)) {
    *message = "cannot save the state: " + path_ +
               " needs a name drawn at random, and the system gave none";
    return StateError::kSaveFailed;
  }
  std::vector<std::string> pieces;
  std::size_t forgotten = 0;
  bool fits = false;
  try {
    pieces = writeStatePieces(pages_, head);
    fits = fitBound(&pieces, head, &forgotten);
  } catch (const std::bad_alloc&) {
    *message = "cannot save the state: " + path_ +
               " would take more memory than there is to write";
    return StateError::kSaveFailed;
  }
  if (!fits) {
    *message = "cannot save the state: " + path_ +
               " would be larger than a state file can be (" +
               std::to_string(mostBytes_) + " bytes) even without sightings";
    return StateError::kSaveFailed;
  }
  if (forgotten > 0 && !saidBound_) {
    saidBound_ = true;
    notes_.push_back(path_ + ": " + std::to_string(forgotten) +
                     " of the oldest headlines seen were forgotten, to keep "
                     "the state within " +
                     std::to_string(mostBytes_) + " bytes");
  }
  std::string why;
  const FilePieces written(pieces.begin(), pieces.end());
  if (!replaceFile(path_, written, FileAccess::kOwnerOnly, &why)) {
    *message = "cannot save the state: " + why;
    return StateError::kSaveFailed;
  }
  // The file holds everything now: its journal, if it stays (its removal
  // failed), names the file before it, which this one folded.
  if (journalThere_ && removeFile(journalPath_)) journalThere_ = false;
  id_ = head.id;
  folded_ = head.folded;
  fileBytes_ = 0;
  for (const std::string& piece : pieces) fileBytes_ += piece.size();
  lastSaveBytes_ = static_cast<std::size_t>(fileBytes_);
  lastSaveWasWhole_ = true;
  noteNearBound(fileBytes_);
  stamps_.clear();
  for (const auto& page : pages_) stamps_[page.first] = stampOf(*page.second);
  wholeNext_ = false;
  return StateError::kNone;
}

}  // namespace vantoki
