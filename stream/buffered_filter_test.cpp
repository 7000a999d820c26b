/*
 * Tests BufferedFilter over a MemoryStream, whose recorded read sizes, seeks, write sizes and
 * closes show what reached the inner stream, and over files made with TempFile. Reading tests
 * check the 1024-byte refills, the onRead hook, exact relative seeks on both sides of the buffer's
 * edges, and refused moves before the start; peek tests check bytes shown from the buffer or in
 * place from the inner stream. Writing tests check when the buffer goes out, short flushes and
 * close's answer; the last group covers a null stream, attach and tell. countingBytes gives byte i
 * as i % 251, which the checks rely on.
 */
#include "stream/buffered_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_stream.h"
#include "testing/stream_reading.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::countingBytes;
using testing::MemoryStream;
using testing::nextByte;
using testing::readRest;
using testing::TempFile;

// A BufferedFilter over a MemoryStream that the test can still look at.
struct MemoryReader {
  explicit MemoryReader(const std::string& bytes, int32_t mode = kOpenRead)
      : inner(new MemoryStream(bytes)) {
    // Attached with an empty path; opened keeps attach's answer, which tests assert as 1 before
    // use.
    opened = filter.attach(inner, "", mode);
  }
  BufferedFilter filter;
  MemoryStream* inner;  // owned by filter
  int32_t opened;
};

class CountingFilter : public BufferedFilter {
 public:
  // Records each hook call's count and turns a leading 'a' into 'A', so a test sees both how often
  // the hook runs and that its change reaches the caller.
  void onRead(uint8_t* bytes, int32_t count) override {
    readCounts.push_back(count);
    if (count > 0 && bytes[0] == 'a') bytes[0] = 'A';
  }
  // Overwriting with '#' shows the hook cannot alter the output: write hands it the caller's
  // source after the bytes are copied into the buffer, and writeByte hands it a local copy.
  void onWrite(const uint8_t* bytes, int32_t count) override {
    writeCounts.push_back(count);
    // Whatever a hook does to what it sees must not reach the file.
    for (int32_t i = 0; i < count; ++i) const_cast<uint8_t*>(bytes)[i] = '#';
  }
  std::vector<int32_t> readCounts;
  std::vector<int32_t> writeCounts;
};

TEST(BufferedFilterRead, RefillsInBlocksOfTheBufferSize) {
  // 1030 bytes: one full 1024-byte block, then 6; each -1 from nextByte at the end asks the inner
  // stream again, which gives the two trailing 0-byte reads.
  MemoryReader reader(countingBytes(1030));
  ASSERT_EQ(1, reader.opened);
  for (int i = 0; i < 1030; ++i) ASSERT_EQ(i % 251, nextByte(reader.filter));
  EXPECT_EQ(-1, nextByte(reader.filter));
  EXPECT_EQ(-1, nextByte(reader.filter));
  // 1024, then 6, then 0 at the end, and 0 again for the read after it.
  EXPECT_EQ((std::vector<int32_t>{1024, 6, 0, 0}), reader.inner->readSizes);
}

TEST(BufferedFilterRead, OneReadLargerThanTheBufferDeliversEverything) {
  TempFile file(countingBytes(3000));
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
  // This one byte triggers the first refill, leaving 1023 buffered.
  EXPECT_EQ(0, nextByte(filter));
  std::string all(3100, '\0');
  // The read takes the 1023 buffered bytes, refills twice more (1024 and 952 bytes) and stops at
  // 1023 + 1024 + 952 = 2999 when the input ends.
  EXPECT_EQ(2999, filter.read(&all[0], 3100));
  EXPECT_EQ(countingBytes(3000).substr(1), all.substr(0, 2999));
  EXPECT_EQ(0, filter.read(&all[0], 10));
}

TEST(BufferedFilterRead, CountZeroCallsTheHookAndLeavesTheInnerStream) {
  CountingFilter filter;
  auto* inner = new MemoryStream("abc");
  ASSERT_EQ(1, filter.attach(inner, "", kOpenRead));
  char buffer[1];
  // A read of 0 goes to readMore, whose loop never runs, so there is no refill, yet onRead is
  // still called with 0.
  EXPECT_EQ(0, filter.read(buffer, 0));
  EXPECT_TRUE(inner->readSizes.empty());
  EXPECT_EQ((std::vector<int32_t>{0}), filter.readCounts);
}

