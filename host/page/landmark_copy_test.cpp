/*
 * Tests for the landmark copy. Each page is written to a temporary file and run through
 * writeLandmarkCopy by copyOf, and the copy is compared byte for byte with a copy built by hand
 * from kNews, kStart and kEnd, the plug-in's comments. Other tests check only the reported
 * outcome: a missing landmark, a page with its own comments, refused landmark text and an
 * unreadable page. A padded-page test moves landmarks and comments across a range of offsets, and
 * the last test checks the stretches that previewLandmarks keeps and cuts.
 */
#include "host/page/landmark_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/host_calls.h"
#include "testing/page_text.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::kEnd;
using testing::kNews;
using testing::kStart;
using testing::TempFile;

// Shift_JIS bytes of a few words, for pages and landmarks alike.
const std::string kNewsWord = "\x83\x6A\x83\x85\x81\x5B\x83\x58";  // ニュース
const std::string kTyphoon = "\x91\xE4\x95\x97";                   // 台風
const std::string kQuake = "\x92\x6E\x90\x6B";                     // 地震
// The same words in UTF-8, as a user writes a landmark.
const std::string kNewsWordUtf8 =
    "\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC"
    "\xE3\x82\xB9";
const std::string kTyphoonUtf8 = "\xE5\x8F\xB0\xE9\xA2\xA8";
// The header-end comment from its fourth byte, in UTF-8.
const std::string kEndTailUtf8 =
    "- \xE8\xA8\x98\xE4\xBA\x8B\xE3\x83\x98\xE3\x83\x83\xE3\x83\x80\xE3\x81"
    "\x93\xE3\x81\x93\xE3\x81\xBE\xE3\x81\xA7 -->";

// The texts go in the order of the Landmark enum, because Landmarks::of indexes text by that
// enum's value.
Landmarks landmarks(const std::string& news, const std::string& start,
                    const std::string& end) {
  Landmarks l;
  l.text[0] = news;
  l.text[1] = start;
  l.text[2] = end;
  return l;
}

// The copy of page with landmarks, and what came of it.
std::string copyOf(const std::string& page, const Landmarks& marks,
                   LandmarkResult* result) {
  TempFile in(page);
  TempFile out;
  // Binary mode writes the Shift_JIS bytes and any "\r\n" unchanged.
  std::FILE* file = std::fopen(out.path(), "wb");
  *result = writeLandmarkCopy(in.path(), marks, file);
  // writeLandmarkCopy leaves out open. Closing it here flushes the copy before contents() reads it
  // back.
  std::fclose(file);
  return out.contents();
}

