#include "host/follow/page_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantoki {
namespace {

// The links come back as they were given, whatever they share with the
// ones before them: nothing, a prefix longer than the link itself, a count
// past one byte of the record, or a link that is empty between two others.
TEST(ArticleLinksTest, GivesBackEveryLinkInOrder) {
  const std::string longPath =
      "https://news.example.jp/" + std::string(300, 'a');
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"", ""},
      {"https://news.example.jp/a/1.html", "",
       "https://news.example.jp/a/2.html"},
      {"https://news.example.jp/a/10.html", "https://news.example.jp/a/1",
       "https://other.example.jp/"},
      {longPath + "/1.html", longPath + "/2.html", "", longPath},
      {"https://news.example.jp/x", "https://news.example.jp/x"},
  };
  for (const std::vector<std::string>& links : cases) {
    ArticleLinks kept;
    std::size_t bytes = 0;
    for (const std::string& link : links) {
      kept.push_back(link);
      bytes += link.size();
    }
    EXPECT_EQ(links, kept.all());
    EXPECT_EQ(links.size(), kept.size());
    EXPECT_EQ(bytes, kept.linkBytes());
  }
}

// Cleared, the links start over: the next link shares nothing with the
// ones before.
TEST(ArticleLinksTest, StartsOverWhenCleared) {
  ArticleLinks kept{"https://news.example.jp/a/1.html"};
  kept.clear();
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(0u, kept.linkBytes());
  kept.push_back("https://news.example.jp/a/2.html");
  EXPECT_EQ(std::vector<std::string>{"https://news.example.jp/a/2.html"},
            kept.all());
  EXPECT_EQ(ArticleLinks{"https://news.example.jp/a/2.html"}, kept);
  EXPECT_NE(ArticleLinks{"https://news.example.jp/a/3.html"}, kept);
}

}  // namespace
}  // namespace vantoki
