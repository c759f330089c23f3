#pragma once
// The best GIF writer (codec/BestGif.h) as a frame encoder: the first pass gathers the clip's
// colours, each frame is reduced on the build's workers, laid out in order, and every frame's
// image data is compressed on the workers before the file is written.
#include "codec/BestGif.h"
#include "production/FrameEncoder.h"
#include "production/FramePipeline.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <sys/types.h>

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
  bool look(const RgbaImage& frame) override { return analysis_->Add(frame); }
  void endFirstPass() override;
  std::shared_ptr<FrameWork> prepare(int index, const Picture& picture, const RgbaImage& canvas) const override;
  bool keeps(int index) const override { return layout_->Kept(index); }
  std::shared_ptr<FrameWork> prepareKept(int index) const override;
  void add(EncoderFrame frame) override;
  void finish(const QString& path) override;
  int framesWritten() const override { return framesWritten_; }

private:
  void startLayout(ClipAnalysisResult analysis);
  // Frames 0, every, 2 every, ... of `count`, each got by `frame` on a worker, encoded at
  // `quality`. What they show is added to `shown` (may be null), frame after frame.
  std::vector<std::vector<std::uint8_t>> encodeFrames(std::size_t count,
                                                      const std::function<PlacedFrame(std::size_t)>& frame,
                                                      int quality, int every, ShownColours* shown = nullptr) const;
  ShownColours newShown(int quality) const;  // for frames encoded at this quality
  // The clip's table as written: fitted to what the frames show (FittedTable).
  std::vector<Rgb> tableFor(const ShownColours& shown) const;
  // Without a size to fit: the frames the layout is done with are compressed beside the layout
  // and go to the scratch file in order (all that remain when `last`), so that memory does not
  // grow with the clip.
  void encodeFinished(bool last);
  // Fitting a size: the laid-out frames wait in a scratch file of their own, each read back as
  // it is encoded again.
  void placeFinished(const std::vector<PlacedFrame>& frames);
  PlacedFrame placedFrame(std::size_t index) const;
  std::size_t placedCount() const { return placedAt_.size() - 1; }
  // All placed frames encoded at `quality` into the encoded frames' scratch file, what they show
  // into shown_; their sizes.
  std::vector<std::uint64_t> encodePlaced(int quality);
  // Leaves the frames at the highest quality whose file fits in the encoded frames' scratch file.
  void fit();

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
  std::unique_ptr<ScratchFile> encoded_;  // the compressed frames
  std::optional<ShownColours> shown_;     // what the frames in encoded_ show
  std::unique_ptr<ScratchFile> placed_;   // fitting a size: the laid-out frames
  std::vector<off_t> placedAt_{0};        // where each of them starts, and where the last ends
  std::optional<OrderedJobs<Encoded>> jobs_;  // compressing frames for encoded_ (ends before the reducer goes)
};

} // namespace framora
