#include "host/protocol/plugin_calls.h"

#include <cstdint>

#include "host/protocol/plugin_blocks.h"
#include "plugin/answer_texts.h"

namespace vantoki {

bool askPlugin(const PluginLibrary& plugin, const std::string& path,
               Answer* answer, std::string* why) {
  int32_t count = static_cast<int32_t>(path.size());
  HGLOBAL block = newHostBlock(path.data(), path.size());
  if (block == nullptr) {
    *why = "out of memory";
    return false;
  }
  std::string bytes;
  HGLOBAL reply = plugin.execute(block, &count);
  if (!takeAnswer(reply, count, &bytes, why)) return false;
  *answer = readAnswer(bytes.data(), bytes.size());
  return true;
}

VersionCheck checkVersion(const PluginLibrary& plugin, std::string* why) {
  int32_t count = 0;
  std::string bytes;
  HGLOBAL answer = plugin.getversion(&count);
  if (!takeAnswer(answer, count, &bytes, why)) {
    return VersionCheck::kBrokeBlocks;
  }
  *why = bytes;
  return bytes == versionText ? VersionCheck::kOurs : VersionCheck::kOther;
}

}  // namespace vantoki