TEST(BufferedFilterRead, HookChangesWhatReadAndReadByteDeliver) {
  CountingFilter filter;
  ASSERT_EQ(1, filter.attach(new MemoryStream("abab"), "", kOpenRead));
  char buffer[2];
  ASSERT_EQ(2, filter.read(buffer, 2));
  EXPECT_EQ("Ab", std::string(buffer, 2));
  // readByte calls onRead on the buffered byte before returning it, so the hook's 'A' is what
  // comes back.
  EXPECT_EQ('A', filter.readByte());
  EXPECT_EQ('b', filter.readByte());
  // At the end refill reads 0 and readByte returns before onRead, so the hook counts stay {2, 1,
  // 1}.
  EXPECT_EQ(0, filter.readByte()) << "at the end";
  // The end of the input reaches no hook through readByte.
  EXPECT_EQ((std::vector<int32_t>{2, 1, 1}), filter.readCounts);
}

// Reading `before` bytes, then seek(offset, 1): the next byte must be the
// one at before + offset, wherever that lies relative to the buffer.
TEST(BufferedFilterSeek, RelativeMovesAreExactAcrossTheBufferEdges) {
  const std::string bytes = countingBytes(3000);
  // Example {1025, -2}: the 1025th byte refilled, so cursor is 1 and validCount 1024 with the
  // inner stream at 2048; target -1 lies outside, so the inner stream moves by 1 - 1024 - 2 =
  // -1025 to 1023 and the refill starts at byte 1023. For {5, 1019} the target equals validCount
  // and goes through the inner stream by 0.
  struct Case {
    int before, offset;
  } cases[] = {
      {10, -3},       // inside the buffer
      {1024, -1},     // last byte of the first block, still buffered
      {1025, -1},     // just after a refill: cursor 1 -> 0, still buffered
      {1025, -2},     // just before the new block's first byte
      {1025, -1025},  // back to the very start
      {2048, -1500},  // two blocks back
      {1500, 600},    // forward past the buffered bytes
      {5, 1019},      // exactly at validCount: through the inner stream
      {0, 2999},      // to the last byte
  };
  for (const Case& c : cases) {
    // A new reader per case, so each case starts at byte 0.
    MemoryReader reader(bytes);
    for (int i = 0; i < c.before; ++i) ASSERT_NE(-1, nextByte(reader.filter));
    EXPECT_EQ(1, reader.filter.seek(c.offset, kSeekCurrent));
    EXPECT_EQ(static_cast<uint8_t>(bytes[c.before + c.offset]),
              nextByte(reader.filter))
        << "after " << c.before << " bytes, seek(" << c.offset << ", 1)";
  }
}

TEST(BufferedFilterSeek, StepsInsideTheBufferDoNotTouchTheInnerStream) {
  MemoryReader reader(countingBytes(100));
  for (int i = 0; i < 10; ++i) nextByte(reader.filter);
  // Cursor is 10, so -3 lands on 7 inside the buffer: the inner stream sees no seek and only its
  // first read.
  EXPECT_EQ(1, reader.filter.seek(-3, kSeekCurrent));
  EXPECT_EQ(7, nextByte(reader.filter));
  EXPECT_TRUE(reader.inner->seeks.empty());
  EXPECT_EQ(1u, reader.inner->readSizes.size());
}

