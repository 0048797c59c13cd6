// The graphics libraries on the host, under the sanitizers: a label drawn with Cairo and
// FreeType from the full CJK collection, a PNG decoded by libpng, streams unpacked by zlib
// and by the LZMA decoder. Prints one line a check and "N passed, N failed" last.
//
//     gfx_host_check FONT.ttc FIXTURES_DIR

#include <LzmaDec.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/qemu/probes/gfx/label.h"

namespace {

// Feeds a font and three fixture files through the label, PNG, zlib and LZMA code and turns the
// outcome into an exit status. Each group of checks first takes good input and compares the result
// with known values, then takes bad input that must be refused or at least not pass for the good.
// Check keeps the two counters that main prints and judges at the end. Unreadable input ends the
// run with status 2 before the first check, so status 1 means that a check failed.
int passed = 0;
int failed = 0;

// Does not stop on a failure; a caller whose next steps need the result has to return by itself.
// The conditional yields the counter itself, not a copy, so the increment reaches it.
void Check(bool ok, const char* what, const std::string& detail = {}) {
  std::printf("%s: %s%s%s\n", ok ? "ok" : "FAILED", what, detail.empty() ? "" : " - ", detail.c_str());
  ++(ok ? passed : failed);
}

// A file that cannot be opened gives an empty vector, just as an empty file does, and main refuses
// both.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    std::uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
  }
  return bytes;
}

std::string Counts(const gfxprobe::LabelResult& r) {
  return "changed " + std::to_string(r.changedPixels) + ", edge " + std::to_string(r.partialPixels) + ", solid " +
         std::to_string(r.foregroundPixels);
}

void CheckLabel(const std::vector<std::uint8_t>& font) {
  constexpr int kWidth = 240;
  constexpr int kHeight = 48;
  // Rows are 240 * 4 = 960 bytes with no padding, which is why the loop below may index with y *
  // kWidth + x.
  std::vector<std::uint32_t> buffer(kWidth * kHeight);
  const gfxprobe::Pixels pixels = {buffer.data(), kWidth, kHeight, kWidth * 4};
  const gfxprobe::LabelStyle style = {0xFF101418, 0xFFF2F5F7, 24, 8, 32};

  const auto label = gfxprobe::DrawLabel(pixels, font, "Setup 123", style);
  Check(label.has_value(), "label drawn from the collection's first face");
  if (!label) return;
  // 9 glyphs at 24 px cover a few hundred pixels; anti-aliasing leaves a grey rim on every
  // curve, and the stems of "1" and "p" stay solid.
  Check(label->changedPixels > 400 && label->partialPixels > 150 && label->foregroundPixels > 50,
        "label is anti-aliased text", Counts(*label));
  // Premultiplied and opaque, every pixel has alpha 255 and channels within the two colours.
  bool inside = true;
  for (std::uint32_t pixel : buffer) {
    // Green stands for the other channels: it is 0x14 in the background and 0xF5 in the text
    // colour, and blending the two cannot leave that range.
    const int green = (pixel >> 8) & 0xFF;
    inside = inside && (pixel >> 24) == 0xFF && green >= 0x14 && green <= 0xF5;
  }
  Check(inside, "label pixels stay between background and text colour");
  // Nothing may land left of the pen or below the descenders.
  int stray = 0;
  // The pen starts at x 8 with the baseline at 32, so this allows one pixel to the left for a soft
  // edge and 8 rows below for the descenders.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (buffer[y * kWidth + x] != style.background && (x < 7 || y > 40)) ++stray;
  Check(stray == 0, "label stays in its box", std::to_string(stray) + " stray pixels");

  // DrawLabel repaints the background first, so the earlier text in the buffer does not count as
  // changed.
  const auto blank = gfxprobe::DrawLabel(pixels, font, "", style);
  Check(blank && blank->changedPixels == 0, "empty label changes nothing");
  const std::vector<std::uint8_t> notAFont(512, 0x5A);
  Check(!gfxprobe::DrawLabel(pixels, notAFont, "Setup 123", style), "bytes that are no font are refused");
}

// The fixture's pixels, straight alpha, as make_fixtures.py wrote them.
constexpr std::uint8_t kFixture[2][3][4] = {
    {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}},
    {{16, 20, 24, 255}, {28, 236, 254, 255}, {242, 245, 247, 64}},
};

void CheckPng(const std::vector<std::uint8_t>& file) {
  png_image image = {};
  // libpng's simplified API wants the structure zeroed and the version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  const bool header = png_image_begin_read_from_memory(&image, file.data(), file.size()) != 0;
  Check(header && image.width == 3 && image.height == 2, "PNG header read",
        std::to_string(image.width) + "x" + std::to_string(image.height));
  if (!header) return;
  // Set after the header is read, because that call stores the file's own format here. Asking for
  // BGRA makes libpng convert, and the buffer size below follows from it: 3 * 2 * 4 = 24 bytes.
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> bgra(PNG_IMAGE_SIZE(image));
  const bool decoded = png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr) != 0;
  Check(decoded, "PNG decoded", decoded ? "" : image.message);
  if (!decoded) return;
  int wrong = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* got = &bgra[(y * 3 + x) * 4];
      // The table is in R,G,B,A order and the decoded bytes in B,G,R,A, so indices 0 and 2 are
      // compared crosswise.
      const std::uint8_t* want = kFixture[y][x];
      // A fully transparent pixel has no colour worth comparing.
      if (got[3] != want[3] || (want[3] != 0 && (got[0] != want[2] || got[1] != want[1] || got[2] != want[0]))) ++wrong;
    }
  Check(wrong == 0, "PNG pixels in B,G,R,A order", std::to_string(wrong) + " of 6 differ");

  std::vector<std::uint8_t> damaged = file;
  // IEND takes the last 12 bytes and the checksum of the chunk before it 4 more, so 20 from the
  // end falls on data.
  damaged[damaged.size() - 20] ^= 0xFF;  // inside the image data, before IEND
  png_image again = {};
  again.version = PNG_IMAGE_VERSION;
  // The damage may show at either step, and a refusal at the first one means the second must not
  // run.
  bool refused = png_image_begin_read_from_memory(&again, damaged.data(), damaged.size()) == 0;
  if (!refused) {
    again.format = PNG_FORMAT_BGRA;
    refused = png_image_finish_read(&again, nullptr, bgra.data(), 0, nullptr) == 0;
  }
  png_image_free(&again);
  Check(refused, "damaged PNG refused");
}

