#pragma once
// One row of the frame list as text, the way the grid shows it; also what the video window and
// the screen recorder hand over.
#include <QString>

namespace framora {

struct FrameRow {
  QString fileName;  // without folder
  QString delay;     // milliseconds, decimal
  QString disposal;  // "0".."3"
  bool operator==(const FrameRow&) const = default;
};

} // namespace framora
