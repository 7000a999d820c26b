// A 100 MB page through execute: the request reads it in one pass through
// its small buffers (the stream's largest piece, and less), whether the
// headlines stand at its end or at its top.
// Kept out of the memcheck run, where scanning 100 MB takes minutes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plugin/globals.h"
#include "stream/file_stream.h"
#include "testing/host_calls.h"
#include "testing/page_text.h"
#include "testing/temp_file.h"
#include "testing/this_process.h"

namespace vantoki {
namespace {

constexpr size_t kPageSize = 100u << 20;

// A page of kPageSize bytes: head, then filler lines of HTML, then tail.
void writePage(const char* path, const std::string& head,
               const std::string& tail) {
  std::FILE* file = std::fopen(path, "wb");
  ASSERT_NE(nullptr, file);
  std::fwrite(head.data(), 1, head.size(), file);
  const std::string filler =
      "<div class=\"ad\"><a href=\"/x\">\x8D\x4C\x8D\x90</a><!-- -->"
      "</div>\r\n";
  size_t written = head.size() + tail.size();
  std::string block;
  while (block.size() < (1u << 20)) block += filler;
  while (written + block.size() <= kPageSize) {
    std::fwrite(block.data(), 1, block.size(), file);
    written += block.size();
  }
  std::fwrite(block.data(), 1, kPageSize - written, file);
  std::fwrite(tail.data(), 1, tail.size(), file);
  std::fclose(file);
}

// Header i, whose headline is "Item i"; a title makes its region longer
// without changing the headline.
std::string header(int i, const std::string& title = "") {
  return "<div>" + testing::kStart + "<h2 title=\"" + title + "\">Item " +
         std::to_string(i) + "</h2>" + testing::kEnd + "</div>\r\n";
}

std::string headers(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += header(i);
  return bytes;
}

std::string lines(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    bytes += testing::line("Item " + std::to_string(i) + " ");
  }
  return bytes;
}

TEST(LargePage, HeadlinesAtTheEnd) {
  testing::TempFile file;
  writePage(file.path(), "<html>" + testing::kNews, headers(10) + "</html>");
  int32_t count = 0;
  EXPECT_EQ(lines(8), testing::executeOn(file.path(), &count));
}

TEST(LargePage, NewsStartAtTheEnd) {
  testing::TempFile file;
  writePage(file.path(), "<html>", testing::kNews + headers(3));
  int32_t count = 0;
  EXPECT_EQ(lines(3), testing::executeOn(file.path(), &count));
}

TEST(LargePage, HeadlinesAtTheTop) {
  // The eighth header's region begins 1 KiB before the end of the first
  // piece that the stream reads and ends 2 KiB after it.
  constexpr size_t kPiece = FileStream::kFirstPiece;
  std::string top = "<html>" + testing::kNews + headers(7);
  const size_t eighthAt = kPiece - 1024 - testing::kStart.size() - 5;
  ASSERT_LT(top.size(), eighthAt);
  top += std::string(eighthAt - top.size(), ' ');
  top += header(8, std::string(3000, 'x')) + header(9);
  testing::TempFile file;
  writePage(file.path(), top, "</html>");
  // The eighth header's end marker ends the last region that is needed.
  const size_t needed = top.rfind(testing::kEnd, top.rfind(testing::kEnd) - 1) +
                        testing::kEnd.size();
  ASSERT_LT(top.find(testing::kStart, eighthAt), kPiece);
  ASSERT_GT(needed, kPiece);
  long long before = 0;
  const bool counted = bytesReadByProcess(&before);
  int32_t count = 0;
  EXPECT_EQ(lines(8), testing::executeOn(file.path(), &count));
  long long after = 0;
  if (!counted || !bytesReadByProcess(&after) || after == before) {
    // (Wine counts nothing. A note, not GTEST_SKIP: the 32-bit test build
    // under emulated Wine ends the whole program at a skip.)
    std::printf(
        "note: the system does not count the bytes a process "
        "reads; the bound on them is not checked here\n");
    return;
  }
  // The page is read in order, in the stream's pieces (the first, then
  // pieces of the largest size), and no further than the piece that holds
  // the last needed byte: here the second. The one step back that leaves a
  // piece (the search for the eighth header's end marker reads into the
  // second piece and steps back to the header's start, in the first, to
  // read the header) stays within the bytes that the stream holds of the
  // first piece, and reads nothing again. (Reading the count itself costs
  // a few hundred bytes.)
  EXPECT_LE(after - before,
            static_cast<long long>(kPiece + FileStream::kLargestPiece + 1024));
  EXPECT_GE(after - before, static_cast<long long>(needed));
}

}  // namespace
}  // namespace vantoki
