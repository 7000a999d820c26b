// Fuzzes BufferedFilter reading against plain stdio: random sequences of
// read (any count), readByte, seek (every origin, offsets before the start,
// across the 1024-byte block edge and past the end) and peek with consume
// (the bytes shown in place, from the filter's buffer or the file stream's
// pieces, and a part of them taken) over random file contents, repeated up
// to eight times (so that the file stream's first piece comes full and
// its pieces grow), must deliver exactly the bytes, and give exactly the
// answers, that fread, fgetc and fseek on the same file give.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "stream/buffered_filter.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "filter fuzzer", what);
}

int32_t chooseOffset(FuzzedDataProvider& in, int32_t fileSize) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:  // near the current block
      return in.ConsumeIntegralInRange<int32_t>(-1100, 1100);
    case 1:  // anywhere in or around the file
      return in.ConsumeIntegralInRange<int32_t>(-fileSize - 2, fileSize + 2);
    case 2:
      return in.PickValueInArray<int32_t>({INT32_MIN, INT32_MIN + 1, -1024,
                                           -1023, -1, 0, 1, 1023, 1024,
                                           INT32_MAX});
    default: return in.ConsumeIntegral<int32_t>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const std::string path = vantoki::fuzz::scratchName("filter.bin");
  const std::string once =
      in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 5000));
  std::string contents;
  for (int i = in.ConsumeIntegralInRange(1, 8); i > 0; --i) contents += once;
  if (!vantoki::fuzz::writeFile(path, contents.data(), contents.size())) {
    return 0;
  }
  const int32_t fileSize = static_cast<int32_t>(contents.size());

  std::FILE* model = std::fopen(path.c_str(), "rb");
  if (model == nullptr) return 0;
  vantoki::BufferedFilter filter;
  check(filter.open(path.c_str(), vantoki::kOpenRead) == 1, "open failed");

  std::vector<uint8_t> got;
  std::vector<uint8_t> expected;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: {
        uint32_t count = in.ConsumeBool()
                             ? in.ConsumeIntegralInRange<uint32_t>(0, 2100)
                             : in.PickValueInArray<uint32_t>(
                                   {1u, 1023u, 1024u, 1025u, 0x7FFFFFFFu,
                                    0x80000000u, 0xFFFFFFFFu});
        // Neither can deliver more than the file holds, so a buffer of the
        // file's size takes any count.
        got.assign(contents.size() + 1, 0xEE);
        expected.assign(contents.size() + 1, 0xEE);
        const int32_t n = filter.read(got.data(), count);
        const size_t m = std::fread(expected.data(), 1, count, model);
        check(n >= 0 && static_cast<size_t>(n) == m, "read counts differ");
        check(got == expected, "read bytes differ");
        break;
      }
      case 1: {
        const int c = std::fgetc(model);
        const uint8_t byte = filter.readByte();
        check(byte == (c == EOF ? 0 : c), "readByte differs");
        break;
      }
      case 2: {
        const uint8_t* shown = nullptr;
        const uint32_t n = filter.peek(&shown);
        expected.assign(n + 1, 0xEE);
        const size_t m = std::fread(expected.data(), 1, n + 1, model);
        if (n == 0) {
          check(m == 0, "peek shows nothing before the end");
          break;
        }
        check(m >= n && std::memcmp(shown, expected.data(), n) == 0,
              "peek shows other bytes");
        const uint32_t taken = in.ConsumeIntegralInRange<uint32_t>(0, n);
        filter.consume(taken);
        std::fseek(model, -static_cast<long>(m - taken), SEEK_CUR);
        break;
      }
      default: {
        const int32_t offset = chooseOffset(in, fileSize);
        const int32_t origin = in.ConsumeIntegralInRange(0, 3);
        const int32_t answer = filter.seek(offset, origin);
        if (origin == 3) {  // not an origin: answered 1, nothing moves
          check(answer == 1, "seek with another origin did not answer 1");
          break;
        }
        const int whence = origin == 0   ? SEEK_SET
                           : origin == 1 ? SEEK_CUR
                                         : SEEK_END;
        const int moved = std::fseek(model, offset, whence) == 0 ? 1 : 0;
        check(answer == moved, "seek answers differ");
        break;
      }
    }
  }
  filter.close();
  std::fclose(model);
  return 0;
}
