#pragma once
// How the video window and the screen recorder hand their frames to the frame list without
// knowing the main window.
#include "framelist/FrameRow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace framora {

struct VideoFrameList {
  QString folder;  // frame folder with trailing separator; empty when no line names one
  QList<FrameRow> rows;
  int count = 0;   // for the frame-count edit
  int width = 0, height = 0;  // for the size edits; 0 leaves them empty
};

// Receives the frames. The implementation resets the frame list first (so the width and
// height edits are empty), then sets the folder edit, the rows in order and the count edit.
class FrameListSink {
public:
  virtual ~FrameListSink() = default;
  virtual void replaceFrames(const QString& folder, const QList<FrameRow>& rows, int count) = 0;
  // The same with the size edits set from list.width and list.height when they are not 0.
  virtual void replaceFrameList(const VideoFrameList& list) { replaceFrames(list.folder, list.rows, list.count); }
};

inline constexpr int kAviInfoLineCount = 6;

// The frame list made from the window's list: the six info lines are skipped, every further
// line (at most 500) is a frame file path; the folder comes from the first line that has one.
// Nothing (nullopt) when there are no lines beyond the info lines.
std::optional<VideoFrameList> FramesFromListedLines(const QStringList& lines, int aviFrameDelay);

} // namespace framora