// The copy is the page with the plug-in's comments exactly where the
// landmarks put them: written here by hand for each case.
TEST(LandmarkCopy, PutsTheCommentsAtTheLandmarks) {
  // Used by most cases: news start "<ul>", headline start "<li>", headline end "</li>".
  const Landmarks list = landmarks("<ul>", "<li>", "</li>");
  // copy is the expected output byte for byte. A headlines value of 0 means the case expects
  // kMissing, and its copy is then not compared.
  const struct {
    const char* what;
    std::string page;
    Landmarks marks;
    std::string copy;
    int32_t headlines;
  } cases[] = {
      {"two headlines",
       "<p>x</p><ul><li><a href=\"a.html\">" + kTyphoon + "</a></li><li>" +
           kQuake + "</li></ul>",
       list,
       "<p>x</p><ul>" + kNews + "<li>" + kStart + "<a href=\"a.html\">" +
           kTyphoon + "</a>" + kEnd + "</li><li>" + kStart + kQuake + kEnd +
           "</li></ul>",
       2},
      {"Japanese landmarks", "<h2>" + kNewsWord + "</h2>[" + kTyphoon + "]",
       landmarks(kNewsWordUtf8 + "</h2>", "[", "]"),
       "<h2>" + kNewsWord + "</h2>" + kNews + "[" + kStart + kTyphoon + kEnd +
           "]",
       1},
      {"headlines only after the news start", "<li>menu</li><ul><li>a</li>",
       list,
       "<li>menu</li><ul>" + kNews + "<li>" + kStart + "a" + kEnd + "</li>", 1},
      {"a start without an end ends the headlines", "<ul><li>a</li><li>b", list,
       "<ul>" + kNews + "<li>" + kStart + "a" + kEnd + "</li><li>" + kStart +
           "b",
       1},
      {"start and end the same text", "<ul>|a|b|c|",
       landmarks("<ul>", "|", "|"),
       "<ul>" + kNews + "|" + kStart + "a" + kEnd + "|b|" + kStart + "c" +
           kEnd + "|",
       2},
      {"an end inside the start's text is not its end", "<ul><li>a</li>",
       landmarks("<ul>", "<li>", "li>"),
       "<ul>" + kNews + "<li>" + kStart + "a</" + kEnd + "li>", 1},
      {"the start right after the news start", "<ul><li>a</li>",
       landmarks("<ul>", "<ul><li>", "</li>"),
       "<ul>" + kNews + "<ul><li>" + kStart + "a" + kEnd + "</li>", 0},
      {"empty stretches", "<ul><li></li><li>b</li>", list,
       "<ul>" + kNews + "<li>" + kStart + kEnd + "</li><li>" + kStart + "b" +
           kEnd + "</li>",
       2},
      {"landmarks with blanks", "<ul>\n <li> a </li>\n<li>b</li>",
       landmarks("<ul>\n", " <li> ", " </li>"),
       "<ul>\n" + kNews + " <li> " + kStart + "a" + kEnd + " </li>\n<li>b</li>",
       1},
      {"the plug-in's header comments are broken",
       "<ul>" + kStart + "<li>a" + kEnd + "</li>" + kEnd, list,
       "<ul>" + kNews + "<!-- \x8B\x4C-" + kStart.substr(7) + "<li>" + kStart +
           "a<!-- \x8B\x4C-" + kEnd.substr(7) + kEnd + "</li><!-- \x8B\x4C-" +
           kEnd.substr(7),
       1},
      {"a header comment that a landmark splits is not broken again",
       "<ul><li>" + kStart + "a</li>", landmarks("<ul>", "<li><!-- ", "</li>"),
       "<ul>" + kNews + "<li><!-- " + kStart + kStart.substr(5) + "a" + kEnd +
           "</li>",
       1},
      {"nor one that the end's comment splits", "<ul><li>a" + kEnd + "</li>",
       landmarks("<ul>", "<li>", kEndTailUtf8),
       "<ul>" + kNews + "<li>" + kStart + "a<!-" + kEnd + kEnd.substr(3) +
           "</li>",
       1},
  };
  for (const auto& c : cases) {
    LandmarkResult result;
    const std::string copy = copyOf(c.page, c.marks, &result);
    // With kMissing the header says out holds no page to hand on, so only the outcome is checked.
    // In "the start right after the news start", "<ul><li>" begins at 0. That is before from_,
    // which the news start moved to 4, so no headline start is found.
    if (c.headlines == 0) {
      EXPECT_EQ(LandmarkOutcome::kMissing, result.outcome) << c.what;
      continue;
    }
    // In "start and end the same text" on "<ul>|a|b|c|", the start "|" at 4 puts kStart at 5, and
    // the end "|" at 6 gets kEnd before it. The next start is sought from 7, so the "|" at 8
    // starts "c", "b" is no headline, and the count is 2.
    EXPECT_EQ(LandmarkOutcome::kMarked, result.outcome) << c.what;
    EXPECT_EQ(c.headlines, result.headlines) << c.what;
    // In "a header comment that a landmark splits", the start landmark ends five bytes into the
    // page's kStart comment. That is before the break place at seven bytes, so splitByAMark holds
    // and no "-" is added. In the last case the kEnd mark goes three bytes into the page's comment
    // for the same reason.
    EXPECT_EQ(c.copy, copy) << c.what;
  }
}