// What peek shows, as a string; the filter is not moved.
std::string peeked(BufferedFilter& filter) {
  const uint8_t* bytes = nullptr;
  const uint32_t count = filter.peek(&bytes);
  // Copied at once, since the shown bytes stay valid only until the next operation on the filter.
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

// peek shows the buffered bytes; with none buffered, the inner stream's own
// where it shows them (here 3000 at a time), else a refilled buffer.
TEST(BufferedFilterPeek, ShowsTheBufferOrTheInnerStreamsBytesInPlace) {
  const std::string bytes = countingBytes(5000);
  MemoryReader plain(bytes);
  // The buffer is empty and the stream shows nothing in place, so peek refills 1024 bytes.
  EXPECT_EQ(bytes.substr(0, 1024), peeked(plain.filter)) << "a refill";
  EXPECT_EQ(std::vector<int32_t>{1024}, plain.inner->readSizes);

  MemoryReader shown(bytes);
  // Makes the MemoryStream show 3000 bytes in place, as the test's comment describes.
  shown.inner->shownPiece = 3000;
  EXPECT_EQ(bytes.substr(0, 3000), peeked(shown.filter));
  // With the inner stream's bytes shown, consume seeks the inner stream on by 2990 instead of
  // moving cursor, so the next peek shows from byte 2990.
  shown.filter.consume(2990);
  EXPECT_EQ(bytes.substr(2990, 3000), peeked(shown.filter));
  EXPECT_TRUE(shown.inner->readSizes.empty()) << "nothing was copied";
  shown.filter.consume(10);
  char twenty[20];
  // The buffer is empty, so readMore refills: 1024 bytes from byte 3000 are copied, 20 delivered
  // and 1004 left for the next peek.
  ASSERT_EQ(20, shown.filter.read(twenty, 20));
  EXPECT_EQ(bytes.substr(3000, 20), std::string(twenty, 20));
  EXPECT_EQ(bytes.substr(3020, 1004), peeked(shown.filter))
      << "what the read buffered comes first";
  shown.filter.consume(1004);
  // With the buffer used up, peek shows in place again: the last 5000 - 4024 = 976 bytes.
  EXPECT_EQ(bytes.substr(4024), peeked(shown.filter));
  shown.filter.consume(976);
  EXPECT_EQ("", peeked(shown.filter)) << "the end of the input";
  // nextByte answers -1 at the end.
  EXPECT_EQ(-1, nextByte(shown.filter));
}

// Once the bytes shown in place have been consumed, the buffer's old bytes
// no longer lie just before the position: a step back moves the inner
// stream, and the next peek shows its bytes from there, without a copy.
TEST(BufferedFilterPeek, AStepBackAfterBytesShownInPlaceIsExact) {
  const std::string bytes = countingBytes(5000);
  MemoryReader reader(bytes);
  reader.inner->shownPiece = 3000;
  ASSERT_EQ(0, nextByte(reader.filter));  // buffers bytes [0, 1024)
  EXPECT_EQ(bytes.substr(1, 1023), peeked(reader.filter));
  reader.filter.consume(1023);
  // The buffer is drained, so peek sets validCount and cursor to 0 and shows the inner stream's
  // bytes from 1024.
  EXPECT_EQ(bytes.substr(1024, 3000), peeked(reader.filter));
  reader.filter.consume(100);
  // The position is 1124; with validCount 0 the target lies outside the buffer, so the inner
  // stream moves by 0 - 0 - 50 to 1074, and because the last peek showed in place, moveInner
  // leaves the buffer empty without a refill.
  ASSERT_EQ(1, reader.filter.seek(-50, kSeekCurrent));
  const size_t reads = reader.inner->readSizes.size();
  EXPECT_EQ(bytes.substr(1074, 3000), peeked(reader.filter));
  EXPECT_EQ(reads, reader.inner->readSizes.size()) << "nothing was copied";
  reader.filter.consume(6);
  // consume(6) moved the inner stream to 1080; -1000 moves it to 80 without a refill, so the
  // nextByte below refills from byte 80.
  ASSERT_EQ(1, reader.filter.seek(-1000, kSeekCurrent));
  EXPECT_EQ(static_cast<uint8_t>(bytes[80]), nextByte(reader.filter));
}

TEST(BufferedFilterSeek, BackOneRightAfterARefillMovesTheInnerStream) {
  MemoryReader reader(countingBytes(3000));
  // A move from the start refills with the cursor at 0: 1024 bytes from
  // byte 1024 on are buffered and the inner stream stands at 2048.
  ASSERT_EQ(1, reader.filter.seek(1024, kSeekStart));
  // Cursor 0 and validCount 1024, so target -1 falls outside and the inner stream moves by 0 -
  // 1024 - 1 = -1025, from 2048 to 1023.
  EXPECT_EQ(1, reader.filter.seek(-1, kSeekCurrent));
  EXPECT_EQ(-1025, reader.inner->seeks.back()) << "validCount + 1 back";
  EXPECT_EQ(1023 % 251, nextByte(reader.filter));
}

TEST(BufferedFilterSeek, BackOneAfterTheEndDeliversTheLastByte) {
  TempFile file(countingBytes(1500));
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
  for (int i = 0; i < 1500; ++i) nextByte(filter);
  EXPECT_EQ(0, filter.readByte()) << "the end of the input";
  // The readByte at the end left validCount and cursor at 0, so the move is 0 - 0 - 1 = -1, from
  // 1500 to 1499, and the refill delivers the last byte.
  EXPECT_EQ(1, filter.seek(-1, kSeekCurrent));
  EXPECT_EQ(1499 % 251, nextByte(filter));
  EXPECT_EQ(-1, nextByte(filter));
}

TEST(BufferedFilterSeek, FromTheStartAndTheEnd) {
  TempFile file(countingBytes(2000));
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
  nextByte(filter);
  // Moves from the start or the end go straight to the inner stream, then refill, whatever the
  // buffer held.
  EXPECT_EQ(1, filter.seek(1500, kSeekStart));
  EXPECT_EQ(1500 % 251, nextByte(filter));
  // 2000 - 5 = 1995.
  EXPECT_EQ(1, filter.seek(-5, kSeekEnd));
  EXPECT_EQ(1995 % 251, nextByte(filter));
}

TEST(BufferedFilterSeek, OtherOriginsAnswerOneAndMoveNothing) {
  MemoryReader reader("abcdef");
  nextByte(reader.filter);
  // Origin 5 is none of 0, 1 or 2: the answer is 1 and cursor stays, so 'b' follows 'a'.
  EXPECT_EQ(1, reader.filter.seek(-1, 5));
  EXPECT_EQ('b', nextByte(reader.filter));
}

TEST(BufferedFilterSeek, AnswersZeroUnlessOpenedForReadingOrWriting) {
  TempFile file("abc");
  BufferedFilter never;
  // A filter never opened has mode 0, and seek acts only in modes 1 and 2; modes 3 and 4 below
  // answer 0 the same way.
  EXPECT_EQ(0, never.seek(0, kSeekStart));
  for (int32_t mode : {kOpenReadOnlyRwb, kOpenWriteNoAppend}) {
    TempFile target("abc");
    BufferedFilter filter;
    ASSERT_EQ(1, filter.open(target.path(), mode));
    EXPECT_EQ(0, filter.seek(0, kSeekStart)) << "mode " << mode;
    filter.close();
  }
}

TEST(BufferedFilterSeek, AMoveBeforeTheStartIsRefusedAndMovesNothing) {
  const std::string bytes = countingBytes(1500);
  // After 0 bytes, inside the first block, at its edge and in the second.
  for (int32_t delivered : {0, 1, 1023, 1024, 1100}) {
    struct Case {
      const char* name;
      int32_t offset;
      int32_t origin;
    };
    const Case cases[] = {
        {"one byte before, relative", -(delivered + 1), kSeekCurrent},
        {"far before, relative", INT32_MIN, kSeekCurrent},
        {"from the start", -1, kSeekStart},
        {"from the end", -1501, kSeekEnd},
    };
    for (const Case& c : cases) {
      TempFile file(bytes);
      BufferedFilter filter;
      ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
      for (int32_t i = 0; i < delivered; ++i) nextByte(filter);
      // Example after 1024 bytes: cursor equals validCount 1024, so offset -1025 moves the inner
      // stream by 1024 - 1024 - 1025 = -1025, to -1, which is refused and leaves buffer and cursor
      // as they were. INT32_MIN after 1 byte gives 1 - 1024 + INT32_MIN, which the seek clamps to
      // INT32_MIN.
      EXPECT_EQ(0, filter.seek(c.offset, c.origin))
          << c.name << " after " << delivered;
      EXPECT_TRUE(bytes.substr(delivered) == readRest(filter))
          << c.name << " after " << delivered
          << ": reading goes on where it was";
    }
  }
}

TEST(BufferedFilterSeek, WritingAnswersTheInnerMove) {
  MemoryReader writer("", kOpenWrite);
  writer.filter.write("abc", 3);
  // The seek flushes "abc" first, so the inner stream stands at 3: -4 is refused, and -1 lands on
  // 'c', which 'X' replaces on close.
  EXPECT_EQ(0, writer.filter.seek(-4, kSeekCurrent));
  EXPECT_EQ(1, writer.filter.seek(-1, kSeekCurrent));
  writer.filter.writeByte('X');
  EXPECT_EQ(0, writer.filter.close());
  EXPECT_EQ("abX", writer.inner->bytes());
}

TEST(BufferedFilterWrite, AFullBufferWaitsForTheNextByte) {
  MemoryReader writer("", kOpenWrite);
  const std::string bytes = countingBytes(1025);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(1, writer.filter.writeByte(static_cast<uint8_t>(bytes[i])));
  }
  EXPECT_TRUE(writer.inner->writeSizes.empty());
  // The 1024th byte only filled the buffer; this 1025th finds cursor at capacity and flushes the
  // full buffer first.
  EXPECT_EQ(1, writer.filter.writeByte(static_cast<uint8_t>(bytes[1024])));
  EXPECT_EQ((std::vector<int32_t>{1024}), writer.inner->writeSizes);
  EXPECT_EQ(0, writer.filter.close());
  EXPECT_EQ((std::vector<int32_t>{1024, 1}), writer.inner->writeSizes);
  EXPECT_EQ(bytes, writer.inner->bytes());
}

