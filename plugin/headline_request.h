// The headline request behind execute.
#ifndef VANTOKI_PLUGIN_HEADLINE_REQUEST_H_
#define VANTOKI_PLUGIN_HEADLINE_REQUEST_H_

#include <cstdint>

#include "platform/win32.h"

namespace vantoki {

// Takes the page path out of block (*count bytes on entry) and releases the
// block; reads the page once, skips to newsStartMarker and collects up to
// headlineCount headlines. Answers a new host block and stores its size
// through count (written once):
//   - one line per headline: "■", the headline, CR LF;
//   - notFoundMessage when the page file cannot be opened (or the page
//     reader or the path copy cannot be had);
//   - parseFailedMessage when the marker is missing or the first header
//     gives no headline, and when the heap or the global allocator cannot
//     hold the headlines.
// The memory a request takes grows with the headlines it collects, not with
// headlineCount. Only when not even a message's block can be had does it
// store 0 and answer null.
HGLOBAL answerHeadlines(HGLOBAL block, int32_t* count);

}  // namespace vantoki

#endif  // VANTOKI_PLUGIN_HEADLINE_REQUEST_H_
