// What replaceFile does on POSIX alone: permission bits, links, FIFOs,
// pipes and devices, and the failures of a read-only folder and of a full
// disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/system/atomic_file.h"
#include "host/system/interrupts.h"
#include "host/system/paths.h"
#include "testing/posix_limits.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;

mode_t modeOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

TEST(AtomicReplacePosix, NewFilesTakeTheAccessAndOldOnesKeepTheirBits) {
  TempDirectory dir;
  const mode_t mask = umask(022);
  std::string error;
  const std::string state = dir.path() + "/state.json";
  const std::string feed = dir.path() + "/feed.xml";
  ASSERT_TRUE(replaceFile(state, "s", FileAccess::kOwnerOnly, &error));
  ASSERT_TRUE(replaceFile(feed, "f", FileAccess::kEveryoneReads, &error));
  EXPECT_EQ(0600u, modeOf(state));
  EXPECT_EQ(0644u, modeOf(feed));
  chmod(feed.c_str(), 0640);
  ASSERT_TRUE(replaceFile(feed, "g", FileAccess::kEveryoneReads, &error));
  EXPECT_EQ(0640u, modeOf(feed)) << "the owner's choice stays";
  umask(mask);
}

// A link is followed, relative or absolute, through a chain, or to a file
// that is not there yet: the file it leads to is replaced in its own
// folder, and the link stays as it was.
TEST(AtomicReplacePosix, ALinkIsFollowedAndStaysALink) {
  TempDirectory dir;
  const std::string d = dir.path();
  const std::string real = absolutePath(d) + "/real";
  mkdir(real.c_str(), 0700);
  struct Case {
    const char* link;
    std::string target;  // where link points
    const char* file;    // in real/, the file behind it
  };
  const Case cases[] = {
      {"relative", "real/a.json", "a.json"},
      {"absolute", real + "/b.json", "b.json"},
      {"chain", "relative", "a.json"},
      {"dangling", "real/c.json", "c.json"},
  };
  dir.write("real/a.json", "old a");
  dir.write("real/b.json", "old b");
  for (const Case& c : cases) {
    const std::string link = d + "/" + c.link;
    ASSERT_EQ(0, symlink(c.target.c_str(), link.c_str()));
    std::string error;
    ASSERT_TRUE(replaceFile(link, c.link, FileAccess::kOwnerOnly, &error))
        << error;
    EXPECT_EQ(c.target, std::filesystem::read_symlink(link).string());
    EXPECT_EQ(c.link, readFile(real + "/" + c.file));
  }
  EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(real),
                             std::filesystem::directory_iterator()))
      << "no new file left beside the files";
  symlink("loop", (d + "/loop").c_str());
  std::string error;
  EXPECT_FALSE(replaceFile(d + "/loop", "x", FileAccess::kOwnerOnly, &error));
  EXPECT_EQ("cannot write " + d +
                "/loop (following its links): Too many levels of symbolic "
                "links",
            error);
}

// A FIFO (with a reader), a pipe handed down (/dev/fd/N, /dev/stdout) and a
// character device (a node of the test's own, as /dev/null is, never the
// system's) are written straight into: each stays what it was.
TEST(AtomicReplacePosix, WhatIsNoPlainFileIsWrittenIntoNotReplaced) {
  TempDirectory dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const int fifoReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  int pipeEnds[2];
  // Readers that never wait: a failing write must fail the case, not hang.
  ASSERT_EQ(0, pipe2(pipeEnds, O_NONBLOCK));
  const std::string handedDown = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
  const std::string link = dir.path() + "/stdout";
  ASSERT_EQ(0, symlink(handedDown.c_str(), link.c_str()));
  const std::string device = dir.path() + "/null";
  const bool haveDevice =
      mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    std::string path;
    int reader;  // where the bytes come out, or -1
  };
  std::vector<Case> cases = {
      {fifo, fifoReader}, {handedDown, pipeEnds[0]}, {link, pipeEnds[0]}};
  if (haveDevice) cases.push_back({device, -1});
  for (const Case& c : cases) {
    struct stat before;
    ASSERT_EQ(0, lstat(c.path.c_str(), &before));
    std::string error;
    EXPECT_TRUE(replaceFile(c.path, "feed", FileAccess::kEveryoneReads, &error))
        << c.path << ": " << error;
    struct stat after;
    ASSERT_EQ(0, lstat(c.path.c_str(), &after));
    EXPECT_EQ(before.st_mode, after.st_mode) << c.path;
    EXPECT_EQ(before.st_ino, after.st_ino) << c.path;
    if (c.reader < 0) continue;
    char read[16] = {};
    EXPECT_EQ(4, ::read(c.reader, read, sizeof read)) << c.path;
    EXPECT_EQ("feed", std::string(read)) << c.path;
  }
  EXPECT_EQ(haveDevice ? 3 : 2,
            std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()))
      << "nothing made beside them";
  close(fifoReader);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// A pipe whose reader has stopped reading holds a write until an
// interrupt comes: the interrupt ends the write, and replaceFile fails.
// The write runs in a child of its own, which catches interrupts; the
// parent waits for it with a bound, so that a write that the interrupt
// does not end fails the case instead of hanging it.
TEST(AtomicReplacePosix, AnInterruptEndsAWriteThatAReaderHolds) {
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    catchInterrupts();
    alarm(1);  // SIGALRM is an interrupt
    std::string error;
    const bool written = replaceFile("/proc/self/fd/" + std::to_string(ends[1]),
                                     std::string(1 << 20, 'x'),
                                     FileAccess::kEveryoneReads, &error);
    _exit(!written && interrupted() ? 0 : 1);
  }
  int status = 0;
  pid_t ended = 0;
  for (int tenth = 0; tenth < 600 && ended == 0; ++tenth) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) usleep(100000);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(ends[0]);
  close(ends[1]);
  ASSERT_EQ(child, ended) << "the write went on a minute after the interrupt";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

// Each failure leaves the old file whole, no new file, and one line that
// names the file and gives the system's reason.
TEST(AtomicReplacePosix, AReadOnlyFolderOrAFullDiskLeavesTheOldFile) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  dir.write("state.json", "old");
  std::string error;
  {
    testing::ReadOnlyFolder readOnly(dir.path());
    EXPECT_FALSE(replaceFile(path, "new", FileAccess::kOwnerOnly, &error));
  }
  EXPECT_EQ("cannot write " + path +
                " (creating a new file beside it): Permission denied",
            error);
  {
    testing::FileSizeLimit full(1000);
    EXPECT_FALSE(replaceFile(path, std::string(5000, 'x'),
                             FileAccess::kOwnerOnly, &error));
  }
  EXPECT_EQ("cannot write " + path + " (writing): File too large", error);
  EXPECT_EQ("old", readFile(path));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                             std::filesystem::directory_iterator()));
}

}  // namespace
}  // namespace vantoki
