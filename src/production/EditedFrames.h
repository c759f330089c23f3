#pragma once
// What the preview shows of the edited animation without building it: the frames of the edited
// sequence with their delays, and each one's picture on the canvas with the edits applied (the
// same EditTimeline and EditPicture the build runs), or before them (the crop is drawn on that).
#include "codec/RgbaImage.h"
#include "production/Edits.h"
#include "production/FrameEncoder.h"

#include <QString>

#include <vector>

namespace framora {

class EditedFrames {
public:
  // paths and delay cells (ms) of the rows; the canvas is the logical screen the build uses (0:
  // the picture's own size); the delays are kept as the encoder's rule keeps them (no boxes).
  // Duplicates are sought only when the edits ask for it (then every trimmed row is read once),
  // and not again when `previous` found them for the same rows, canvas, trim and threshold.
  EditedFrames(std::vector<QString> paths, const std::vector<QString>& delayCells, int canvasWidth,
               int canvasHeight, Edits edits, const DelayRule& rule, const EditedFrames* previous = nullptr);

  const std::vector<TimelineFrame>& frames() const { return timeline_; }
  int count() const { return static_cast<int>(timeline_.size()); }
  // Frame k of the edited sequence, edited; empty when its file does not load.
  RgbaImage picture(int k) const;
  // The row's picture on the canvas before any edit.
  RgbaImage canvas(int row) const;
  // The row frame k shows; -1 when there is none.
  int sourceOf(int k) const;
  // The frame of the edited sequence that shows `row` (the first such), or the nearest before it; 0 without frames.
  int frameOfRow(int row) const;

private:
  std::vector<QString> paths_;
  int width_, height_;
  Edits edits_;
  std::vector<TimelineFrame> timeline_;
  std::vector<bool> duplicate_;
};


} // namespace framora
