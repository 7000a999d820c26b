/*
 * Checks that StreamFilter forwards each operation to its inner stream and calls its hooks with
 * the counts the inner stream answered. RecordingFilter records every hook call and upper-cases
 * letters on read, so a test can see that onRead changes what the caller gets while the file keeps
 * what was written. MemoryStream gives inner streams whose position and destruction a test can set
 * and observe.
 */
#include "stream/stream_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_stream.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::MemoryStream;
using testing::TempFile;

// Records every hook call; onRead turns lower-case letters to upper case,
// onWrite scribbles over what it is shown.
class RecordingFilter : public StreamFilter {
 public:
  void onRead(uint8_t* bytes, int32_t count) override {
    readCounts.push_back(count);
    for (int32_t i = 0; i < count; ++i) {
      // Subtracting 32 turns 'a' (97) into 'A' (65); bytes outside 'a' to 'z' pass unchanged.
      if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] -= 32;
    }
  }
  void onWrite(const uint8_t* bytes, int32_t count) override {
    writeCounts.push_back(count);
    for (int32_t i = 0; i < count; ++i) writtenSeen.push_back(bytes[i]);
  }
  std::vector<int32_t> readCounts;
  std::vector<int32_t> writeCounts;
  std::string writtenSeen;
};

TEST(StreamFilter, PassesReadsThroughTheHook) {
  TempFile file("abc");
  RecordingFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
  char buffer[2];
  EXPECT_EQ(2, filter.read(buffer, 2));
  EXPECT_EQ("AB", std::string(buffer, 2));
  // 'c' comes back as 'C' because the hook changes the byte before readByte returns it.
  EXPECT_EQ('C', filter.readByte());
  EXPECT_EQ((std::vector<int32_t>{2, 1}), filter.readCounts);
}

TEST(StreamFilter, AtTheEndReadAndReadByteStillCallTheHook) {
  TempFile file("");
  RecordingFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
  char buffer[4];
  EXPECT_EQ(0, filter.read(buffer, 4));
  EXPECT_EQ(0, filter.readByte());
  // The empty file gives read nothing, yet its hook runs with 0; readByte's hook runs with 1
  // although no byte came.
  EXPECT_EQ((std::vector<int32_t>{0, 1}), filter.readCounts);
}

TEST(StreamFilter, WritesPassThroughAndOnWriteChangesNothingWritten) {
  TempFile file;
  RecordingFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenWrite));
  EXPECT_EQ(3, filter.write("abc", 3));
  EXPECT_EQ(1, filter.writeByte('d'));
  EXPECT_EQ(0, filter.close());
  // The file holds exactly the bytes passed in, whatever onWrite does with what it is shown.
  EXPECT_EQ("abcd", file.contents());
  EXPECT_EQ("abcd", filter.writtenSeen);
  EXPECT_EQ((std::vector<int32_t>{3, 1}), filter.writeCounts);
}

TEST(StreamFilter, SeekSizeAndTellGoToTheInnerStream) {
  auto* inner = new MemoryStream("0123456789");
  inner->setPosition(42);
  StreamFilter filter;
  ASSERT_EQ(1, filter.attach(inner, "", kOpenRead));
  EXPECT_EQ(1, filter.seek(5, kSeekStart));
  EXPECT_EQ('5', filter.readByte());
  EXPECT_EQ(10, filter.size());
  // tell answers the field set to 42, not where seek and readByte left the stream, because it
  // reads the position field directly.
  EXPECT_EQ(42, filter.tell());
}

TEST(StreamFilter, AttachAndSetStreamOwnTheStreamsTheyTake) {
  bool firstDestroyed = false;
  bool secondDestroyed = false;
  {
    StreamFilter filter;
    EXPECT_EQ(1, filter.attach(new MemoryStream("a", &firstDestroyed), "",
                               kOpenRead));
    EXPECT_FALSE(firstDestroyed);
    filter.setStream(new MemoryStream("b", &secondDestroyed));
    EXPECT_TRUE(firstDestroyed) << "a replaced stream is destroyed";
    EXPECT_FALSE(secondDestroyed);
  }
  EXPECT_TRUE(secondDestroyed) << "the filter destroys its stream";
}

TEST(StreamFilter, AttachWithNullStreamIsOpen) {
  TempFile file("xyz");
  StreamFilter filter;
  ASSERT_EQ(1, filter.attach(nullptr, file.path(), kOpenRead));
  EXPECT_EQ('x', filter.readByte());
}

TEST(StreamFilter, WithoutInnerStreamEveryOperationAnswersZero) {
  RecordingFilter filter;
  // From here on every operation takes the early return for a null inner stream, so neither hook
  // runs.
  filter.setStream(nullptr);
  TempFile file("abc");
  char buffer[4];
  EXPECT_EQ(0, filter.open(file.path(), kOpenRead));
  // A null stream leaves the null inner stream in place, so attach answers 0 just as open does.
  EXPECT_EQ(0, filter.attach(nullptr, file.path(), kOpenRead));
  EXPECT_EQ(0, filter.read(buffer, 4));
  EXPECT_EQ(0, filter.readByte());
  EXPECT_EQ(0, filter.write("a", 1));
  EXPECT_EQ(0, filter.writeByte('a'));
  EXPECT_EQ(0, filter.seek(0, kSeekStart));
  EXPECT_EQ(0, filter.size());
  EXPECT_EQ(0, filter.tell());
  EXPECT_EQ(0, filter.close());
  EXPECT_TRUE(filter.readCounts.empty());
  EXPECT_TRUE(filter.writeCounts.empty());
}

}  // namespace
}  // namespace vantoki
