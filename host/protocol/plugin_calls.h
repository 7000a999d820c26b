// The host's two questions to a loaded plug-in, each asked as a host
// application asks it: a block handed over, the answer taken by the block
// convention (takeAnswer), and read.
#ifndef VANTOKI_HOST_PROTOCOL_PLUGIN_CALLS_H_
#define VANTOKI_HOST_PROTOCOL_PLUGIN_CALLS_H_

#include <string>

#include "host/protocol/answer.h"
#include "host/protocol/plugin_library.h"

namespace vantoki {

// The plug-in's answer for the page file at path (its bytes are handed over
// as they are). Answers true with *answer; or false with *why (a
// phrase) when memory ran out or the plug-in broke the block convention.
bool askPlugin(const PluginLibrary& plugin, const std::string& path,
               Answer* answer, std::string* why);

enum class VersionCheck {
  kOurs,         // the plug-in speaks this host's protocol
  kBrokeBlocks,  // its answer broke the block convention; *why says how
  kOther,        // it speaks another protocol; *why holds its raw bytes
};

// Asks getversion and compares the answer with the protocol this host
// speaks. *why is raw: a caller that shows it escapes it for where it
// goes.
VersionCheck checkVersion(const PluginLibrary& plugin, std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PROTOCOL_PLUGIN_CALLS_H_
