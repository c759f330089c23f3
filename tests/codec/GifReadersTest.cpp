// Every GIF reader on the same damaged and hostile files: no crash, no hang, bounded work,
// and the outcome each reader is meant to give.
#include "GifReaders.h"
#include "codec/Picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace framora;
using namespace framora::test;

namespace {

// Cut a valid animation at every byte: each reader reports an error or a warning (or marks
// damaged data), and none crashes or hangs.
TEST(GifReaders, TruncationSweep) {
  const auto full = animation();
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::vector<std::uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));

    GIFImage model;
    const auto m = readModel(bytes, model);
    EXPECT_TRUE(m.error || !m.warnings.empty());

    PreviewGIFImage preview;
    bool previewError = false;
    try { preview.LoadFromMemory(bytes.data(), bytes.size()); } catch (const CodecError&) { previewError = true; }
    for (int i = 0; i < preview.Count(); ++i) (void)preview.Frames(i).Bitmap();
    EXPECT_TRUE(previewError || preview.Truncated() || preview.Corrupted());

    GifPicture picture;
    bool pictureError = false;
    try { picture.LoadFromMemory(bytes.data(), bytes.size()); } catch (const CodecError&) { pictureError = true; }
    EXPECT_TRUE(pictureError || !picture.Warnings().empty());
  }
}

// Headers that claim huge pictures or thousands of frames end quickly with a clear error or a
// bounded result, never gigabytes of memory.
TEST(GifReaders, HostileHeadersStayBounded) {
  GifBytes huge;  // one 0 x 0 image on a 65535 x 65535 screen: the image takes the screen's size
  huge.header(65535, 65535).raw({0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x4C, 0x01, 0}).trailer();
  GifBytes many;  // 5000 empty images on a 4000 x 4000 screen
  many.header(4000, 4000);
  for (int i = 0; i < 5000; ++i) many.raw({0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0});
  many.trailer();

  for (const auto* bytes : {&huge.bytes, &many.bytes}) {
    GIFImage model;
    const auto m = readModel(*bytes, model);
    ASSERT_TRUE(m.error);
    EXPECT_EQ(*m.error, "TooLarge");

    GifPicture picture;
    EXPECT_THROW({ picture.LoadFromMemory(bytes->data(), bytes->size()); (void)picture.ToBitmap(); }, CodecError);
  }

  PreviewGIFImage preview;
  try { preview.LoadFromMemory(huge.bytes.data(), huge.bytes.size()); ADD_FAILURE(); }
  catch (const CodecError& e) { EXPECT_STREQ(e.what(), "FrameTooLargeToDecode"); }
  EXPECT_EQ(preview.Count(), 0) << "the frame that failed is removed";

  preview.LoadFromMemory(many.bytes.data(), many.bytes.size());
  EXPECT_EQ(preview.Count(), 5000);
  EXPECT_TRUE(preview.Frames(0).Decoded());
  EXPECT_FALSE(preview.Frames(4999).Decoded()) << "only the first frame is decoded at load";
  EXPECT_TRUE(preview.Frames(0).Corrupted()) << "no pixels in the data";
}

// What a reader made of a file, in one line: its error, or its frames with the first warning
// (model, picture) or the preview's truncated and corrupted marks after decoding every frame.
std::string ModelOutcome(const std::vector<std::uint8_t>& bytes) {
  GIFImage model;
  const ModelResult m = readModel(bytes, model);
  if (m.error) return "error: " + *m.error;
  return std::to_string(m.frames) + " frames" + (m.warnings.empty() ? "" : ", warning: " + m.warnings.front());
}

std::string PreviewOutcome(const std::vector<std::uint8_t>& bytes) {
  PreviewGIFImage preview;
  try {
    preview.LoadFromMemory(bytes.data(), bytes.size());
    for (int i = 0; i < preview.Count(); ++i) (void)preview.Frames(i).Bitmap();
  } catch (const CodecError& e) {
    return std::string("error: ") + e.what();
  }
  return std::to_string(preview.Count()) + " frames" + (preview.Truncated() ? ", truncated" : "") +
         (preview.Corrupted() ? ", corrupted" : "");
}

