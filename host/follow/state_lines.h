// The lines of a state file from version 3 on, and of its journal
// (host/follow/state_format.h): its first line, then one page a line, read
// a block at a time, the lines of a large block on a few threads, each
// line on its own: a line that is not whole JSON is dropped, and the lines
// around it are kept.
#ifndef VANTOKI_HOST_FOLLOW_STATE_LINES_H_
#define VANTOKI_HOST_FOLLOW_STATE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "host/follow/state_reader.h"

namespace vantoki {

// The first line of file, read from its start: true with *line its bytes
// (without the line feed) when the file starts with a line of at most a
// few KiB; false otherwise.
bool readFirstLine(std::FILE* file, std::string* line);

// Parses one line's bytes (one JSON value, nested at most kMostStateDepth
// deep) into *value. Answers false for anything else.
bool parseStateLine(const char* bytes, std::size_t size, nlohmann::json* value);

// Reads the lines of a state file or journal that follow its first line
// (read->head, judged already) from file, into *read, as readState
// describes (host/follow/state_reader.h): answers kNone, or kNotStateFile
// with *why one phrase when memory ran out.
// size bounds what is left to read.
StateError readStateLines(std::FILE* file, std::uint64_t size, std::int64_t now,
                          StateRead* read, std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_LINES_H_
