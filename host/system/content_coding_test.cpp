/*
 * Tests readContentCodings against lists of header values that must be taken or refused, and
 * ContentDecoder against bodies built here with zlib in each wrapping it accepts. encodedAs
 * applies a stack of wrappings in the order a server would, and decode hands the result to a
 * decoder in pieces of a chosen size, collecting what comes out in a KeepingSink. Each decoding
 * check compares failure(), which must be empty when the page comes out whole. When the data is
 * damaged or cut short, failure() names the coding. decode also asserts that the sink is never
 * called with zero bytes.
 */
#include "host/system/content_coding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantoki {
namespace {

using Codings = std::vector<ContentCoding>;
constexpr ContentCoding kGzip = ContentCoding::kGzip;
constexpr ContentCoding kDeflate = ContentCoding::kDeflate;

// Each refusal for an unknown name is this text followed by the name exactly as the header held
// it, with its case, control bytes and NUL kept.
const char kNotDecoded[] =
    "the server sent the page in a content coding that the host does not "
    "decode: ";

TEST(ContentCodings, WhichCodingsAreUndoneAndWhichRefused) {
  struct Case {
    std::vector<std::string> values;  // the Content-Encoding headers
    Codings codings;
    std::string refusal;  // empty: taken
  };
  // The 2 matches kMostContentCodings, from which readContentCodings builds this message.
  const std::string tooMany =
      "the server sent the page in more than 2 content codings";
  // Headers join in order, so {"deflate", "gzip"} reads like "deflate,gzip". "gzip, gzip, gzip,
  // br" is refused for br rather than for the count, because names are checked while reading and
  // the count only afterwards.
  const Case cases[] = {
      {{}, {}, ""},
      {{""}, {}, ""},
      {{"identity"}, {}, ""},
      {{"IDENTITY, identity"}, {}, ""},
      {{"gzip"}, {kGzip}, ""},
      {{"x-gzip"}, {kGzip}, ""},
      {{"GZip"}, {kGzip}, ""},
      {{"deflate"}, {kDeflate}, ""},
      {{"gzip, deflate"}, {kGzip, kDeflate}, ""},
      {{"deflate,gzip"}, {kDeflate, kGzip}, ""},
      {{"deflate", "gzip"}, {kDeflate, kGzip}, ""},
      {{"gzip, gzip"}, {kGzip, kGzip}, ""},
      {{"gzip, identity"}, {kGzip}, ""},
      {{" \tgzip \t, identity ,, ", ","}, {kGzip}, ""},
      {{"identity, gzip, identity", "identity, deflate"},
       {kGzip, kDeflate},
       ""},
      // Any other name, whole, as the server sent it.
      {{"br"}, {}, std::string(kNotDecoded) + "br"},
      {{"zstd"}, {}, std::string(kNotDecoded) + "zstd"},
      {{"compress"}, {}, std::string(kNotDecoded) + "compress"},
      {{"x-compress"}, {}, std::string(kNotDecoded) + "x-compress"},
      {{"gzip, br"}, {}, std::string(kNotDecoded) + "br"},
      {{"gzip", "BR"}, {}, std::string(kNotDecoded) + "BR"},
      {{"gzip;q=1"}, {}, std::string(kNotDecoded) + "gzip;q=1"},
      {{"gzip br"}, {}, std::string(kNotDecoded) + "gzip br"},  // unfolded
      {{"gzi"}, {}, std::string(kNotDecoded) + "gzi"},
      {{"gzipp"}, {}, std::string(kNotDecoded) + "gzipp"},
      {{"identity\x1b[2J"}, {}, std::string(kNotDecoded) + "identity\x1b[2J"},
      {{std::string("gzip\0", 5)},
       {},
       std::string(kNotDecoded) + std::string("gzip\0", 5)},
      // At most two codings; an unknown one is named first.
      {{"gzip, gzip, gzip"}, {}, tooMany},
      {{"deflate", "gzip", "gzip"}, {}, tooMany},
      {{"gzip, gzip, gzip, br"}, {}, std::string(kNotDecoded) + "br"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets around each value show empty and blank headers in a failure message.
    for (const std::string& value : c.values) shown += "[" + value + "]";
    const ContentCodings read = readContentCodings(c.values);
    EXPECT_EQ(c.refusal, read.refusal) << shown;
    EXPECT_EQ(c.codings, read.codings) << shown;
  }
}

// Sixteen headers are taken, so the gzip in the last one counts. A seventeenth header is refused
// before any value is read, so the codings come back empty.
TEST(ContentCodings, AtMostSixteenHeaders) {
  std::vector<std::string> values(kMostContentEncodingHeaders, "identity");
  values.back() = "gzip";
  EXPECT_EQ(Codings{kGzip}, readContentCodings(values).codings);
  EXPECT_EQ("", readContentCodings(values).refusal);
  values.push_back("identity");
  EXPECT_EQ("the server sent more than 16 Content-Encoding headers",
            readContentCodings(values).refusal);
  EXPECT_EQ(Codings{}, readContentCodings(values).codings);
}

// Keeps what it is given, up to a bound.
class KeepingSink : public HttpSink {
 public:
  // The default bound npos makes the sink unbounded.
  explicit KeepingSink(std::size_t most = std::string::npos) : most_(most) {}
  bool begin(int64_t) override { return true; }
  void sending() override {}
  bool body(const char* bytes, std::size_t count) override {
    // Counted before the bound check, so an empty call is caught even when it would be refused.
    if (count == 0) ++empty;
    // kept never grows past most_, so this subtraction cannot wrap. A refusal makes the decoder
    // record kStopped.
    if (count > most_ - kept.size()) return false;
    kept.append(bytes, count);
    return true;
  }
  bool stop() override { return false; }

  std::string kept;
  int empty = 0;  // calls with no bytes

 private:
  std::size_t most_;
};

// data in one coding: gzip, or deflate with (zlib) or without (raw) its
// wrapper.
enum class Wrap {
  kGzip,
  kZlib,
  kRaw
};

// Compresses data in one deflate call with Z_FINISH. The output buffer is sized by deflateBound,
// so a single call always reaches the stream's end, and the unused tail is then cut off.
std::string encoded(const std::string& data, Wrap wrap) {
  // 16 + MAX_WBITS writes a gzip wrapper, MAX_WBITS a zlib wrapper, and a negative value raw
  // deflate with no wrapper.
  const int bits = wrap == Wrap::kGzip   ? 16 + MAX_WBITS
                   : wrap == Wrap::kZlib ? MAX_WBITS
                                         : -MAX_WBITS;
  z_stream stream{};
  EXPECT_EQ(Z_OK,
            deflateInit2(&stream, 9, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY));
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

// A page of a sort that compresses well, and not only as one long run.
std::string samplePage() {
  std::string page = "<html><body>";
  for (int i = 0; i < 3000; ++i) {
    // Multiplying by 7919 modulo 10007 scatters the numbers; for example, i = 2 gives 15838 %
    // 10007 = 5831. The lines then repeat in structure but not as one run.
    page += "<div>item " + std::to_string(i * 7919 % 10007) + "</div>\r\n";
  }
  return page + "</body></html>";
}

// Hands body to a decoder of codings in pieces of step bytes (0: at once);
// answers what it failed with, the sink's bytes in *kept.
std::string decode(const Codings& codings, const std::string& body,
                   std::size_t step, std::string* kept,
                   ContentDecoder::Fault* fault = nullptr) {
  KeepingSink sink;
  ContentDecoder decoder(codings, &sink);
  // With step 0 the whole body goes in a single write. The last piece is shortened by the min
  // below.
  const std::size_t size = step == 0 ? body.size() : step;
  for (std::size_t at = 0; at < body.size(); at += size) {
    // Stops at the first refused write, since nothing more may be written after a fault.
    if (!decoder.write(body.data() + at, std::min(size, body.size() - at))) {
      break;
    }
  }
  EXPECT_EQ(0, sink.empty) << "the sink is never handed nothing";
  *kept = sink.kept;
  if (fault != nullptr) *fault = decoder.fault();
  return decoder.failure();
}

struct Stack {
  const char* name;
  Codings codings;
  // The codings list names the same order, and the decoder undoes them from the last applied.
  std::vector<Wrap> wraps;  // in the order applied
};

const Stack kStacks[] = {
    {"none", {}, {}},
    {"gzip", {kGzip}, {Wrap::kGzip}},
    {"zlib deflate", {kDeflate}, {Wrap::kZlib}},
    {"raw deflate", {kDeflate}, {Wrap::kRaw}},
    {"gzip, gzip", {kGzip, kGzip}, {Wrap::kGzip, Wrap::kGzip}},
    {"raw deflate, gzip", {kDeflate, kGzip}, {Wrap::kRaw, Wrap::kGzip}},
    {"gzip, zlib deflate", {kGzip, kDeflate}, {Wrap::kGzip, Wrap::kZlib}},
};

std::string encodedAs(const Stack& stack, const std::string& page) {
  std::string body = page;
  // Each wrap encodes the previous result, so the last one is outermost. "raw deflate, gzip" is
  // raw deflate data inside a gzip member.
  for (Wrap wrap : stack.wraps) body = encoded(body, wrap);
  return body;
}

TEST(ContentDecoder, UndoesEachStackOfCodingsInAnyPieces) {
  const std::string page = samplePage();
  for (const Stack& stack : kStacks) {
    const std::string body = encodedAs(stack, page);
    // Pieces of 1, 2 and 3 bytes cut a deflate coding's two-byte head across writes. 16384 matches
    // the decoder's output buffer.
    for (std::size_t step : {0, 1, 2, 3, 100, 16384}) {
      std::string kept;
      EXPECT_EQ("", decode(stack.codings, body, step, &kept))
          << stack.name << " in pieces of " << step;
      EXPECT_TRUE(kept == page) << stack.name << " in pieces of " << step;
    }
  }
}

TEST(ContentDecoder, WhatOneSmallPieceDecodesToComesWhole) {
  // A megabyte of one byte is about a kilobyte of deflate data: one piece
  // of input fills the decoder's buffer many times over, and all of what
  // it decodes to comes out.
  const std::string page(1 << 20, ' ');
  for (const Stack& stack : kStacks) {
    std::string kept;
    EXPECT_EQ("", decode(stack.codings, encodedAs(stack, page), 0, &kept))
        << stack.name;
    EXPECT_EQ(page.size(), kept.size()) << stack.name;
  }
}

TEST(ContentDecoder, GzipMembersFollowOneAnother) {
  const std::string page = samplePage();
  const std::size_t half = page.size() / 2;
  // Two whole gzip members back to back. Pieces of 5 bytes may cut the body near the boundary
  // between them.
  const std::string body = encoded(page.substr(0, half), Wrap::kGzip) +
                           encoded(page.substr(half), Wrap::kGzip);
  std::string kept;
  EXPECT_EQ("", decode({kGzip}, body, 0, &kept));
  EXPECT_TRUE(kept == page);
  EXPECT_EQ("", decode({kGzip}, body, 5, &kept));
  EXPECT_TRUE(kept == page);
}

TEST(ContentDecoder, DataDamagedOrCutShortIsNeverThePage) {
  const std::string page = samplePage();
  const std::string gzip = encoded(page, Wrap::kGzip);
  const std::string zlib = encoded(page, Wrap::kZlib);
  const std::string raw = encoded(page, Wrap::kRaw);
  // XOR with 0x55 changes a byte in the middle of the compressed data.
  std::string flipped = gzip;
  flipped[gzip.size() / 2] = static_cast<char>(flipped[gzip.size() / 2] ^ 0x55);
  std::string badCheck = zlib;  // the Adler-32 at its end
  // Flipping the lowest bit of the trailing checksum leaves the deflate data itself intact.
  badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
  struct Case {
    const char* name;
    Codings codings;
    std::string body;
    std::string failure;
  };
  const std::string cutGzip = "the page's gzip data is cut short";
  const std::string cutDeflate = "the page's deflate data is cut short";
  const std::string damagedGzip = "the page's gzip data is damaged";
  const std::string damagedDeflate = "the page's deflate data is damaged";
  // An empty body and a single deflate byte count as cut short: no layer reached its end. With one
  // byte the decoder has not even started, since it waits for two bytes of head. "<html>" replaces
  // the first six bytes, keeping the length but breaking the gzip header. After a gzip member more
  // bytes must form another member. After deflate data any byte is damage.
  const Case cases[] = {
      {"empty gzip", {kGzip}, "", cutGzip},
      {"gzip cut", {kGzip}, gzip.substr(0, gzip.size() / 2), cutGzip},
      {"gzip without its last byte",
       {kGzip},
       gzip.substr(0, gzip.size() - 1),
       cutGzip},
      {"empty deflate", {kDeflate}, "", cutDeflate},
      {"one byte of deflate", {kDeflate}, zlib.substr(0, 1), cutDeflate},
      {"zlib deflate cut",
       {kDeflate},
       zlib.substr(0, zlib.size() - 1),
       cutDeflate},
      {"raw deflate cut",
       {kDeflate},
       raw.substr(0, raw.size() / 2),
       cutDeflate},
      {"the inner gzip cut",
       {kGzip, kGzip},
       encoded(gzip.substr(0, gzip.size() / 2), Wrap::kGzip),
       cutGzip},
      {"the inner deflate cut",
       {kDeflate, kGzip},
       encoded(raw.substr(0, raw.size() / 2), Wrap::kGzip),
       cutDeflate},
      {"not gzip", {kGzip}, "<html>" + gzip.substr(6), damagedGzip},
      {"a gzip byte changed", {kGzip}, flipped, damagedGzip},
      {"a zlib check that fails", {kDeflate}, badCheck, damagedDeflate},
      {"gzip, then bytes that are not", {kGzip}, gzip + "<html>", damagedGzip},
      {"deflate, then more bytes", {kDeflate}, zlib + zlib, damagedDeflate},
      {"raw deflate, then more bytes", {kDeflate}, raw + "x", damagedDeflate},
      {"the inner gzip not gzip",
       {kGzip, kGzip},
       encoded("<html>" + gzip.substr(6), Wrap::kGzip),
       damagedGzip},
      {"the inner deflate not deflate",
       {kDeflate, kGzip},
       encoded(page, Wrap::kGzip),
       damagedDeflate},
  };
  for (const Case& c : cases) {
    // Pieces of one byte take the paths that collect the head and that find bytes after a member's
    // end.
    for (std::size_t step : {0, 1}) {
      std::string kept;
      EXPECT_EQ(c.failure, decode(c.codings, c.body, step, &kept))
          << c.name << " in pieces of " << step;
    }
  }
}

TEST(ContentDecoder, TheSinkBoundsWhatIsDecoded) {
  // Two gzip codings around a megabyte: the sink's bound ends the
  // decoding, and no bytes past the bound reach it.
  const std::string page(1 << 20, ' ');
  const std::string body = encoded(encoded(page, Wrap::kGzip), Wrap::kGzip);
  // Each handed piece is at most 16384 bytes, and the sink refuses the piece that would pass
  // 100000. It therefore keeps at least 100000 - 16384 = 83616 bytes, above the 50000 checked.
  KeepingSink sink(100000);
  ContentDecoder decoder({kGzip, kGzip}, &sink);
  EXPECT_FALSE(decoder.write(body.data(), body.size()));
  EXPECT_EQ(ContentDecoder::Fault::kStopped, decoder.fault());
  EXPECT_EQ("", decoder.failure()) << "the sink says why";
  EXPECT_LE(sink.kept.size(), 100000u);
  EXPECT_GT(sink.kept.size(), 50000u);
  // With the fault set, write skips its loop and answers false, so no byte reaches the decoder.
  EXPECT_FALSE(decoder.write(body.data(), 1)) << "nothing more is written";
}

TEST(ContentDecoder, WithoutCodingsTheBodyPassesAsItIs) {
  // Opens with the gzip magic bytes 1f 8b 08 and holds a NUL, so the length is given explicitly.
  // Without codings, none of it is inspected.
  const std::string body("\x1f\x8b\x08 not gzip \0 at all", 22);
  std::string kept;
  EXPECT_EQ("", decode({}, body, 3, &kept));
  EXPECT_EQ(body, kept);
}

}  // namespace
}  // namespace vantoki
