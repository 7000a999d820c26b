#include "host/cli/pages_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_file.h"

namespace vantoki {
namespace {

// The pages that a file of these bytes lists, or why it is refused.
std::vector<std::string> listed(const std::string& bytes, std::string* why) {
  testing::TempFile file(bytes);
  std::vector<ListedPage> pages;
  std::vector<std::string> names;
  if (!readPagesFile(file.path(), &pages, why)) return names;
  for (const ListedPage& page : pages) names.push_back(page.page);
  return names;
}

TEST(PagesFile, LinesLoseTheirLineEndsAndBlanks) {
  const struct {
    const char* bytes;
    std::vector<std::string> pages;
  } cases[] = {
      {"a.html\nb.html\n", {"a.html", "b.html"}},
      {"a.html\r\nb.html", {"a.html", "b.html"}},
      {"  a.html \t\r\n", {"a.html"}},
      // CRs and blanks mixed at a line's end, as an editor may leave them.
      {"x.html\r \r\n", {"x.html"}},
      {"x.html \r\r\ny.html\r", {"x.html", "y.html"}},
      {"\xEF\xBB\xBF# pages\r\n\r\n \r\n\ta b.html\n", {"a b.html"}},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(c.pages, listed(c.bytes, &why)) << c.bytes << why;
  }
}

TEST(PagesFile, RefusalsNameTheLine) {
  std::string why;
  EXPECT_TRUE(listed("a.html\n \r\n-\r\n", &why).empty());
  EXPECT_NE(std::string::npos,
            why.find(": line 3: standard input (-) cannot be listed"))
      << why;
  EXPECT_TRUE(listed("\r \r\n#x\n", &why).empty());
  EXPECT_NE(std::string::npos, why.find(": it lists no page")) << why;
}

}  // namespace
}  // namespace vantoki
