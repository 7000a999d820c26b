// Every allocation the plug-in makes may fail: no crash, no exception, and
// an answer the host can use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "headline/markers.h"
#include "host/system/text_conversion.h"
#include "plugin/answer_texts.h"
#include "plugin/exports.h"
#include "plugin/globals.h"
#include "plugin/settings_step.h"
#include "stream/buffered_filter.h"
#include "stream/file_stream.h"
#include "testing/host_calls.h"
#include "testing/malloc_hooks.h"
#include "testing/page_text.h"
#include "testing/temp_directory.h"
#include "testing/temp_file.h"
#include "text/byte_buffer.h"
#include "text/text_string.h"

namespace vantoki {
namespace {

using testing::failAllocation;
using testing::kEnd;
using testing::kNews;
using testing::kParseFailed;
using testing::kStart;
using testing::line;
using testing::stopFailing;

constexpr long kEnough = 1000;  // more allocations than any case makes

TEST(OutOfMemory, TextStringKeepsItsContent) {
  for (long n = 0; n < kEnough; ++n) {
    TextString text("base");
    failAllocation(n, true);
    TextString fresh;
    TextString copy("copy");
    text.assign("assigned");
    text.append("+more");
    bool failed = stopFailing();
    EXPECT_STREQ("", fresh.text());
    EXPECT_TRUE(copy.equals("copy") || copy.equals(""));
    std::string got = text.text();
    EXPECT_TRUE(got == "base" || got == "assigned" || got == "assigned+more")
        << got;
    if (!failed) break;
  }
}

TEST(OutOfMemory, ByteBufferKeepsItsBlock) {
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.resize(3, 0));
  std::memcpy(buffer.data(), "abc", 3);
  char* before = buffer.data();
  failAllocation(0, false);
  EXPECT_FALSE(buffer.resize(4096, 3));
  EXPECT_TRUE(stopFailing());
  EXPECT_EQ(before, buffer.data());
  EXPECT_EQ(3u, buffer.capacity());
  EXPECT_EQ("abc", std::string(buffer.data(), 3));
}

TEST(OutOfMemory, ConvertingAnAnswerSaysMemoryRanOut) {
  const std::string answer = line("one ");
  char* utf8 = nullptr;
  std::size_t size = 0;
  bool sawOutOfMemory = false;
  // The C library loads its converter once, on first use: a conversion
  // before the sweep keeps that loading out of it.
  ASSERT_EQ(Conversion::kDone,
            shiftJisToUtf8(answer.data(), answer.size(), &utf8, &size));
  std::free(utf8);
  for (long n = 0; n < kEnough; ++n) {
    failAllocation(n, false);
    const Conversion converted =
        shiftJisToUtf8(answer.data(), answer.size(), &utf8, &size);
    const bool failed = stopFailing();
    if (converted == Conversion::kDone) {
      EXPECT_EQ("\xE2\x96\xA0one \r\n", std::string(utf8, size));
      std::free(utf8);
    } else {
      // The C library's converter cannot tell a failed allocation of its own
      // from a missing converter; the host's own buffer is memory.
      EXPECT_TRUE(converted == Conversion::kOutOfMemory ||
                  converted == Conversion::kNoConverter);
      EXPECT_EQ(nullptr, utf8);
      if (converted == Conversion::kOutOfMemory) sawOutOfMemory = true;
    }
    if (!failed) break;
  }
  EXPECT_TRUE(sawOutOfMemory);
}

TEST(OutOfMemory, FilterWithoutItsPartsAnswersZero) {
  testing::TempFile file("abc");
  for (long n = 0; n < 2; ++n) {  // the FileStream, then the buffer
    failAllocation(n, false);
    BufferedFilter filter;
    ASSERT_TRUE(stopFailing());
    uint8_t byte = 'x';
    EXPECT_EQ(0, filter.open(file.path(), kOpenRead));
    EXPECT_EQ(0, filter.read(&byte, 1));
    EXPECT_EQ(0, filter.readByte());
    EXPECT_EQ(0, filter.write("a", 1));
    EXPECT_EQ(0, filter.seek(0, kSeekStart));
    EXPECT_EQ(0, filter.close());
  }
}

// A reading FileStream whose own buffer cannot be had reads through
// stdio's (or, when that cannot be had either, unbuffered), and one whose
// larger buffer cannot be had goes on in first pieces: the same bytes, the
// same moves, and nothing kept after close.
TEST(OutOfMemory, FileStreamReadsWithoutItsOwnStdioBuffer) {
  // The first piece, then larger ones: the first read crosses the first
  // piece's edge, where the stream takes its larger buffer.
  constexpr int32_t kPiece = FileStream::kFirstPiece;
  const std::string bytes =
      testing::countingBytes(kPiece + FileStream::kLargestPiece + 20005);
  testing::TempFile file(bytes);
  bool sawOpenedDespiteAFailure = false;
  bool sawFirstPiecesOnly = false;
  for (bool andLater : {false, true}) {
    long n = 0;
    for (; n < kEnough; ++n) {
      // Room for a last read of 1000 bytes; taken before the failures.
      std::string got(bytes.size() + 1000, '\0');
      testing::watchHeap();
      failAllocation(n, andLater);
      FileStream stream;
      const int32_t opened = stream.open(file.path(), kOpenRead);
      int32_t total = 0;
      if (opened == 1) {
        // Without a buffer of its own, it shows nothing in place.
        const uint8_t* shown = nullptr;
        if (stream.pieceSize() == 0) {
          EXPECT_EQ(0u, stream.peek(&shown));
        }
        // Across the first piece's end, back into it, then to the end.
        total = stream.read(&got[0], kPiece + 3616);
        EXPECT_EQ(1, stream.seek(-10000, kSeekCurrent));
        total -= 10000;
        for (int32_t more; (more = stream.read(&got[total], 1000)) > 0;) {
          total += more;
        }
      }
      const bool firstPiecesOnly = stream.pieceSize() == kPiece;
      stream.close();
      const bool failed = stopFailing();
      sawFirstPiecesOnly = sawFirstPiecesOnly || firstPiecesOnly;
      if (opened == 1) {
        EXPECT_EQ(bytes, got.substr(0, total)) << "allocation " << n;
        sawOpenedDespiteAFailure = sawOpenedDespiteAFailure || failed;
      }
      EXPECT_EQ(0u, testing::heapInUseSinceWatch()) << "allocation " << n;
      if (!failed) break;
    }
    EXPECT_LT(n, kEnough);
  }
  EXPECT_TRUE(sawOpenedDespiteAFailure);
  EXPECT_TRUE(sawFirstPiecesOnly);
}

class LoadOutOfMemory : public ::testing::TestWithParam<bool> {};

TEST_P(LoadOutOfMemory, AnswersOneAndSetsTheRightCountOrNone) {
  // A long first line makes the field buffer grow before the key is found.
  testing::TempDirectory directory;
  directory.write(kSettingsFileName,
                  "; " + std::string(2500, 'x') + "\r\nheadlines=5\r\n");
  const std::string path = directory.path();
  bool sawUnchanged = false;
  long n = 0;
  for (; n < kEnough; ++n) {
    headlineCount = kDefaultHeadlineCount;
    testing::watchHeap();
    HGLOBAL block = testing::hostBlock(path);
    failAllocation(n, GetParam());
    EXPECT_EQ(1, load(block, static_cast<int32_t>(path.size())));
    bool failed = stopFailing();
    if (pluginDirectory != nullptr) {
      EXPECT_EQ(path, pluginDirectory);
    }
    // A failure never turns into a wrong count, only into no count.
    EXPECT_TRUE(headlineCount == 5 || headlineCount == kDefaultHeadlineCount)
        << "allocation " << n << ": " << headlineCount;
    sawUnchanged = sawUnchanged || headlineCount == kDefaultHeadlineCount;
    unload();
    EXPECT_EQ(0u, testing::heapInUseSinceWatch())
        << "allocation " << n << ": the host's block or a buffer was kept";
    if (!failed) {
      EXPECT_EQ(5, headlineCount);
      break;
    }
  }
  headlineCount = kDefaultHeadlineCount;
  EXPECT_LT(n, kEnough) << "load ran out of allocations to fail";
  EXPECT_GT(n, 5) << "the settings step allocates";
  EXPECT_TRUE(sawUnchanged);
}

INSTANTIATE_TEST_SUITE_P(OneOrAllLater, LoadOutOfMemory, ::testing::Bool());

// (Whether every later allocation fails too; whether the page goes on past
// the file stream's first piece, which takes a larger buffer for the rest.)
class ExecuteOutOfMemory
    : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

// Allocation n fails (and, with the parameter, every later one) in a whole
// execute: the answer is a message or a prefix of the headlines, or a null
// block only when even a message cannot be had; the host's block and every
// buffer of the request are released.
TEST_P(ExecuteOutOfMemory, AnswersAMessageTheHeadlinesOrNothing) {
  const bool andLater = std::get<0>(GetParam());
  const std::string before(
      std::get<1>(GetParam()) ? 3 * FileStream::kFirstPiece : 0, ' ');
  testing::TempFile page(before + kNews + kStart + "one" + kEnd + kStart +
                         "two" + kEnd + kStart + "three" + kEnd);
  const std::string lines[] = {line("one "), line("two "), line("three ")};
  const std::string complete = lines[0] + lines[1] + lines[2];
  bool sawEveryOutcome[3] = {false, false, false};  // null, message, lines
  long n = 0;
  for (; n < kEnough; ++n) {
    const std::string path = page.path();
    std::string got;
    got.reserve(4096);  // taken before the heap is watched
    testing::watchHeap();
    HGLOBAL block = testing::hostBlock(path);
    int32_t count = static_cast<int32_t>(path.size());
    failAllocation(n, andLater);
    HGLOBAL answer = execute(block, &count);
    bool failed = stopFailing();
    if (answer == nullptr) {
      got = "<null>";
      EXPECT_EQ(0, count);
      EXPECT_TRUE(andLater)
          << "allocation " << n << ": one failure left room for a message";
      sawEveryOutcome[0] = true;
    } else {
      got.assign(static_cast<char*>(answer), static_cast<size_t>(count));
      GlobalFree(answer);
      bool message = got == notFoundMessage || got == parseFailedMessage;
      bool headlines =
          got == lines[0] || got == lines[0] + lines[1] || got == complete;
      EXPECT_TRUE(message || headlines) << "allocation " << n << ": " << got;
      sawEveryOutcome[message ? 1 : 2] = true;
    }
    EXPECT_EQ(0u, testing::heapInUseSinceWatch())
        << "allocation " << n << ": the host's block or a buffer was kept";
    if (!failed) {
      EXPECT_EQ(complete, got) << "no allocation failed";
      break;
    }
  }
  EXPECT_LT(n, kEnough) << "the request ran out of allocations to fail";
  EXPECT_TRUE(sawEveryOutcome[2]) << "the headlines";
  // When every later allocation fails too, a message has no block to go in;
  // a single failure always leaves room for one.
  EXPECT_EQ(!andLater, sawEveryOutcome[1]) << "a message";
  EXPECT_EQ(andLater, sawEveryOutcome[0]) << "a null answer";
}

INSTANTIATE_TEST_SUITE_P(OneOrAllLaterOnAShortOrLongPage, ExecuteOutOfMemory,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Bool()));

