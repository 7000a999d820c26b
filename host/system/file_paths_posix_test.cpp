// What file_paths.h tells on POSIX alone: FIFOs, devices and pipes, links
// and hard links, a folder through a bind mount, and the folders'
// permission bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"
#include "host/system/host_platform.h"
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
    EXPECT_EQ(FileType::kOther, fileTypeAt(path)) << path;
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

TEST(FilePathsPosix, ALinkAmongNamesThatBeginAlikeIsNoPlainFile) {
  TempDirectory dir;
  dir.write("target", "t");
  ASSERT_EQ(0, symlink("target", (dir.path() + "/s.new-link").c_str()));
  ASSERT_EQ(0, mkfifo((dir.path() + "/s.new-fifo").c_str(), 0600));
  std::string seen;
  EXPECT_TRUE(forEachNameStartingWith(
      dir.path() + "/s.new-", [&](const std::string& rest, bool plain) {
        seen += rest + (plain ? "+" : "-") + " ";
      }));
  EXPECT_TRUE(seen == "link- fifo- " || seen == "fifo- link- ") << seen;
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

// Makes this process's mounts its own, so that a mount it makes is seen by
// it alone and goes with it: a mount namespace of its own (as root), or a
// user namespace with one. False where the system allows neither.
bool mountsOfItsOwn() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    const std::pair<const char*, std::string> maps[] = {
        {"/proc/self/setgroups", "deny"},
        {"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
        {"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"}};
    for (const auto& map : maps) {
      const int fd = open(map.first, O_WRONLY | O_CLOEXEC);
      const bool written =
          fd >= 0 && write(fd, map.second.data(), map.second.size()) ==
                         static_cast<ssize_t>(map.second.size());
      if (fd >= 0) close(fd);
      if (!written) return false;
    }
  }
  return mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A folder seen through a bind mount is the one folder: a file that does
// not exist yet (a lock before the first run) is one file by either name,
// as one that exists is. The mount is made in a child process with mounts
// of its own; where the system allows none, the case is skipped.
TEST(FilePathsPosix, AFolderThroughABindMountIsTheSameFolder) {
  TempDirectory dir;
  const std::string real = absolutePath(dir.path() + "/real");
  const std::string view = absolutePath(dir.path() + "/view");
  ASSERT_EQ(0, mkdir(real.c_str(), 0700));
  ASSERT_EQ(0, mkdir(view.c_str(), 0700));
  dir.write("real/here.json", "h");
  const std::pair<std::string, bool> cases[] = {
      {"st.json.lock", true},
      {"new/deeper/s.json", true},
      {"here.json", true},
      {"new/../st.json", true},
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!mountsOfItsOwn() ||
        mount(real.c_str(), view.c_str(), "none", MS_BIND, nullptr) != 0) {
      _exit(100);
    }
    int wrong = 0;  // a bit for each case that fails
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      if (!sameFile(real + "/" + cases[i].first, view + "/" + cases[i].first)) {
        wrong |= 1 << i;
      }
    }
    if (sameFile(real + "/st.json.lock", view + "/st.json")) wrong |= 1 << 5;
    if (sameFile(real + "/st.json", view + "/new/st.json")) wrong |= 1 << 6;
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no mounts of its own here";
  EXPECT_EQ(0, WEXITSTATUS(status))
      << "the cases that failed, a bit each (5 and 6: other files)";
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