TEST(BufferedFilterWrite, LargeWritesFillFlushAndCarryOn) {
  TempFile file;
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenWrite));
  const std::string bytes = countingBytes(5000);
  EXPECT_EQ(100, filter.write(bytes.data(), 100));
  // This call fills the buffer from 100, flushes each time it is full and leaves the last bytes
  // for close.
  EXPECT_EQ(4900, filter.write(bytes.data() + 100, 4900));
  // A 0-byte write answers 0.
  EXPECT_EQ(0, filter.write(bytes.data(), 0));
  EXPECT_EQ(0, filter.close());
  EXPECT_EQ(bytes, file.contents());
}

TEST(BufferedFilterWrite, SeekWritesWaitingBytesOutBeforeMoving) {
  TempFile file;
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenWrite));
  filter.write("abc", 3);
  // Without the flush before the move, "abc" would be written after the seek, at position 0,
  // instead of before it.
  EXPECT_EQ(1, filter.seek(0, kSeekStart));
  filter.writeByte('X');
  EXPECT_EQ(0, filter.close());
  EXPECT_EQ("Xbc", file.contents());
}

TEST(BufferedFilterWrite, ReadingCloseWritesNothing) {
  MemoryReader reader("abc");
  nextByte(reader.filter);
  // Mode 1 is not a writing mode, so close skips flush: one close reaches the inner stream and no
  // write.
  EXPECT_EQ(0, reader.filter.close());
  EXPECT_TRUE(reader.inner->writeSizes.empty());
  EXPECT_EQ(1, reader.inner->closes);
}