TEST(RequestMemory, GrowsWithTheHeadlinesNotWithTheCount) {
  testing::TempFile page(kNews + kStart + "only" + kEnd);
  headlineCount = 100000000;
  testing::resetLargestAllocation();
  int32_t count = 0;
  std::string answer = testing::executeOn(page.path(), &count);
  headlineCount = kDefaultHeadlineCount;
  EXPECT_EQ(line("only "), answer);
  // A request needs a few kilobytes (buffers, a stdio file); strings made
  // for the whole count would take hundreds of megabytes in one block.
  EXPECT_LE(testing::largestAllocation(), size_t{1} << 20);
}

TEST(RequestMemory, TheLargestCountCostsWhatACountOfAHundredCosts) {
  std::string page = "<html>" + kNews;
  for (int i = 1; i <= 12; ++i) {
    page +=
        "<div>" + kStart + "News " + std::to_string(i) + kEnd + "</div>\r\n";
  }
  testing::TempFile pageFile(page);
  testing::TempDirectory directory;
  struct Figures {
    std::string answer;
    std::size_t peak;
  };
  auto run = [&](const char* settings) {
    directory.write(kSettingsFileName, settings);
    EXPECT_EQ(1, load(testing::hostBlock(directory.path()),
                      static_cast<int32_t>(directory.path().size())));
    testing::watchHeap();
    int32_t count = 0;
    Figures figures;
    figures.answer = testing::executeOn(pageFile.path(), &count);
    figures.peak = testing::heapPeakSinceWatch();
    unload();
    return figures;
  };
  const Figures hundred = run("headlines=100\r\n");
  const Figures largest = run("headlines=2147483647\r\n");
  headlineCount = kDefaultHeadlineCount;
  EXPECT_EQ(hundred.answer, largest.answer);
  EXPECT_NE(std::string::npos, largest.answer.find("News 12 \r\n"));
  EXPECT_EQ(hundred.peak, largest.peak);
  // The page's stream buffer (the page lies within the first piece), its
  // FILE, the filter's buffer and the answer: the stream buffer and a few
  // kilobytes.
  ASSERT_LT(page.size(), FileStream::kFirstPiece);
  EXPECT_LE(largest.peak, FileStream::kFirstPiece + FileStream::kStepBackSize +
                              (std::size_t{6} << 10));
}

// However large the page, the request reads it through the stream's
// largest piece: its memory stays that and a few kilobytes (the first
// piece's buffer among them, while the larger one is taken), whether the
// headlines stand at the page's end or there are none.
TEST(RequestMemory, ALargePageCostsTheLargestPieceAndAFewKilobytes) {
  constexpr std::size_t kPiece = FileStream::kLargestPiece;
  const std::string filler(4 * kPiece, ' ');
  const std::string headers = kStart + "late" + kEnd + kStart + "news" + kEnd;
  struct Case {
    std::string page;
    std::string answer;
  } cases[] = {
      {filler + kNews + headers, line("late ") + line("news ")},
      {filler + "no news start", kParseFailed},
  };
  for (const Case& c : cases) {
    testing::TempFile page(c.page);
    testing::watchHeap();
    int32_t count = 0;
    EXPECT_EQ(c.answer, testing::executeOn(page.path(), &count));
    EXPECT_LE(testing::heapPeakSinceWatch(), kPiece + FileStream::kFirstPiece +
                                                 2 * FileStream::kStepBackSize +
                                                 (std::size_t{6} << 10));
  }
}

}  // namespace
}  // namespace vantoki
