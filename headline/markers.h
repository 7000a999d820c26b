// The HTML comments that mark the parts of a news page, as Shift_JIS bytes.
#ifndef VANTOKI_HEADLINE_MARKERS_H_
#define VANTOKI_HEADLINE_MARKERS_H_

namespace vantoki {

// "<!-- ニュースここから -->": the news begins after it (25 bytes).
constexpr char newsStartMarker[] =
    "<!-- \x83\x6A\x83\x85\x81\x5B\x83\x58\x82\xB1\x82\xB1\x82\xA9\x82\xE7 -->";

// "<!-- 記事ヘッダここから -->": an article header begins after it (27 bytes).
constexpr char headerStartMarker[] =
    "<!-- "
    "\x8B\x4C\x8E\x96\x83\x77\x83\x62\x83\x5F\x82\xB1\x82\xB1\x82\xA9\x82\xE7"
    " -->";

// "<!-- 記事ヘッダここまで -->": the article header ends with it (27 bytes).
// Its only ">" is its last byte.
constexpr char headerEndMarker[] =
    "<!-- "
    "\x8B\x4C\x8E\x96\x83\x77\x83\x62\x83\x5F\x82\xB1\x82\xB1\x82\xDC\x82\xC5"
    " -->";

}  // namespace vantoki

#endif  // VANTOKI_HEADLINE_MARKERS_H_
