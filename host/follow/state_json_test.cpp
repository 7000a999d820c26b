/*
 * Checks parseJsonLine against nlohmann-json's own parser over lines that each case accepts or
 * refuses: blanks, literals, number edges, escapes, surrogates, malformed UTF-8, broken containers
 * and NUL bytes. It then checks the nesting bound at the exact limit and far past it.
 */
#include "host/follow/state_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vantoki {
namespace {

using Json = nlohmann::json;

// The line as this parser reads it, next to nlohmann-json's own parser:
// both take it or both refuse it, and what they take is the same tree,
// down to the kind of each number.
void expectAsReference(const std::string& line) {
  SCOPED_TRACE(line);
  // No callback and exceptions off: a refused line gives a discarded value instead of throwing.
  const Json reference = Json::parse(line, nullptr, false);
  Json got;
  // Every listed line nests well under 8 deep, so the bound never decides here.
  const bool taken = parseJsonLine(line.data(), line.size(), 8, &got);
  ASSERT_EQ(!reference.is_discarded(), taken);
  if (!taken) return;
  // Equality compares numbers by value across kinds, so the dump comparison and the kind checks
  // below are what tell 1 from 1.0.
  EXPECT_EQ(reference, got);
  EXPECT_EQ(reference.dump(), got.dump());
  if (reference.is_number()) {
    EXPECT_EQ(reference.is_number_unsigned(), got.is_number_unsigned());
    EXPECT_EQ(reference.is_number_float(), got.is_number_float());
  }
}

TEST(StateJsonTest, TakesWhatTheReferenceTakes) {
  const std::vector<std::string> lines = {
      "{}",
      "[]",
      " { } ",
      "\t[1 ,2]\r\n",
      "\xEF\xBB\xBF{\"a\":1}",
      "{\"a\":1,\"a\":2}",
      "{\"page\":\"x\",\"seen\":[[\"0a\",1]],\"n\":null}",
      "true",
      "false",
      "null",
      "tru",
      "nul",
      "falsey",
      "0",
      "-0",
      "01",
      "1.",
      ".5",
      "1.5",
      "-1.5e3",
      "1E+2",
      "1e-2",
      "1e",
      "-",
      "+1",
      "1e999",
      "-1e999",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "9223372036854775808",
      "\"\"",
      "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"",
      "\"\\u0041\\u00e9\\u3042\"",
      "\"\\u0000\"",
      "\"\\ud83d\\ude00\"",
      "\"\\ud83d\"",
      "\"\\ude00\"",
      "\"\\ud83d\\u0041\"",
      "\"\\u12\"",
      "\"\\x\"",
      "\"a",
      "\"\x01\"",
      "\"\x7f\"",
      "\"\xC3\xA9\"",
      "\"\xC0\x80\"",
      "\"\xC2\"",
      "\"\xE0\x80\x80\"",
      "\"\xE0\xA0\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xED\x9F\xBF\"",
      "\"\xF0\x8F\xBF\xBF\"",
      "\"\xF0\x90\x80\x80\"",
      "\"\xF4\x8F\xBF\xBF\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\"\xFF\"",
      "\"\xE3\x81\x82\xE3\x81\"",
      "[1,]",
      "[,1]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{1:2}",
      "{\"a\":}",
      "[1 2]",
      "{} {}",
      "[",
      "]",
      "",
      " ",
      "{\"a\":[",
      std::string("[1]\0", 4),
      std::string("\"a\0b\"", 5),
      "[\"a\",{\"b\":[]}]"};
  for (const std::string& line : lines) expectAsReference(line);
}

// Arrays and objects nested up to the bound are read; one deeper is
// refused.
TEST(StateJsonTest, RefusesNestingPastItsBound) {
  Json got;
  // Four arrays, an object, then three arrays: exactly eight levels, so a bound of 8 takes it and
  // 7 refuses it.
  const std::string eight = "[[[[{\"a\":[[[1]]]}]]]]";
  EXPECT_TRUE(parseJsonLine(eight.data(), eight.size(), 8, &got));
  EXPECT_EQ(Json::parse(eight), got);
  EXPECT_FALSE(parseJsonLine(eight.data(), eight.size(), 7, &got));
  // Refused once depth 9 is reached, so the recursion never goes deeper than that.
  const std::string deep(100000, '[');
  EXPECT_FALSE(parseJsonLine(deep.data(), deep.size(), 8, &got));
}

}  // namespace
}  // namespace vantoki
