#include "host/follow/state_file.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "host/follow/state_writer.h"
#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"

namespace vantoki {

std::string lockPathOf(const std::string& statePath) {
  std::string behind;
  std::string ignored;
  if (!pathBehindLinks(statePath, &behind, &ignored)) behind = statePath;
  return behind + ".lock";
}

StateError StateFile::open(const std::string& path, double waitSeconds,
                           bool (*stop)(), std::int64_t now,
                           std::string* message) {
  open_ = false;
  pages_.clear();
  path_ = path;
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
  const StateError loaded = load(now, message);
  if (loaded != StateError::kNone) {
    pages_.clear();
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
  long long version = 0;
  std::vector<std::string> dropped;
  if (file != nullptr) {
    result = readState(file, size, now, &pages_, &dropped, &version, &why);
    std::fclose(file);
  }
  const std::string leftAlone = "; it is left as it is";
  if (result == StateError::kNewerVersion) {
    *message = path_ + " is a state file of version " +
               std::to_string(version) + ", newer than this vantoki-host " +
               "reads (" + std::to_string(kStateVersion) + ")" + leftAlone;
  } else if (result == StateError::kNotStateFile) {
    *message =
        path_ + " is not a vantoki-host state file (" + why + ")" + leftAlone;
  }
  for (const std::string& note : dropped) notes_.push_back(path_ + ": " + note);
  return result;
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

std::string StateFile::serialized() const { return writeState(pages_); }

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
                         std::size_t* forgotten) {
  *forgotten = 0;
  for (std::size_t size = sizeOf(*pieces); size > mostBytes_;
       size = sizeOf(*pieces)) {
    const std::size_t gone = forgetOldest(size - mostBytes_);
    if (gone == 0) return false;
    *forgotten += gone;
    pieces->clear();  // the old pieces go before the new are made
    *pieces = writeStatePieces(pages_);
  }
  return true;
}

StateError StateFile::save(std::string* message) {
  if (!open_) {
    *message = "the state file " + path_ + " is not open: nothing is saved";
    return StateError::kClosed;
  }
  std::vector<std::string> pieces;
  std::size_t forgotten = 0;
  bool fits = false;
  try {
    pieces = writeStatePieces(pages_);
    fits = fitBound(&pieces, &forgotten);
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
  return StateError::kNone;
}

}  // namespace vantoki
