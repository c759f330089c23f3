// PNG layouts the decoder reads by different roads (8-bit rows inflated whole, RGB rows
// straight from libpng, RGBA rows split into colour and mask, interlaced passes): the same
// picture comes out of each.
#include "codec/Error.h"
#include "codec/PictureDecoders.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

using namespace framora;

namespace {

constexpr int W = 9, H = 7;  // odd sizes, so the Adam7 passes are uneven

std::uint8_t red(int x, int y) { return std::uint8_t(25 * x + y); }
std::uint8_t green(int x, int y) { return std::uint8_t(30 * y + x); }
std::uint8_t blue(int x, int y) { return std::uint8_t(50 * ((7 * x + 3 * y + x * y) % 5)); }  // coarse steps: row filters meet ties
bool hole(int x, int y) { return (x + 2 * y) % 5 == 0; }  // alpha 0 there, 200 elsewhere

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// How the rows are written: libpng's choice of row filters, or one for every row; the compressed
// rows in one IDAT chunk or in chunks of `idatBytes`.
struct Writing {
  int filters = PNG_ALL_FILTERS;
  std::size_t idatBytes = 0;
};

// The picture as a PNG of the colour type (RGB or RGBA, 8 or 16 bits), optionally interlaced.
std::vector<std::uint8_t> encode(int colorType, int depth, bool interlaced, Writing writing = {}) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, W, H, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, writing.filters);
  if (writing.idatBytes) png_set_compression_buffer_size(png, writing.idatBytes);
  png_write_info(png, info);
  const bool alpha = colorType == PNG_COLOR_TYPE_RGBA;
  const int channels = alpha ? 4 : 3, bytes = depth / 8;
  std::vector<std::uint8_t> image(std::size_t(W) * H * channels * bytes);
  std::vector<png_bytep> rows(H);
  for (int y = 0; y < H; ++y) {
    rows[y] = image.data() + std::size_t(y) * W * channels * bytes;
    for (int x = 0; x < W; ++x) {
      const std::uint8_t v[4] = {red(x, y), green(x, y), blue(x, y), std::uint8_t(hole(x, y) ? 0 : 200)};
      for (int c = 0; c < channels; ++c) {
        // 16 bits: just below v * 257, so that only rounding (not dropping the low byte) gives v back.
        const int wide = std::max(0, v[c] * 257 - 100);
        if (bytes == 1)
          rows[y][x * channels + c] = v[c];
        else {
          rows[y][(x * channels + c) * 2] = std::uint8_t(wide >> 8);
          rows[y][(x * channels + c) * 2 + 1] = std::uint8_t(wide);
        }
      }
    }
  }
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct Layout {
  const char* name;
  int colorType, depth;
  bool interlaced;
};

void expectPicture(const std::vector<std::uint8_t>& file, bool alpha) {
  const Bitmap b = DecodePng(file.data(), file.size());
  ASSERT_EQ(b.width(), W);
  ASSERT_EQ(b.height(), H);
  ASSERT_EQ(b.bitsPerPixel(), 24);
  EXPECT_EQ(b.transparent, alpha);
  ASSERT_EQ(b.mask.size(), alpha ? std::size_t(W) * H : 0u);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ASSERT_EQ(b.pixel(x, y), (Rgb{red(x, y), green(x, y), blue(x, y)})) << x << "," << y;
      if (alpha) {
        ASSERT_EQ(b.mask[std::size_t(y) * W + x] != 0, hole(x, y)) << x << "," << y;
      }
    }
}

class PngLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(PngLayoutTest, GivesThePictureAndItsMask) {
  const Layout& l = GetParam();
  expectPicture(encode(l.colorType, l.depth, l.interlaced), l.colorType == PNG_COLOR_TYPE_RGBA);
}

// Each row filter undone, on three and four bytes a pixel, and the rows split over many IDAT chunks.
TEST(PngRowsTest, EveryFilterAndChunkingGivesThePicture) {
  const struct {
    const char* name;
    Writing writing;
  } cases[] = {{"none", {PNG_FILTER_NONE}},   {"sub", {PNG_FILTER_SUB}},
               {"up", {PNG_FILTER_UP}},       {"average", {PNG_FILTER_AVG}},
               {"paeth", {PNG_FILTER_PAETH}}, {"small chunks", {PNG_ALL_FILTERS, 8}}};
  for (const auto& c : cases)
    for (const int colorType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA}) {
      SCOPED_TRACE(std::string(c.name) + (colorType == PNG_COLOR_TYPE_RGB ? " rgb" : " rgba"));
      expectPicture(encode(colorType, 8, false, c.writing), colorType == PNG_COLOR_TYPE_RGBA);
    }
}

// A wrong zlib checksum over sound chunks is read as before (libpng is told to skip that check).
TEST(PngRowsTest, WrongZlibChecksumStillGivesThePicture) {
  std::vector<std::uint8_t> file = encode(PNG_COLOR_TYPE_RGB, 8, false);
  const auto idat = std::search(file.begin(), file.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  const std::size_t length = std::size_t(idat[-4]) << 24 | std::size_t(idat[-3]) << 16 | idat[-2] << 8 | idat[-1];
  idat[4 + length - 1] ^= 0x01;  // the Adler-32's last byte
  const std::uint32_t crc = crc32(0, &idat[0], static_cast<uInt>(length + 4));
  for (int i = 0; i < 4; ++i) idat[4 + length + i] = std::uint8_t(crc >> (24 - 8 * i));
  expectPicture(file, false);
}

// An RGB picture with a transparent colour (tRNS) has a mask where that colour is.
TEST(PngRowsTest, TransparentColourGivesAMask) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color_16 key{0, 10, 20, 30, 0};
  png_set_tRNS(png, info, nullptr, 0, &key);
  png_write_info(png, info);
  std::uint8_t row[6] = {10, 20, 30, 11, 20, 30};
  png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  const Bitmap b = DecodePng(out.data(), out.size());
  EXPECT_TRUE(b.transparent);
  EXPECT_EQ(b.mask, (std::vector<std::uint8_t>{1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PngLayoutTest,
                         ::testing::Values(Layout{"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
                                           Layout{"rgb8_adam7", PNG_COLOR_TYPE_RGB, 8, true},
                                           Layout{"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
                                           Layout{"rgba8", PNG_COLOR_TYPE_RGBA, 8, false},
                                           Layout{"rgba8_adam7", PNG_COLOR_TYPE_RGBA, 8, true},
                                           Layout{"rgba16", PNG_COLOR_TYPE_RGBA, 16, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Data cut off inside the image rows is an error on every road, never a picture.
TEST_P(PngLayoutTest, CutOffRowsAreAnError) {
  const Layout& l = GetParam();
  std::vector<std::uint8_t> file = encode(l.colorType, l.depth, l.interlaced);
  file.resize(file.size() - 30);
  EXPECT_THROW(DecodePng(file.data(), file.size()), CodecError);
}

// A damaged byte in the compressed rows is an error, never a picture with wrong pixels.
TEST_P(PngLayoutTest, DamagedRowsAreAnError) {
  const Layout& l = GetParam();
  std::vector<std::uint8_t> file = encode(l.colorType, l.depth, l.interlaced);
  const auto idat = std::search(file.begin(), file.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_LT(idat + 12, file.end());
  idat[8] ^= 0x10;  // past the zlib header
  EXPECT_THROW(DecodePng(file.data(), file.size()), CodecError);
}

} // namespace