// 19 characters, 200 times, make 3800 bytes. The zlib and LZMA fixtures must unpack to exactly
// this text.
std::string FixtureText() {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "gfx probe: inflate ";
  return text;
}

void CheckInflate(const std::vector<std::uint8_t>& stream) {
  const std::string expected = FixtureText();
  // The 16 spare bytes let a slightly overlong result show as a wrong length.
  std::vector<std::uint8_t> out(expected.size() + 16);
  // Goes in as the room in the buffer and comes back as the bytes written, so it is set again
  // before the second call.
  uLongf length = out.size();
  const int status = uncompress(out.data(), &length, stream.data(), stream.size());
  // The length is compared before memcmp runs, which keeps the comparison within the expected
  // text.
  Check(status == Z_OK && length == expected.size() && std::memcmp(out.data(), expected.data(), length) == 0,
        "zlib stream inflated", "status " + std::to_string(status) + ", " + std::to_string(length) + " bytes");

  std::vector<std::uint8_t> damaged = stream;
  damaged[damaged.size() / 2] ^= 0x55;
  length = out.size();
  Check(uncompress(out.data(), &length, damaged.data(), damaged.size()) != Z_OK, "damaged zlib stream refused");
}

void* LzmaAlloc(void*, size_t size) { return std::malloc(size); }
void LzmaFree(void*, void* address) { std::free(address); }

// Unpacks the raw LZMA layout: properties, 64-bit length (all ones when the stream ends
// with a marker instead), stream.
std::optional<std::string> Unlzma(std::span<const std::uint8_t> file) {
  // 5 bytes of properties and 8 of length make 13.
  constexpr size_t kHeader = LZMA_PROPS_SIZE + 8;
  constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  constexpr std::uint64_t kLimit = 1u << 20;
  if (file.size() < kHeader) return std::nullopt;
  std::uint64_t length = 0;
  // The length is little-endian, so the loop starts at the highest byte: D8 0E followed by zeros
  // gives 0x0ED8, or 3800.
  for (int i = 7; i >= 0; --i) length = (length << 8) | file[LZMA_PROPS_SIZE + i];
  // Tested before the allocation, so a wrong header cannot ask for more than 1 MiB.
  if (length != kUnknown && length > kLimit) return std::nullopt;
  std::string out(length == kUnknown ? kLimit : length, '\0');
  // Both sizes go in as limits and come back as the amounts produced and consumed.
  SizeT outLength = out.size();
  SizeT inLength = file.size() - kHeader;
  ELzmaStatus status;
  ISzAlloc alloc = {LzmaAlloc, LzmaFree};
  const SRes result = LzmaDecode(reinterpret_cast<Byte*>(out.data()), &outLength, file.data() + kHeader, &inLength,
                                 file.data(), LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &alloc);
  // With an unknown length only the end marker proves that the stream is complete; with a known
  // one the output has to be full.
  const bool ended = length == kUnknown ? status == LZMA_STATUS_FINISHED_WITH_MARK : outLength == length;
  if (result != SZ_OK || !ended) return std::nullopt;
  // Cuts the 1 MiB buffer of the unknown case down to what was unpacked.
  out.resize(outLength);
  return out;
}

void CheckLzma(const std::vector<std::uint8_t>& file) {
  const auto text = Unlzma(file);
  Check(text && *text == FixtureText(), "LZMA stream unpacked", text ? std::to_string(text->size()) + " bytes" : "");
  std::vector<std::uint8_t> damaged = file;
  damaged[damaged.size() / 2] ^= 0x55;
  const auto garbled = Unlzma(damaged);
  // This layout carries no checksum, so a damaged stream may still decode to something; it only
  // must not yield the same text.
  Check(!garbled || *garbled != FixtureText(), "damaged LZMA stream does not pass for the text");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT FIXTURES_DIR\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> font = ReadFile(argv[1]);
  const std::string fixtures = argv[2];
  const std::vector<std::uint8_t> png = ReadFile(fixtures + "/fixture.png");
  const std::vector<std::uint8_t> stream = ReadFile(fixtures + "/fixture.z");
  const std::vector<std::uint8_t> lzma = ReadFile(fixtures + "/fixture.lzma");
  if (font.empty() || png.empty() || stream.empty() || lzma.empty()) {
    std::fprintf(stderr, "gfx_host_check: cannot read the font or the fixtures\n");
    return 2;
  }
  CheckLabel(font);
  CheckPng(png);
  CheckInflate(stream);
  CheckLzma(lzma);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