TEST(BufferedFilterWrite, OnWriteSeesBytesButCannotChangeWhatIsWritten) {
  CountingFilter filter;
  auto* inner = new MemoryStream();
  ASSERT_EQ(1, filter.attach(inner, "", kOpenWrite));
  filter.writeByte('x');
  EXPECT_EQ(0, filter.close());
  // The '#' that onWrite wrote went to writeByte's local copy, not the buffer.
  EXPECT_EQ("x", inner->bytes());
  EXPECT_EQ((std::vector<int32_t>{1}), filter.writeCounts);
}

TEST(BufferedFilterWrite, ShortFlushDiscardsAndReportsIt) {
  // The inner stream takes 1000 bytes and no more.
  MemoryReader writer("", kOpenWrite);
  writer.inner->writeRoom = 1000;
  const std::string bytes = countingBytes(1500);
  ASSERT_EQ(1000, writer.filter.write(bytes.data(), 1000));
  // 24 more fill the buffer; the flush for the rest falls short: of this
  // call's bytes, none reached the inner stream (it took the first 1000).
  EXPECT_EQ(0, writer.filter.write(bytes.data() + 1000, 500));
  // Trace: the first call leaves cursor at 1000; the second fills 24 more (waiting 24), the flush
  // takes 1000 of 1024, before = 1024 - 24 = 1000, ours = 0, total = 24 - 24 + 0 = 0; the flush's
  // buffer is then emptied, so the 24 are discarded.
  EXPECT_EQ(bytes.substr(0, 1000), writer.inner->bytes());
}

TEST(BufferedFilterWrite, CloseReportsBytesItCouldNotWrite) {
  MemoryReader writer("", kOpenWrite);
  writer.inner->writeRoom = 10;
  ASSERT_EQ(20, writer.filter.write("abcdefghijklmnopqrst", 20));
  // close's flush takes only 10 of 20 while the inner close answers 0, so close answers -1.
  EXPECT_NE(0, writer.filter.close()) << "lost bytes are not a clean close";
  EXPECT_EQ(1, writer.inner->closes) << "the inner stream is closed anyway";
  EXPECT_EQ("abcdefghij", writer.inner->bytes());
}

