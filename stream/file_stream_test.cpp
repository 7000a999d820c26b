#include "stream/file_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "testing/temp_file.h"
#include "testing/this_process.h"

namespace vantoki {
namespace {

using testing::TempFile;

TEST(FileStreamOpen, RefusesModesOutsideOneToFourAndNullPath) {
  TempFile file("abc");
  for (int32_t mode : {0, 5, -1, 100}) {
    FileStream stream;
    EXPECT_EQ(0, stream.open(file.path(), mode)) << "mode " << mode;
    EXPECT_EQ(0, stream.close()) << "nothing was opened with mode " << mode;
  }
  FileStream stream;
  EXPECT_EQ(0, stream.open(nullptr, kOpenRead));
  EXPECT_EQ("abc", file.contents());
}

TEST(FileStreamOpen, MissingFileForReadingAnswersZeroAndStaysClosed) {
  TempFile missing;
  FileStream stream;
  EXPECT_EQ(0, stream.open(missing.path(), kOpenRead));
  EXPECT_EQ(0, stream.close());
}

TEST(FileStreamOpen, WriteModesCreateOrEmptyTheFile) {
  for (int32_t mode : {kOpenWrite, kOpenWriteNoAppend}) {
    TempFile file("old contents");
    FileStream stream;
    ASSERT_EQ(1, stream.open(file.path(), mode));
    EXPECT_EQ(2, stream.write("xy", 2));
    EXPECT_EQ(0, stream.close());
    // "wba" does not append: the file starts again at byte 0.
    EXPECT_EQ("xy", file.contents()) << "mode " << mode;
  }
  TempFile fresh;
  FileStream stream;
  ASSERT_EQ(1, stream.open(fresh.path(), kOpenWrite));
  EXPECT_EQ(1, stream.writeByte('z'));
  stream.close();
  EXPECT_EQ("z", fresh.contents());
}

TEST(FileStreamOpen, ModeThreeReadsOnly) {
  TempFile file("hello");
  FileStream stream;
  ASSERT_EQ(1, stream.open(file.path(), kOpenReadOnlyRwb));
  char buffer[5];
  EXPECT_EQ(5, stream.read(buffer, 5));
  EXPECT_EQ("hello", std::string(buffer, 5));
  EXPECT_EQ(0, stream.write("xx", 2));
  EXPECT_EQ(0, stream.writeByte('x'));
  stream.close();
  EXPECT_EQ("hello", file.contents());
}

TEST(FileStreamOpen, OpeningAgainClosesTheFirstFile) {
  TempFile first("first");
  TempFile second("second");
  FileStream stream;
  ASSERT_EQ(1, stream.open(first.path(), kOpenRead));
  ASSERT_EQ(1, stream.open(second.path(), kOpenRead));
  char buffer[6];
  EXPECT_EQ(6, stream.read(buffer, 6));
  EXPECT_EQ("second", std::string(buffer, 6));
  EXPECT_EQ(0, stream.close());
  EXPECT_EQ(0, stream.close()) << "the first file must not be open still";
}

TEST(FileStreamRead, ReadsBytesAndStopsAtTheEnd) {
  TempFile file(std::string("a\0b", 3));
  FileStream stream;
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  char buffer[8];
  EXPECT_EQ(0, stream.read(buffer, 0));
  EXPECT_EQ('a', stream.readByte());
  EXPECT_EQ(2, stream.read(buffer, 8));
  EXPECT_EQ(std::string("\0b", 2), std::string(buffer, 2));
  EXPECT_EQ(0, stream.read(buffer, 8));
  EXPECT_EQ(0, stream.readByte()) << "at the end";
}

TEST(FileStreamRead, ReadByteAnswersZeroForAStoredZero) {
  TempFile file(std::string(1, '\0'));
  FileStream stream;
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  EXPECT_EQ(0, stream.readByte());
  char byte;
  EXPECT_EQ(0, stream.read(&byte, 1)) << "the zero byte was consumed";
}

// The bytes this process read through the system since *mark, and a new
// mark; false where the system does not count them.
bool readSince(long long* mark, long long* bytes) {
  long long now = 0;
  if (!bytesReadByProcess(&now)) return false;
  *bytes = now - *mark;
  *mark = now;
  return true;
}

// The pieces after the first for a file of size bytes: the rest of the
// file, up to the largest piece, unless that is smaller than the first.
uint32_t laterPiece(size_t size) {
  constexpr size_t kFirst = FileStream::kFirstPiece;
  const size_t rest = size > kFirst ? size - kFirst : 0;
  return rest <= kFirst                     ? FileStream::kFirstPiece
         : rest > FileStream::kLargestPiece ? FileStream::kLargestPiece
                                            : static_cast<uint32_t>(rest);
}

// The first piece, then pieces sized to the file once the first came full.
TEST(FileStreamRead, PiecesAreSizedToTheFileAfterTheFirst) {
  constexpr size_t kFirst = FileStream::kFirstPiece;
  constexpr size_t kLargest = FileStream::kLargestPiece;
  for (size_t size :
       {size_t{0}, size_t{10}, kFirst, kFirst + 1, 2 * kFirst, 2 * kFirst + 1,
        5 * kFirst, kFirst + kLargest, kFirst + kLargest + 1, 3 * kLargest}) {
    SCOPED_TRACE(size);
    const std::string bytes = testing::countingBytes(size);
    TempFile file(bytes);
    for (int32_t mode : {kOpenRead, kOpenReadOnlyRwb}) {
      FileStream stream;
      ASSERT_EQ(1, stream.open(file.path(), mode));
      EXPECT_EQ(FileStream::kFirstPiece, stream.pieceSize());
      std::string got(size + 1, '\0');
      const int32_t first =
          stream.read(&got[0], static_cast<uint32_t>(std::min(size, kFirst)));
      EXPECT_EQ(FileStream::kFirstPiece, stream.pieceSize()) << "mode " << mode;
      const int32_t rest =
          stream.read(&got[first], static_cast<uint32_t>(size + 1 - first));
      EXPECT_EQ(bytes, got.substr(0, first + rest)) << "mode " << mode;
      EXPECT_EQ(laterPiece(size), stream.pieceSize()) << "mode " << mode;
    }
  }
  TempFile written;
  FileStream stream;
  ASSERT_EQ(1, stream.open(written.path(), kOpenWrite));
  EXPECT_EQ(0u, stream.pieceSize()) << "stdio's own buffer writes";
  stream.close();
  EXPECT_EQ(0u, stream.pieceSize());
}

// The first byte brings the first piece, which serves the rest of it; the
// byte after it brings the second, sized to the file, and so on.
TEST(FileStreamRead, ReadingModesAskTheSystemForAPieceAtATime) {
  constexpr long long kFirst = FileStream::kFirstPiece;
  for (long long size : {3 * kFirst, 3LL * FileStream::kLargestPiece}) {
    SCOPED_TRACE(size);
    const long long later = laterPiece(static_cast<size_t>(size));
    const std::string bytes = testing::countingBytes(size);
    TempFile file(bytes);
    for (int32_t mode : {kOpenRead, kOpenReadOnlyRwb}) {
      FileStream stream;
      ASSERT_EQ(1, stream.open(file.path(), mode));
      long long mark = 0;
      const bool counted = bytesReadByProcess(&mark);
      long long firstByte = 0, restOfPiece = 0, nextByte = 0, thirdPiece = 0;
      std::string got(bytes.size(), '\0');
      ASSERT_EQ(1, stream.read(&got[0], 1));
      readSince(&mark, &firstByte);
      ASSERT_EQ(kFirst - 1, stream.read(&got[1], kFirst - 1));
      readSince(&mark, &restOfPiece);
      ASSERT_EQ(1, stream.read(&got[kFirst], 1));
      readSince(&mark, &nextByte);
      // Through the second piece, and the third's first byte if any.
      const long long third = std::min(later, size - kFirst - later);
      const long long through = std::min(later, size - kFirst - 1);
      ASSERT_EQ(through, stream.read(&got[kFirst + 1], later));
      readSince(&mark, &thirdPiece);
      EXPECT_EQ(bytes.substr(0, kFirst + through + 1),
                got.substr(0, kFirst + through + 1));
      if (!counted || firstByte == 0) {
        // (A note, not GTEST_SKIP: the 32-bit test build under emulated
        // Wine ends the whole program at a skip.)
        std::printf(
            "note: the system does not count the bytes a process reads; the "
            "piece size is not checked here\n");
        return;
      }
      // Reading the count itself adds a few hundred bytes to each figure.
      EXPECT_GE(firstByte, kFirst) << "mode " << mode;
      EXPECT_LT(firstByte, kFirst + 1024) << "mode " << mode;
      EXPECT_LT(restOfPiece, 1024) << "mode " << mode;
      EXPECT_GE(nextByte, later) << "mode " << mode;
      EXPECT_LT(nextByte, later + 1024) << "mode " << mode;
      EXPECT_GE(thirdPiece, third) << "mode " << mode;
      EXPECT_LT(thirdPiece, third + 1024) << "mode " << mode;
    }
  }
}

// A relative step back over bytes just read moves in the stream's buffer:
// the first one too, and one across a piece's edge of up to kStepBackSize
// bytes, so the file is read once. A longer step reads again from where
// it lands; one before the start is refused. The bytes are the file's
// either way.
TEST(FileStreamSeek, AStepBackOverBytesJustReadReadsNothingAgain) {
  // Pieces: the first, then two of the largest size.
  constexpr int32_t kFirst = FileStream::kFirstPiece;
  constexpr int32_t kLargest = FileStream::kLargestPiece;
  constexpr int32_t kBack = FileStream::kStepBackSize;
  const std::string bytes = testing::countingBytes(kFirst + 2 * kLargest);
  const long long size = static_cast<long long>(bytes.size());
  TempFile file(bytes);
  struct Case {
    int32_t read;     // bytes read first
    int32_t back;     // then a step back over this many
    bool moved;       // whether the step is taken
    long long extra;  // the most bytes the system may read again
  };
  const Case cases[] = {
      {1000, 500, true, 0},                           // the first step back
      {kFirst + 1024, 1024 + kBack, true, 0},         // across the first edge
      {kFirst + 1024, 1024 + kBack + 1, true, size},  // beyond the held
      {100, 101, false, 0},                           // before the start
      {kFirst + kLargest + 1024, 1024 + kBack, true, 0},  // across the next
      {kFirst + kLargest, kBack, true, 0},  // to the held bytes' first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    SCOPED_TRACE(c.back);
    FileStream stream;
    ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
    long long mark = 0;
    const bool counted = bytesReadByProcess(&mark);
    std::string got(bytes.size() + 1000, '\0');
    ASSERT_EQ(c.read, stream.read(&got[0], static_cast<uint32_t>(c.read)));
    EXPECT_EQ(c.moved ? 1 : 0, stream.seek(-c.back, kSeekCurrent));
    int32_t total = c.moved ? c.read - c.back : c.read;
    for (int32_t more; (more = stream.read(&got[total], 1000)) > 0;) {
      total += more;
    }
    long long systemRead = 0;
    readSince(&mark, &systemRead);
    EXPECT_EQ(bytes, got.substr(0, static_cast<std::size_t>(total)));
    if (!counted || systemRead == 0) continue;  // Wine counts nothing
    // Reading the count itself adds a few hundred bytes.
    EXPECT_GE(systemRead, size);
    EXPECT_LT(systemRead, size + c.extra + 1024);
  }
}

// peek shows the held bytes from the position on, a whole piece after a
// refill, and a relative seek over them moves within them: reads, further
// peeks and steps back, across a piece's edge too, go on from there, and
// nothing is read twice.
TEST(FileStreamPeek, ShowsTheHeldBytesAndASeekMovesOverThem) {
  constexpr uint32_t kPiece = FileStream::kFirstPiece;
  const std::string bytes = testing::countingBytes(kPiece + 100);
  TempFile file(bytes);
  FileStream stream;
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  long long mark = 0;
  const bool counted = bytesReadByProcess(&mark);
  auto shown = [&stream] {
    const uint8_t* held = nullptr;
    const uint32_t count = stream.peek(&held);
    return std::string(reinterpret_cast<const char*>(held), count);
  };
  EXPECT_EQ(bytes.substr(0, kPiece), shown()) << "the first piece";
  ASSERT_EQ(1, stream.seek(10, kSeekCurrent));
  char five[5];
  ASSERT_EQ(5, stream.read(five, 5));
  EXPECT_EQ(bytes.substr(10, 5), std::string(five, 5));
  EXPECT_EQ(bytes.substr(15, kPiece - 15), shown());
  ASSERT_EQ(1, stream.seek(kPiece - 15, kSeekCurrent));
  EXPECT_EQ(bytes.substr(kPiece), shown()) << "the second piece";
  ASSERT_EQ(1, stream.seek(60, kSeekCurrent));
  ASSERT_EQ(1, stream.seek(-80, kSeekCurrent)) << "back across the edge";
  EXPECT_EQ(bytes.substr(kPiece - 20), shown());
  ASSERT_EQ(1, stream.seek(20, kSeekCurrent));
  EXPECT_EQ(static_cast<uint8_t>(bytes[kPiece]), stream.readByte());
  ASSERT_EQ(1, stream.seek(99, kSeekCurrent));
  EXPECT_EQ("", shown()) << "the end of the input";
  EXPECT_EQ(0, stream.readByte());
  long long systemRead = 0;
  readSince(&mark, &systemRead);
  if (!counted || systemRead == 0) return;  // Wine counts nothing
  // Reading the count itself adds a few hundred bytes.
  EXPECT_LT(systemRead, static_cast<long long>(bytes.size()) + 1024);
}

TEST(FileStreamPeek, ShowsNothingWithoutItsOwnReadBuffer) {
  TempFile file("abc");
  FileStream stream;
  const uint8_t* bytes = nullptr;
  EXPECT_EQ(0u, stream.peek(&bytes)) << "no file";
  ASSERT_EQ(1, stream.open(file.path(), kOpenWrite));
  EXPECT_EQ(0u, stream.peek(&bytes)) << "a file opened for writing";
}

TEST(FileStreamSeek, MapsOriginsAndRefusesMovesBeforeTheStart) {
  TempFile file("0123456789");
  FileStream stream;
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  struct Move {
    int32_t offset, origin, answer;
    char next;
  } moves[] = {
      {4, kSeekStart, 1, '4'},    // now at 5
      {2, kSeekCurrent, 1, '7'},  // now at 8
      {-3, 7, 1, '5'},            // any other origin is relative: 8 - 3
      {-2, kSeekEnd, 1, '8'},    {-1, 42, 1, '8'},  // back over the 8 just read
  };
  for (const Move& move : moves) {
    EXPECT_EQ(move.answer, stream.seek(move.offset, move.origin));
    EXPECT_EQ(move.next, stream.readByte())
        << "after seek(" << move.offset << ", " << move.origin << ")";
  }
  EXPECT_EQ(0, stream.seek(-100, kSeekCurrent));
  EXPECT_EQ(0, stream.seek(-1, kSeekStart));
  EXPECT_EQ(0, stream.seek(-11, kSeekEnd));
  EXPECT_EQ('9', stream.readByte()) << "a refused move keeps the position";
}

TEST(FileStreamSize, AnswersTheByteCountAndRewinds) {
  TempFile file(testing::countingBytes(300));
  FileStream stream;
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  char buffer[10];
  ASSERT_EQ(10, stream.read(buffer, 10));
  EXPECT_EQ(300, stream.size());
  EXPECT_EQ(0, stream.readByte()) << "the next read starts again at byte 0";
  EXPECT_EQ(1, stream.readByte());
}

TEST(FileStreamSize, RewindClearsTheEndOfFile) {
  TempFile file("ab");
  FileStream stream;
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  char buffer[4];
  ASSERT_EQ(2, stream.read(buffer, 4));
  ASSERT_EQ(0, stream.read(buffer, 4));
  EXPECT_EQ(2, stream.size());
  EXPECT_EQ(2, stream.read(buffer, 4));
}

TEST(FileStreamClosed, DataOperationsDoNothing) {
  FileStream stream;
  char buffer[4] = {'q', 'q', 'q', 'q'};
  EXPECT_EQ(0, stream.read(buffer, 4));
  EXPECT_EQ('q', buffer[0]);
  EXPECT_EQ(0, stream.readByte());
  EXPECT_EQ(0, stream.write(buffer, 4));
  EXPECT_EQ(0, stream.writeByte('x'));
  EXPECT_EQ(0, stream.seek(0, kSeekStart));
  EXPECT_EQ(-1, stream.size());
  EXPECT_EQ(0, stream.close());
}

TEST(FileStreamStatus, AnswersOneOpenOrNot) {
  TempFile file("x");
  FileStream stream;
  EXPECT_EQ(1, stream.firstStatus());
  EXPECT_EQ(1, stream.secondStatus());
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  EXPECT_EQ(1, stream.firstStatus());
  EXPECT_EQ(1, stream.secondStatus());
}

TEST(FileStreamClose, ReopensAfterClose) {
  TempFile file("abc");
  FileStream stream;
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  EXPECT_EQ('a', stream.readByte());
  EXPECT_EQ(0, stream.close());
  ASSERT_EQ(1, stream.open(file.path(), kOpenRead));
  EXPECT_EQ('a', stream.readByte());
}

TEST(FileStreamDestroy, FlushesAndClosesAnOpenFile) {
  TempFile file;
  {
    FileStream stream;
    ASSERT_EQ(1, stream.open(file.path(), kOpenWrite));
    ASSERT_EQ(5, stream.write("kept!", 5));
  }
  EXPECT_EQ("kept!", file.contents());
}

}  // namespace
}  // namespace vantoki
