#include "host/follow/state_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "host/follow/state_file.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;

StateError openIn(StateFile* state, const std::string& path,
                  std::string* message) {
  // Any run time: what is refused as a whole does not depend on it.
  return state->open(path, 0, nullptr, 1797487200, message);
}

// Files that are not state files the host can read: each is refused with
// one line that names it, and is never written over.
TEST(StateFile, AFileItCannotReadIsRefusedAndLeftAsItIs) {
  const std::string valid =
      "{\"format\": \"vantoki-host state\", \"version\": 1, \"pages\": "
      "[{\"page\": \"a\", \"headlines\": [{\"sjis\": \"41\", "
      "\"first_seen\": \"2026-12-14T06:00:00Z\"}]}]}";
  struct Case {
    std::string bytes;
    StateError error;
    const char* says;
  };
  const Case cases[] = {
      {"", StateError::kNotStateFile, "not JSON"},
      {"# my notes\n", StateError::kNotStateFile, "not JSON"},
      {valid.substr(0, valid.size() / 2), StateError::kNotStateFile, "cut off"},
      {"{\"pages\": []}", StateError::kNotStateFile, "no \"format\""},
      {"[1, 2]", StateError::kNotStateFile, "no \"format\""},
      {"\"vantoki-host state\"", StateError::kNotStateFile, "no \"format\""},
      {"{\"format\": \"vantoki-host state\"}", StateError::kNotStateFile,
       "no \"version\""},
      {"{\"format\": \"vantoki-host state\", \"version\": 3, \"x\": 1}",
       StateError::kNewerVersion, "version 3, newer"},
      {"{\"format\": \"vantoki-host state\", \"version\": 1}",
       StateError::kNotStateFile, "damaged: it has no list of \"pages\""},
      {"{\"format\": \"vantoki-host state\", \"version\": 2, \"pages\": {}}",
       StateError::kNotStateFile, "damaged: \"pages\" is not a list"},
      {"{\"format\": \"vantoki-host state\", \"version\": 2, \"pages\": "
       "[{\"page\": \"a\", \"x\": [[[[[[1]]]]]]}]}",
       StateError::kNotStateFile, "damaged: nested too deeply"},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string path = dir.path() + "/state.json";
    dir.write("state.json", c.bytes);
    StateFile state;
    std::string message;
    EXPECT_EQ(c.error, openIn(&state, path, &message)) << c.bytes;
    EXPECT_EQ(0u, message.find(path)) << message;
    EXPECT_NE(std::string::npos, message.find(c.says)) << message;
    EXPECT_NE(std::string::npos, message.find("left as it is")) << message;
    EXPECT_EQ(std::string::npos, message.find('\n')) << message;
    EXPECT_FALSE(state.isOpen());
    EXPECT_EQ(StateError::kClosed, state.save(&message));
    EXPECT_EQ(c.bytes, readFile(path)) << "never written over";
  }
  // The valid one, for contrast, opens.
  TempDirectory dir;
  dir.write("state.json", valid);
  StateFile state;
  std::string message;
  EXPECT_EQ(StateError::kNone,
            openIn(&state, dir.path() + "/state.json", &message))
      << message;
}

}  // namespace
}  // namespace vantoki