TEST(BufferedFilterWrite, ShortFlushCountsThisCallsBytesThatGotThrough) {
  MemoryReader writer("", kOpenWrite);
  writer.inner->writeRoom = 1100;
  const std::string bytes = countingBytes(3000);
  // 1024 flush whole, the next 1024 flush 76 bytes only.
  EXPECT_EQ(1100, writer.filter.write(bytes.data(), 3000));
  EXPECT_EQ(bytes.substr(0, 1100), writer.inner->bytes());
}

TEST(BufferedFilterWrite, ByteAfterAShortFlushIsNotStored) {
  MemoryReader writer("", kOpenWrite);
  writer.inner->writeRoom = 10;
  for (int i = 0; i < 1024; ++i) writer.filter.writeByte('a');
  // The 1025th byte needs a flush that takes 10 of 1024; writeByte answers 0 and 'b' is neither
  // stored nor written.
  EXPECT_EQ(0, writer.filter.writeByte('b'));
  EXPECT_EQ(std::string(10, 'a'), writer.inner->bytes());
}

TEST(BufferedFilterWrite, ModeFourWritesOutOnCloseAndModeThreeTakesNothing) {
  TempFile file("old");
  {
    BufferedFilter filter;
    ASSERT_EQ(1, filter.open(file.path(), kOpenWriteNoAppend));
    EXPECT_EQ(3, filter.write("new", 3));
    // Mode 4 counts as a writing mode, so close writes "new" out.
    EXPECT_EQ(0, filter.close());
  }
  EXPECT_EQ("new", file.contents());
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenReadOnlyRwb));
  // In mode 3 both writes answer 0, yet reading works and the file stays as it was.
  EXPECT_EQ(0, filter.write("zz", 2));
  EXPECT_EQ(0, filter.writeByte('z'));
  EXPECT_EQ('n', nextByte(filter));
  EXPECT_EQ(0, filter.close());
  EXPECT_EQ("new", file.contents());
}

TEST(BufferedFilterStream, SetStreamNullMakesEveryOperationAnswerZero) {
  MemoryReader reader("abc");
  // With a null inner stream usable() is false, so each call below answers 0; attach with null
  // keeps the null stream.
  reader.filter.setStream(nullptr);
  char buffer[2];
  EXPECT_EQ(0, reader.filter.open("x", kOpenRead));
  EXPECT_EQ(0, reader.filter.read(buffer, 2));
  EXPECT_EQ(0, reader.filter.readByte());
  EXPECT_EQ(0, reader.filter.write("a", 1));
  EXPECT_EQ(0, reader.filter.writeByte('a'));
  EXPECT_EQ(0, reader.filter.seek(0, kSeekStart));
  EXPECT_EQ(0, reader.filter.size());
  EXPECT_EQ(0, reader.filter.tell());
  EXPECT_EQ(0, reader.filter.close());
  EXPECT_EQ(0, reader.filter.attach(nullptr, "x", kOpenRead));
}

TEST(BufferedFilterStream, AttachWithNullStreamOpensAndEmptiesTheBuffer) {
  TempFile first("first");
  TempFile second("second");
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(first.path(), kOpenRead));
  EXPECT_EQ('f', nextByte(filter));
  filter.close();
  // attach with null keeps the inner stream, but open empties the buffer, so no byte of the first
  // file is left.
  ASSERT_EQ(1, filter.attach(nullptr, second.path(), kOpenRead));
  EXPECT_EQ('s', nextByte(filter)) << "nothing of the first file is left";
}

TEST(BufferedFilterStream, FailedOpenStillAllowsClose) {
  TempFile missing;
  BufferedFilter filter;
  EXPECT_EQ(0, filter.open(missing.path(), kOpenRead));
  EXPECT_EQ(0, filter.close());
  // Close after a failed open answers 0, and reading answers the end.
  EXPECT_EQ(-1, nextByte(filter));
}

TEST(BufferedFilterStream, TellIsTheCursorOverAFileStream) {
  TempFile file("abcdef");
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
  nextByte(filter);
  nextByte(filter);
  // tell is the inner stream's position field plus cursor; 2 equals cursor, so that field adds
  // nothing here.
  EXPECT_EQ(2, filter.tell());
  EXPECT_EQ(6, filter.size());
}

}  // namespace
}  // namespace vantoki
