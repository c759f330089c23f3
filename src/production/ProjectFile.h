#pragma once
// The project file (.framora): the whole working state as JSON with a version field: the
// rows, the folder, the size texts, the options, the encoder with its settings, and the edits.
// The template (.csv) stays as it is; this is the file that holds everything else too.
#include "framelist/FrameRow.h"
#include "production/GifBuilder.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace framora {

struct Project {
  QVector<FrameRow> rows;
  // Folder, size texts, options, encoder (bestGif, quality, lossless; the format is the
  // extension of outputName) and edits. Not saved: language; of outputName only the extension.
  BuildInputs inputs;
  bool operator==(const Project& other) const;
};

constexpr int kProjectVersion = 1;

// The JSON text, the same bytes for the same project.
QByteArray ProjectJson(const Project& project);
// Reads a project; empty when it is one, else a sentence saying what is wrong (a field named).
QString ReadProjectJson(const QByteArray& json, Project& project);

// Writes through a temporary file and a rename; the old file stays on failure. Empty on
// success, else the error naming the file.
QString SaveProjectFile(const QString& path, const Project& project);
QString LoadProjectFile(const QString& path, Project& project);

} // namespace framora
