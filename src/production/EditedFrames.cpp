/*
 * Holds the edited sequence the preview shows. The constructor parses the rows' delay cells and
 * finds duplicate rows when asked, or takes them over from a previous instance. It then builds the
 * timeline with EditTimeline and brings each delay onto the rule's unit and range. canvas and
 * picture load a row's file on demand and place it on the canvas, and picture also applies
 * EditPicture. sourceOf and frameOfRow map between edited frames and rows.
 */
#include "production/EditedFrames.h"

#include "codec/Picture.h"
#include "platform/Convert.h"

#include <QFile>

#include <algorithm>

namespace framora {

EditedFrames::EditedFrames(std::vector<QString> paths, const std::vector<QString>& delayCells, int canvasWidth,
                           int canvasHeight, Edits edits, const DelayRule& rule, const EditedFrames* previous)
    : paths_(std::move(paths)), width_(canvasWidth), height_(canvasHeight), edits_(std::move(edits)) {
  // At least 1, so the division by unit below never divides by zero.
  const int unit = std::max(1, rule.unitMs);
  std::vector<int> delays;
  // A cell that is not a number takes the rule's invalid value; the resize then drops extra cells
  // and gives rows without a cell that value too.
  for (const QString& cell : delayCells) delays.push_back(toInt(trimBlanks(cell)).value_or(rule.invalid * unit));
  delays.resize(paths_.size(), rule.invalid * unit);
  const bool sameSearch = previous && previous->paths_ == paths_ && previous->width_ == width_ &&
                          previous->height_ == height_ && previous->edits_.trimFirst == edits_.trimFirst &&
                          previous->edits_.trimLast == edits_.trimLast &&
                          previous->edits_.dedupeThreshold == edits_.dedupeThreshold;
  // The search reads every trimmed row, so it is reused when only rate, order, speed or picture
  // edits changed; with a threshold of -1, duplicate_ stays empty and EditTimeline ignores it.
  if (edits_.dedupeThreshold >= 0 && sameSearch) {
    duplicate_ = previous->duplicate_;
  } else if (edits_.dedupeThreshold >= 0) {
    duplicate_.assign(paths_.size(), false);
    const RowRange rows = TrimmedRows(edits_, static_cast<int>(paths_.size()));
    RgbaImage kept;
    for (int i = rows.first; i <= rows.last; ++i) {
      RgbaImage frame = canvas(i);
      // Each row is compared with the last row kept, not with the row just before it, and the
      // first trimmed row is always kept.
      if (i > rows.first && SameWithin(kept, frame, edits_.dedupeThreshold)) duplicate_[std::size_t(i)] = true;
      else kept = std::move(frame);
    }
  }
  timeline_ = EditTimeline(delays, edits_, duplicate_);
  // Rounds down to whole units, clamps them to the rule's range and turns them back into ms. With
  // a unit of 10 and a minimum of 2, 37 ms gives 3 units (30 ms), and 15 ms gives 1 unit, raised
  // to 2 (20 ms).
  for (TimelineFrame& f : timeline_) f.delayMs = std::clamp(f.delayMs / unit, rule.minimum, rule.maximum) * unit;
}

RgbaImage EditedFrames::canvas(int row) const {
  if (row < 0 || row >= static_cast<int>(paths_.size())) return {};
  try {
    Picture picture;
    picture.LoadFromFile(QFile::encodeName(paths_[std::size_t(row)]).toStdString());
    // A canvas side of 0 takes the picture's own side.
    const int w = width_ > 0 ? width_ : picture.Bitmap().width();
    const int h = height_ > 0 ? height_ : picture.Bitmap().height();
    return PlaceOnCanvas(picture.Bitmap(), w, h);
  } catch (const std::exception&) {
    return {};
  }
}

RgbaImage EditedFrames::picture(int k) const {
  RgbaImage frame = canvas(sourceOf(k));
  // An empty canvas is passed on without editing.
  if (frame.pixels.empty()) return frame;
  try {
    return EditPicture(std::move(frame), edits_, k);
  } catch (const std::exception&) {
    return {};
  }
}

int EditedFrames::sourceOf(int k) const {
  return k >= 0 && k < count() ? timeline_[std::size_t(k)].source : -1;
}

int EditedFrames::frameOfRow(int row) const {
  // The timeline may be reversed or yo-yo, so every frame is scanned. It returns the first frame
  // showing the row, else the last frame seen with a lower row: sources 0, 2, 4 and row 3 give
  // frame 1.
  int best = 0;
  for (int k = 0; k < count(); ++k) {
    if (timeline_[std::size_t(k)].source == row) return k;
    if (timeline_[std::size_t(k)].source < row) best = k;
  }
  return best;
}

} // namespace framora
