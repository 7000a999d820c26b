// One line of a state file as JSON (RFC 8259, in UTF-8), read into a tree
// in one pass over its bytes: the runs of a string's plain bytes are
// copied whole, not a byte at a time. It takes what nlohmann-json's own
// parser takes, and gives the same tree: an integer without a sign that
// fits 64 bits unsigned, one with a sign that fits them signed, any other
// number as a double (a number too large for one is refused); of a name
// given twice in an object, the last value; a byte order mark at the start
// skipped, and a NUL byte after the value taken as the end of the bytes.
#ifndef VANTOKI_HOST_FOLLOW_STATE_JSON_H_
#define VANTOKI_HOST_FOLLOW_STATE_JSON_H_

#include <cstddef>
#include <nlohmann/json.hpp>

namespace vantoki {

// Parses the size bytes at bytes, one JSON value (with white space around
// it) nested at most mostDepth arrays and objects deep, into *value.
// Answers false for anything else (*value is then unspecified). Throws
// std::bad_alloc when memory runs out.
bool parseJsonLine(const char* bytes, std::size_t size, int mostDepth,
                   nlohmann::json* value);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_JSON_H_