std::string PictureOutcome(const std::vector<std::uint8_t>& bytes) {
  GifPicture picture;
  try {
    picture.LoadFromMemory(bytes.data(), bytes.size());
    (void)picture.ToBitmap();
  } catch (const CodecError& e) {
    return std::string("error: ") + e.what();
  }
  return std::to_string(picture.Images().size()) + " frames" +
         (picture.Warnings().empty() ? "" : std::string(", warning: ") + to_string(picture.Warnings().front()));
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each damaged or hostile file through all three readers, with the outcome each one is meant
// to give: the model and the picture walk strictly (German and English words), the preview
// reader is lenient and tolerates damaged image data.
TEST(GifReaders, HostileInputsGiveEachReaderItsOwnOutcome) {
  const auto start = [] { return GifBytes().header(4, 2); };
  const auto frame = [](GifBytes g, int codeSize = 2) {
    return g.gce(10).image(0, 0, 4, 2, ramp(8), codeSize);
  };
  const std::vector<std::uint8_t> whole = frame(start()).trailer().bytes;
  const std::vector<std::uint8_t> image = frame(start()).bytes;  // no trailer
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* model;
    const char* preview;
    const char* picture;
  };
  const Row rows[] = {
      {"empty file", {}, "error: PrematureEnd", "error: PrematureEnd", "error: PrematureEnd"},
      {"cut in the screen descriptor", GifBytes().text("GIF89a").raw({4, 0, 2}).bytes,
       "error: PrematureEnd", "error: PrematureEnd", "error: PrematureEnd"},
      {"cut in the image data", std::vector<std::uint8_t>(whole.begin(), whole.end() - 5),
       "1 frames, warning: PrematureEnd", "1 frames, truncated, corrupted",
       "1 frames, warning: PrematureEnd"},
      {"no trailer", image, "1 frames, warning: BadTrailer", "1 frames, truncated",
       "1 frames, warning: BadTrailer"},
      {"zero size screen and image", GifBytes().header(0, 0).image(0, 0, 0, 0, {}).trailer().bytes,
       "0 frames, warning: ImageExceedsScreen", "1 frames",
       "1 frames, warning: ImageExceedsScreen"},
      {"huge image", GifBytes().header(4, 2).raw({0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0}).trailer().bytes,
       "error: TooLarge", "error: FrameTooLargeToDecode", "error: TooLarge"},
      {"code size 13", frame(start(), 13).trailer().bytes, "1 frames, warning: BadData",
       "1 frames, corrupted", "1 frames, warning: BadData"},
      {"code size 10", frame(start(), 10).trailer().bytes, "1 frames", "1 frames, corrupted", "1 frames"},
      {"endless extension", Concat({start().bytes, {0x21, 0xFE, 5, 'a', 'b', 'c', 'd', 'e', 5, 'x'}}),
       "error: PrematureEnd", "error: PrematureEnd", "error: PrematureEnd"},
      {"graphic control block cut off", Concat({start().bytes, {0x21, 0xF9, 4, 0}}),
       "1 frames, warning: PrematureEnd", "error: PrematureEnd",
       "0 frames, warning: PrematureEnd"},
      {"unknown extension label", frame(start().raw({0x21, 0x99, 0})).trailer().bytes,
       "error: UnknownExtension: 99", "error: UnknownExtension: 99",
       "error: UnknownExtension: 99"},
      {"short application identifier", frame(start().raw({0x21, 0xFF, 3, 'a', 'b', 'c', 0})).trailer().bytes,
       "error: AppBlockSize", "1 frames",
       "error: AppBlockSize"},
      {"byte starting no block", Concat({image, {0x77}}), "1 frames, warning: UnknownBlockType",
       "1 frames, truncated", "1 frames, warning: UnknownBlockType"},
      {"stray byte after an extension", Concat({start().gce(10).bytes, {0x77}}), "error: BadData",
       "0 frames, truncated", "error: BadData"},
      {"4 bytes before the signature", Concat({{'x', 'x', 'x', 'x'}, whole}), "1 frames",
       "error: UnknownVersion", "1 frames"},
      {"version 90a", frame(GifBytes().header(4, 2, 1, 0, "GIF90a")).trailer().bytes, "1 frames",
       "error: UnknownVersion", "1 frames"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ModelOutcome(r.bytes), r.model);
    EXPECT_EQ(PreviewOutcome(r.bytes), r.preview);
    EXPECT_EQ(PictureOutcome(r.bytes), r.picture);
  }
}

} // namespace

// The same problem is each reader's own: the words above the codec depend on who raised it.
TEST(GifReaders, EachReaderPassesOnItsProblemsAsItsOwn) {
  const std::vector<std::uint8_t> cut = GifBytes().header(2, 2).raw({0x2C, 0, 0}).bytes;
  const auto originOf = [](auto&& load) -> std::optional<ErrorOrigin> {
    try {
      load();
    } catch (const CodecError& e) {
      EXPECT_EQ(e.code(), ErrorCode::PrematureEnd);
      return e.origin();
    }
    return std::nullopt;
  };
  GIFImage model;
  std::istringstream in(std::string(cut.begin(), cut.end()));
  EXPECT_EQ(originOf([&] { model.LoadFromStream(in); }), ErrorOrigin::Model);
  Picture picture;
  EXPECT_EQ(originOf([&] { picture.LoadFromMemory(cut.data(), cut.size(), Picture::Kind::Gif); }), ErrorOrigin::PictureLoader);
  PreviewGIFImage preview;
  EXPECT_EQ(originOf([&] { preview.LoadFromMemory(cut.data(), cut.size()); }), ErrorOrigin::Preview);
}
