#pragma once
// The best GIF writer (codec/BestGif.h) as a frame encoder: the first pass gathers the clip's
// colours, each frame is reduced on the build's workers, laid out in order, and every frame's
// image data is compressed on the workers before the file is written.
#include "codec/BestGif.h"
#include "production/FrameEncoder.h"
#include "production/FramePipeline.h"

#include <memory>
#include <optional>

namespace framora {

class ScratchFile;

class BestGifEncoder final : public FrameEncoder {
public:
  // options.width, height and loop come from begin().
  explicit BestGifEncoder(const BestGifOptions& options);
  ~BestGifEncoder() override;
  QString extension() const override { return QStringLiteral("gif"); }
  void begin(const FrameEncoderSettings& settings) override;
  bool wantsFirstPass() const override { return options_.palette == PaletteKind::Best; }
  void look(const RgbaImage& frame) override { analysis_->Add(frame); }
  void endFirstPass() override;
  std::shared_ptr<FrameWork> prepare(const Picture& picture, const RgbaImage& canvas) const override;
  bool keeps(int index) const override { return layout_->Kept(index); }
  std::shared_ptr<FrameWork> prepareKept(int index) const override;
  void add(EncoderFrame frame) override;
  void finish(const QString& path) override;
  int framesWritten() const override { return framesWritten_; }

private:
  void startLayout(ClipAnalysisResult analysis);
  // Every `every`th frame encoded at `quality`. What they show is added to `shown` (may be
  // null), frame after frame.
  std::vector<std::vector<std::uint8_t>> encodeFrames(const std::vector<PlacedFrame>& placed, int quality, int every,
                                                      ShownColours* shown = nullptr) const;
  ShownColours newShown() const;
  // The clip's table as written: fitted to what the frames show (FittedTable).
  std::vector<Rgb> tableFor(const ShownColours& shown) const;
  std::vector<std::uint8_t> assemble(const std::vector<std::vector<std::uint8_t>>& encoded, const ShownColours& shown) const;
  std::vector<std::uint8_t> fitted(std::vector<PlacedFrame>& placed) const;
  // Without a size to fit: the frames the layout is done with are compressed beside the layout
  // and go to a scratch file in order (all that remain when `last`), so that memory does not grow
  // with the clip.
  void encodeFinished(bool last);

  BestGifOptions options_;
  FrameEncoderSettings settings_;
  std::optional<ClipAnalysis> analysis_;
  std::optional<FrameReducer> reducer_;
  std::optional<FrameLayout> layout_;
  int framesWritten_ = 0;
  // A frame compressed beside the layout: what it shows is added to shown_ in order.
  struct Encoded {
    PlacedFrame frame;
    std::vector<std::uint8_t> bytes, written;
  };
  std::unique_ptr<ScratchFile> encoded_;  // the compressed frames so far, when not fitting a size
  std::optional<ShownColours> shown_;     // of the frames in encoded_
  std::optional<OrderedJobs<Encoded>> jobs_;  // compressing frames for it (ends before the reducer goes)
};

} // namespace framora
