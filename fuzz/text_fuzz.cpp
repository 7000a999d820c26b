// Fuzzes the host's text: the escaping for a terminal, the decoding of
// HTML references, a page's bytes as a line of text, an href as a URL
// reference, and the guess at a page's encoding. For any bytes:
//   - terminalText answers valid UTF-8 with no control byte but TAB and no
//     C1 control; it leaves text that has none as it is, and escaping it
//     again changes nothing. serverText cuts a server's text to its bound.
//   - decodeReferences keeps valid UTF-8 valid, never lengthens the text,
//     and leaves text without "&" as it is.
//   - pageText answers valid UTF-8 without TAB, LF, FF or CR, without two
//     spaces in a row and without a space at either end.
//   - urlReference answers URL text (printable ASCII) or nothing.
//   - the UTF-8 reader and writer give back valid UTF-8 as it was.
//   - guessEncoding says ASCII exactly when no byte is above 0x7F, and
//     UTF-8 for valid UTF-8 with a byte above it.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/display_text.h"
#include "host/page/encoding_guess.h"
#include "host/page/html_text.h"
#include "host/system/url_resolve.h"
#include "host/utf8.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "text fuzzer", what);
}

// Whether UTF-8 text holds a control but TAB: C0, DEL or C1.
bool hasControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

void checkEscaping(const std::string& input) {
  const std::string shown = vantoki::terminalText(input);
  check(vantoki::isValidUtf8(shown), "escaped text is not UTF-8");
  check(!hasControl(shown), "a control through the escaping");
  check(vantoki::terminalText(shown) == shown, "escaping twice changes it");
  if (vantoki::isValidUtf8(input) && !hasControl(input)) {
    check(shown == input, "escaping changes text that needs none");
  }
  // A server's words are cut, not escaped: the output escapes them.
  const std::string server = vantoki::serverText(input);
  if (input.size() <= vantoki::kMostServerTextShown) {
    check(server == input, "a server's short text changed");
  } else {
    check(server.size() <= vantoki::kMostServerTextShown + 32 &&
              input.compare(0, server.find("... ("), server, 0,
                            server.find("... (")) == 0,
          "a server's long text not cut to its bound");
  }
}

void checkReferences(const std::string& input) {
  const std::string decoded = vantoki::decodeReferences(input);
  check(decoded.size() <= input.size(), "decoding lengthens the text");
  if (vantoki::isValidUtf8(input)) {
    check(vantoki::isValidUtf8(decoded), "decoding breaks UTF-8");
  }
  if (input.find('&') == std::string::npos) {
    check(decoded == input, "text without references changed");
  }
}

void checkPageText(const std::string& input) {
  std::string text, error;
  if (!vantoki::pageText(input, &text, &error)) return;
  check(vantoki::isValidUtf8(text), "page text is not UTF-8");
  check(text.find_first_of("\t\n\f\r") == std::string::npos,
        "a blank other than space in page text");
  check(text.find("  ") == std::string::npos, "two spaces in page text");
  check(text.empty() || (text.front() != ' ' && text.back() != ' '),
        "page text starts or ends with a space");
}

void checkUtf8(const std::string& input) {
  if (input.empty()) return;
  std::string again;
  for (std::size_t at = 0; at < input.size();) {
    vantoki::appendUtf8(vantoki::nextCodePoint(input, &at), &again);
  }
  check(vantoki::isValidUtf8(again), "the reader and writer make no UTF-8");
  if (vantoki::isValidUtf8(input)) {
    check(again == input, "valid UTF-8 read and written changes");
  }
}

void checkGuess(const std::string& input) {
  const std::string head = input.substr(0, vantoki::kGuessBytes);
  const vantoki::Encoding guess = vantoki::guessEncoding(
      reinterpret_cast<const unsigned char*>(head.data()), head.size());
  bool high = false;
  for (char c : head) high = high || static_cast<unsigned char>(c) > 0x7F;
  check((guess == vantoki::Encoding::kAscii) == !high,
        "ASCII guessed for bytes above 0x7F, or not for none");
  if (high && vantoki::isValidUtf8(head)) {
    check(guess == vantoki::Encoding::kUtf8, "valid UTF-8 not taken for it");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  checkEscaping(input);
  checkReferences(input);
  checkPageText(input);
  checkUtf8(input);
  checkGuess(input);
  const std::string reference = vantoki::urlReference(input);
  check(reference.empty() || vantoki::isUrlText(reference),
        "a URL reference that is not URL text");
  return 0;
}
