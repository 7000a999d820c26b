/*
 * Calls the four exports directly, as the host would, and checks their answers and what load and
 * unload leave in the shared globals. Every test starts and ends unloaded, so no stored directory
 * carries over between tests. TearDown also restores the default headline count, because tests set
 * it and unload does not reset it.
 */
#include "plugin/exports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/system/library_loading.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"

namespace vantoki {
namespace {

using testing::hostBlock;

class Exports : public ::testing::Test {
 protected:
  void SetUp() override { unload(); }
  void TearDown() override {
    unload();
    headlineCount = kDefaultHeadlineCount;
  }
};

TEST_F(Exports, GetVersionAnswersTwelveBytesWithoutATerminator) {
  // The first round runs before any load and the second after one, so the version answer is shown
  // not to depend on a stored directory.
  for (int round = 0; round < 2; ++round) {  // before and after load
    // A start value of -7 shows that getversion writes the count instead of leaving it as it was.
    int32_t count = -7;
    HGLOBAL block = getversion(&count);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(12, count);
    EXPECT_EQ("HEADLINE/1.0", std::string(static_cast<char*>(block), 12));
    std::size_t size = 0;
    // The exact size is checked only when recordedBlockSize answers true for the block.
    if (recordedBlockSize(block, &size)) {
      EXPECT_EQ(12u, size) << "the block is exactly its content";
    }
    GlobalFree(block);
    EXPECT_EQ(1, load(hostBlock("/plugins"), 8));
  }
}

TEST_F(Exports, LoadKeepsACopyOfTheDirectory) {
  EXPECT_EQ(1, load(hostBlock("/opt/host/plugins"), 17));
  ASSERT_NE(nullptr, pluginDirectory);
  EXPECT_STREQ("/opt/host/plugins", pluginDirectory);
  EXPECT_EQ(kDefaultHeadlineCount, headlineCount)
      << "no settings file there: the count stays";
}

TEST_F(Exports, LoadTakesOnlyCountBytes) {
  EXPECT_EQ(1, load(hostBlock("/plugins/extra"), 8));
  EXPECT_STREQ("/plugins", pluginDirectory);
}

TEST_F(Exports, LoadWithAFinalNulStoresTheSameText) {
  EXPECT_EQ(1, load(hostBlock(std::string("/plugins\0", 9)), 9));
  ASSERT_NE(nullptr, pluginDirectory);
  EXPECT_STREQ("/plugins", pluginDirectory);
  // All nine counted bytes are copied, the host's NUL included, and a terminator follows them, so
  // index 9 is readable.
  EXPECT_EQ('\0', pluginDirectory[9]) << "the copy ends with two NULs";
}

TEST_F(Exports, LoadOfNothingStoresTheEmptyDirectory) {
  struct Case {
    HGLOBAL block;
    int32_t count;
  } cases[] = {
      {hostBlock(""), 0},
      {nullptr, 5},
      {nullptr, 0},
      {hostBlock("abc"), -1},
      {hostBlock("abc"), INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(1, load(c.block, c.count));
    // Every case, including a null block and a negative count, stores an empty string rather than
    // null.
    ASSERT_NE(nullptr, pluginDirectory) << "count " << c.count;
    EXPECT_STREQ("", pluginDirectory) << "count " << c.count;
  }
}

TEST_F(Exports, SecondLoadReplacesTheFirstDirectory) {
  EXPECT_EQ(1, load(hostBlock("/first"), 6));
  EXPECT_EQ(1, load(hostBlock("/second"), 7));
  EXPECT_STREQ("/second", pluginDirectory);
}

TEST_F(Exports, UnloadReleasesTheDirectoryAndKeepsTheCount) {
  EXPECT_EQ(1, unload()) << "nothing stored yet";
  EXPECT_EQ(nullptr, pluginDirectory);
  EXPECT_EQ(1, load(hostBlock("/plugins"), 8));
  headlineCount = 3;
  EXPECT_EQ(1, unload());
  EXPECT_EQ(nullptr, pluginDirectory);
  // headlineCount lasts for the library's life, not for one load, so unload leaves it as it was.
  EXPECT_EQ(3, headlineCount);
  // A second unload, with nothing stored, still answers 1.
  EXPECT_EQ(1, unload());
}

}  // namespace
}  // namespace vantoki