// The plug-in reads the copy's headlines as it reads a page with the
// comments: cleaned, and the collection ended by an empty one.
TEST(LandmarkCopy, ThePluginReadsTheCopy) {
  const Landmarks list = landmarks("<ul>", "<li>", "</li>");
  const struct {
    std::string page;
    std::string answer;
  } cases[] = {
      {"<ul><li><a href=\"a.html\">" + kTyphoon + "</a>\r\n</li><li>" + kQuake +
           "</li>",
       testing::kBullet + kTyphoon + " \r\n" + testing::kBullet + kQuake +
           " \r\n"},
      // A stretch that holds the plug-in's header comments is read whole.
      {"<ul><li>a" + kEnd + "b</li>", testing::kBullet + "a b \r\n"},
      {"<ul><li></li><li>b</li>", testing::answerForPage("")},
  };
  // The copy is judged by what the plug-in reads from it, through answerForPage, and not by its
  // bytes.
  for (const auto& c : cases) {
    LandmarkResult result;
    const std::string copy = copyOf(c.page, list, &result);
    EXPECT_EQ(c.answer, testing::answerForPage(copy)) << c.page;
  }
}

// The reported landmark is the one still sought when the page ended.
TEST(LandmarkCopy, NamesTheLandmarkMissing) {
  const Landmarks list = landmarks("<ul>", "<li>", "</li>");
  const struct {
    std::string page;
    Landmark missing;
  } cases[] = {
      {"<li>a</li>", Landmark::kNewsStart},
      {"<ul>a</li>", Landmark::kHeadlineStart},
      {"<li>a</li><ul>", Landmark::kHeadlineStart},
      {"<ul><li>a", Landmark::kHeadlineEnd},
      {"<ul></li><li>a", Landmark::kHeadlineEnd},
      {"", Landmark::kNewsStart},
  };
  // In "<li>a</li><ul>" the news start comes last, so no headline start follows it. In
  // "<ul></li><li>a" the "</li>" before the start does not count, because an end is sought only
  // after a start. The empty page leaves the news start sought.
  for (const auto& c : cases) {
    LandmarkResult result;
    copyOf(c.page, list, &result);
    EXPECT_EQ(LandmarkOutcome::kMissing, result.outcome) << c.page;
    EXPECT_EQ(c.missing, result.missing) << c.page;
  }
}

// A page with the news-start comment is read by its comments: it gets no
// copy, wherever the comment stands.
TEST(LandmarkCopy, APageWithItsOwnCommentsGetsNoCopy) {
  // The third page puts 5000 bytes before kNews. Bytes handed on before findComments meets the
  // comment still give kOwnComments, because the walk then stops.
  const Landmarks list = landmarks("<ul>", "<li>", "</li>");
  for (const std::string& page :
       {kNews + "<ul><li>a</li>", "<ul><li>a</li>" + kNews,
        std::string(5000, 'x') + kNews + kStart + "a" + kEnd}) {
    LandmarkResult result;
    copyOf(page, list, &result);
    EXPECT_EQ(LandmarkOutcome::kOwnComments, result.outcome);
  }
}

// Landmarks and comments that straddle the places where the page's reading
// is cut into pieces are found as anywhere else.
TEST(LandmarkCopy, FindsWhatStraddlesTheReadPieces) {
  const Landmarks marks = landmarks("<div id=news>", "<li class=x>", "</li>");
  for (std::size_t pad = 990; pad < 1040; ++pad) {
    // which picks the gap that the padding fills: 0 before everything, 1 between the news start
    // and the headline start, 2 inside the headline, where the page's own kEnd comment must come
    // out broken.
    for (int which = 0; which < 3; ++which) {
      std::string page = std::string(pad, ' ');
      std::string copy = page;
      if (which == 0) {
        page += "<div id=news><li class=x>a</li>";
        copy += "<div id=news>" + kNews + "<li class=x>" + kStart + "a" + kEnd +
                "</li>";
      } else if (which == 1) {
        page = "<div id=news>" + page + "<li class=x>a</li>";
        copy = "<div id=news>" + kNews + copy + "<li class=x>" + kStart + "a" +
               kEnd + "</li>";
      } else {
        // The page's kEnd stands inside the stretch, so it gets the "-" after its first seven
        // bytes. The landmark's kEnd then goes before "</li>".
        page = "<div id=news><li class=x>" + page + kEnd + "</li>";
        copy = "<div id=news>" + kNews + "<li class=x>" + kStart + copy +
               "<!-- \x8B\x4C-" + kEnd.substr(7) + kEnd + "</li>";
      }
      LandmarkResult result;
      EXPECT_EQ(copy, copyOf(page, marks, &result)) << pad << " " << which;
    }
    // The news-start comment is found as well when the padding puts it across the same offsets.
    LandmarkResult result;
    copyOf(std::string(pad, ' ') + kNews, marks, &result);
    EXPECT_EQ(LandmarkOutcome::kOwnComments, result.outcome) << pad;
  }
}

