// What file_paths.h tells on POSIX alone: FIFOs, devices and pipes, links
// and hard links, and the folders' permission bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::TempDirectory;

TEST(FilePathsPosix, WhatIsNoPlainFileIsOtherAndNeverWaitedFor) {
  TempDirectory dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  const std::string handedDown = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
  const std::string toPipe = dir.path() + "/stdout";
  ASSERT_EQ(0, symlink(handedDown.c_str(), toPipe.c_str()));
  for (const std::string& path :
       {fifo, handedDown, toPipe, std::string("/dev/null")}) {
    EXPECT_EQ(FileKind::kOther, fileKindAt(path)) << path;
    std::FILE* file = nullptr;
    std::string error;
    // A FIFO without a writer: refused at once, not waited for.
    std::uint64_t size = 0;
    EXPECT_EQ(StoredFileOpen::kNotRegular,
              openStoredFile(path, 1 << 20, &file, &size, &error))
        << path;
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(FilePathsPosix, LinksLeadToTheFileBehindThem) {
  TempDirectory dir;
  const std::string d = dir.path();
  mkdir((d + "/real").c_str(), 0700);
  dir.write("real/s.json", "s");
  symlink("real/s.json", (d + "/relative").c_str());
  symlink("relative", (d + "/chain").c_str());
  symlink("real/not-yet.json", (d + "/dangling").c_str());
  symlink("loop-b", (d + "/loop-a").c_str());
  symlink("loop-a", (d + "/loop-b").c_str());
  struct Case {
    const char* name;
    std::string behind;
  };
  const Case cases[] = {
      {"real/s.json", d + "/real/s.json"},
      {"relative", d + "/real/s.json"},
      {"chain", d + "/real/s.json"},
      {"dangling", d + "/real/not-yet.json"},
  };
  for (const Case& c : cases) {
    std::string behind;
    std::string error;
    ASSERT_TRUE(pathBehindLinks(d + "/" + c.name, &behind, &error)) << error;
    EXPECT_EQ(c.behind, behind) << c.name;
    EXPECT_TRUE(sameFile(d + "/" + c.name, c.behind)) << c.name;
  }
  std::string behind;
  std::string error;
  EXPECT_FALSE(pathBehindLinks(d + "/loop-a", &behind, &error));
  EXPECT_EQ("Too many levels of symbolic links", error);
}

TEST(FilePathsPosix, AHardLinkIsTheSameFile) {
  TempDirectory dir;
  dir.write("state.json", "s");
  dir.write("copy.json", "s");
  const std::string state = dir.path() + "/state.json";
  ASSERT_EQ(0, link(state.c_str(), (dir.path() + "/hard.json").c_str()));
  EXPECT_TRUE(sameFile(state, dir.path() + "/hard.json"));
  EXPECT_FALSE(sameFile(state, dir.path() + "/copy.json")) << "alike, not one";
}

TEST(FilePathsPosix, MadeFoldersAreTheUsersAlone) {
  TempDirectory dir;
  const mode_t mask = umask(022);
  std::string error;
  ASSERT_TRUE(makeFoldersFor(dir.path() + "/a/b/s.json", &error)) << error;
  umask(mask);
  for (const char* folder : {"/a", "/a/b"}) {
    struct stat status;
    ASSERT_EQ(0, stat((dir.path() + folder).c_str(), &status));
    EXPECT_EQ(0700u, status.st_mode & 07777) << folder;
  }
}

}  // namespace
}  // namespace vantoki
