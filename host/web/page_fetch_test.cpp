#include "host/web/page_fetch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/system/paths.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

// The bytes of the file at path, opened as the plug-in opens a path it is
// handed (std::fopen: the ANSI code page on Windows); "(none)" when it does
// not open.
std::string readAsThePlugin(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "(none)";
  std::string bytes;
  char chunk[256];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, n);
  }
  std::fclose(file);
  return bytes;
}

void writeNamed(const std::string& path, const std::string& bytes) {
  std::FILE* file = openFile(path, "wb");
  ASSERT_NE(nullptr, file) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Whatever the code page (the tests run under Wine with code page 932,
// which lacks "ñ" and any emoji, and whose best fit makes "ñ" an "n"), the
// plug-in reads the page that was named, or none: never the lookalike's.
TEST(PageFileAt, ThePluginReadsTheNamedPageOrNoneNeverALookalike) {
  testing::TempDirectory folder;
  const std::string at = folder.path() + "/";
  writeNamed(at + "nino.html", "the lookalike");
  writeNamed(at + "nino-gone.html", "the lookalike");
  const struct {
    const char* name;
    const char* bytes;  // null: no such file
  } cases[] = {
      {"niño.html", "ñ"},
      {"\xF0\x9F\x98\x80.html", "the emoji's"},       // U+1F600
      {"\xE8\xA1\xA8\xE7\xA4\xBA.html", "Japanese"},  // 表示: 0x95 0x5C ...
      {"niño-gone.html", nullptr},
  };
  for (const auto& c : cases) {
    const std::string path = at + c.name;
    if (c.bytes != nullptr) writeNamed(path, c.bytes);
    const PageFile file = pageFileAt(path);
    EXPECT_EQ(PageFile::Outcome::kReady, file.outcome) << c.name;
    EXPECT_EQ(path, file.path) << "messages name the page as given";
    EXPECT_EQ(c.bytes != nullptr ? c.bytes : "(none)",
              readAsThePlugin(file.pluginPath))
        << c.name;
  }
}

TEST(PageFileAt, APrivateCopyHoldsThePageAndGoesWithIt) {
  testing::TempDirectory folder;
  const std::string path = folder.path() + "/pag\xC3\xA9.html";
  writeNamed(path, "the page's bytes");
  std::string copy;
  {
    PageFile file;
    file.path = path;
    copyForThePlugin(&file);
    ASSERT_EQ(PageFile::Outcome::kReady, file.outcome) << file.why;
    EXPECT_EQ(path, file.path);
    copy = file.pluginPath;
    EXPECT_NE(path, copy);
    EXPECT_EQ("the page's bytes", readAsThePlugin(copy));
  }
  EXPECT_EQ("(none)", readAsThePlugin(copy)) << "removed with the page";

  PageFile missing;
  missing.path = folder.path() + "/missing.html";
  missing.pluginPath = "as it was";
  copyForThePlugin(&missing);
  EXPECT_EQ(PageFile::Outcome::kReady, missing.outcome);
  EXPECT_EQ("as it was", missing.pluginPath);
}

// A UTF-8 page file goes to the plug-in as its Shift_JIS copy, which goes
// with the page; the messages still name the page; a Shift_JIS page, and
// a page the copy of which the bound refuses, are said so.
TEST(PrepareForThePlugin, ConvertsAPageFileIntoACopyThatGoesWithIt) {
  testing::TempDirectory folder;
  const std::string utf8 = folder.path() + "/utf8.html";
  const std::string sjis = folder.path() + "/sjis.html";
  writeNamed(utf8, "<meta charset=utf-8>\xE6\xB8\xAF\xF0\x9F\x8D\xA3\xFF");
  writeNamed(sjis, "<p>\x8D\x60</p>");
  std::string copy;
  {
    PageFile file = pageFileAt(utf8);
    const std::string before = file.pluginPath;
    prepareForThePlugin(&file, 1000);
    ASSERT_EQ(PageFile::Outcome::kReady, file.outcome) << file.why;
    EXPECT_EQ(utf8, file.path) << "messages name the page as given";
    copy = file.pluginPath;
    EXPECT_NE(before, copy);
    EXPECT_EQ("<meta charset=utf-8>\x8D\x60&#127843;&#65533;",
              readAsThePlugin(copy));
    EXPECT_EQ("by its <meta> charset", file.readAs);
    ASSERT_EQ(1u, file.notes.size());
    EXPECT_NE(std::string::npos, file.notes[0].find("1 byte sequence"))
        << file.notes[0];
  }
  EXPECT_EQ("(none)", readAsThePlugin(copy)) << "removed with the page";

  PageFile plain = pageFileAt(sjis);
  const std::string before = plain.pluginPath;
  prepareForThePlugin(&plain, 1000);
  EXPECT_EQ(PageFile::Outcome::kReady, plain.outcome);
  EXPECT_EQ(before, plain.pluginPath) << "a Shift_JIS page goes as it is";
  EXPECT_TRUE(plain.notes.empty());

  PageFile bounded = pageFileAt(utf8);
  prepareForThePlugin(&bounded, 20);
  EXPECT_EQ(PageFile::Outcome::kNotSaved, bounded.outcome);
  EXPECT_NE(std::string::npos, bounded.why.find("larger than 20 bytes"))
      << bounded.why;
}

}  // namespace
}  // namespace vantoki
