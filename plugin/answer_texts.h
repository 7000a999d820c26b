// The fixed texts that the plug-in answers the host, as Shift_JIS bytes.
#ifndef VANTOKI_PLUGIN_ANSWER_TEXTS_H_
#define VANTOKI_PLUGIN_ANSWER_TEXTS_H_

#include "plugin/contact_address.h"

namespace vantoki {

// The host protocol's version answer: 12 bytes, no terminator in the block.
constexpr char versionText[] = "HEADLINE/1.0";

// Starts every headline line: "■".
constexpr char headlineBullet[] = "\x81\xA1";

// Ends every line of an answer.
constexpr char lineEnd[] = "\r\n";

// "ダウンロードしたはずのファイルが見つからないにゅ．．．" CR LF (56 bytes):
// the page file could not be opened.
constexpr char notFoundMessage[] =
    "\x83\x5F\x83\x45\x83\x93\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xBD\x82\xCD"
    "\x82\xB8\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2"
    "\x82\xA9\x82\xE7\x82\xC8\x82\xA2\x82\xC9\x82\xE3\x81\x44\x81\x44\x81\x44"
    "\r\n";

// The first 67 bytes of parseFailedMessage, up to the contact address:
// "解析に失敗したみたい．．．" CR LF
// "プラグインの作者に連絡してみたら？" CR LF
// "→ "
#define VANTOKI_PARSE_FAILED_LEAD                                            \
  "\x89\xF0\x90\xCD\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xBD\x82\xDD\x82\xBD" \
  "\x82\xA2\x81\x44\x81\x44\x81\x44"                                         \
  "\r\n"                                                                     \
  "\x83\x76\x83\x89\x83\x4F\x83\x43\x83\x93\x82\xCC\x8D\xEC\x8E\xD2\x82\xC9" \
  "\x98\x41\x97\x8D\x82\xB5\x82\xC4\x82\xDD\x82\xBD\x82\xE7\x81\x48"         \
  "\r\n"                                                                     \
  "\x81\xA8 "

constexpr char parseFailedLead[] = VANTOKI_PARSE_FAILED_LEAD;

// The page was found but gave no headline: the lead, the plug-in author's
// contact address (a build setting) and CR LF; 69 bytes + the address.
constexpr char parseFailedMessage[] =
    VANTOKI_PARSE_FAILED_LEAD VANTOKI_CONTACT_ADDRESS "\r\n";

}  // namespace vantoki

#endif  // VANTOKI_PLUGIN_ANSWER_TEXTS_H_