TEST(LandmarkCopy, RefusesWhatCannotBeALandmark) {
  // The texts are empty, hold a NUL, are a single byte that is never UTF-8, and are one byte over
  // kMostLandmarkBytes.
  for (const std::string& text :
       {std::string(), std::string("a\0b", 3), std::string("\xFF"),
        std::string(kMostLandmarkBytes + 1, 'a')}) {
    EXPECT_FALSE(landmarkRefusal(text).empty());
    LandmarkResult result;
    // The refused text goes in as the headline start. shiftJisLandmarks checks all three landmarks
    // before the page is opened, so the outcome is kBadText whatever the page holds.
    copyOf("<ul><li>a</li>", landmarks("<ul>", text, "</li>"), &result);
    EXPECT_EQ(LandmarkOutcome::kBadText, result.outcome);
  }
  // A landmark of exactly kMostLandmarkBytes bytes is still accepted.
  EXPECT_EQ("", landmarkRefusal(std::string(kMostLandmarkBytes, 'a')));
}

TEST(LandmarkCopy, SaysWhenThePageCannotBeRead) {
  TempFile none;
  TempFile out;
  std::FILE* file = std::fopen(out.path(), "wb");
  const LandmarkResult result =
      writeLandmarkCopy(none.path(), landmarks("a", "b", "c"), file);
  std::fclose(file);
  // walkPage sets every other outcome itself after a successful open, so kNotRead is left only
  // when the open fails.
  EXPECT_EQ(LandmarkOutcome::kNotRead, result.outcome);
}

// Each stretch is kTyphoon plus "abc", which is seven bytes. With bytes 5, StretchSink holds six
// bytes; keep() stops at offset 5, because the next byte would need a sixth, and marks the stretch
// cut. With most 3, the fourth and fifth headline ends set more.
TEST(LandmarkPreview, KeepsTheFirstStretchesCut) {
  std::string page = "<ul>";
  for (int i = 0; i < 5; ++i) page += "<li>" + kTyphoon + "abc</li>";
  TempFile file(page);
  const LandmarkPreview preview =
      previewLandmarks(file.path(), landmarks("<ul>", "<li>", "</li>"), 3, 5);
  EXPECT_EQ(LandmarkOutcome::kMarked, preview.result.outcome);
  // Five bytes: the two characters and one letter.
  EXPECT_EQ(std::vector<std::string>(3, kTyphoon + "a"), preview.stretches);
  EXPECT_EQ(std::vector<bool>(3, true), preview.cut);
  EXPECT_TRUE(preview.more);

  // A cut never splits a character.
  const LandmarkPreview split =
      previewLandmarks(file.path(), landmarks("<ul>", "<li>", "</li>"), 10, 3);
  // With a bound of 3 the second two-byte character would end at 4, so each stretch keeps only the
  // first 2 bytes.
  EXPECT_EQ(std::vector<std::string>(5, kTyphoon.substr(0, 2)),
            split.stretches);
  // All five stretches fit within most 10, so more stays false.
  EXPECT_FALSE(split.more);
}

}  // namespace
}  // namespace vantoki
