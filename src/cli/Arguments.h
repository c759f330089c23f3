#pragma once
// The command line of framora-cli: one set of options for all commands; each command checks
// what it needs.
#include "codec/Bitmap.h"
#include "production/Edits.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace framora::cli {

struct Args {
  QStringList positional;
  QString output, templateFile, delay = QStringLiteral("500"), disposal = QStringLiteral("0"), size, max;
  std::optional<Rgb> transparent;
  bool loop = true, optimize = true, json = false, raw = false, delaySet = false, disposalSet = false;
  int threads = 0;  // 0: one per core
  int loops = 0;    // --loops: the loop block's count (0 = forever)
  bool loopsSet = false;
  int quality = -1;  // --quality 0..100 for lossy outputs; -1: the format's default
  bool lossless = false;  // --lossless (WebP)
  int width = 0, height = 0;  // --size
  // The best GIF writer: --best (all of it), or --palette octree|best and --shrink alone.
  bool best = false, shrink = false;
  QString palette;  // empty, "octree" or "best"
  std::uint64_t maxBytes = 0;  // --max-size with --best: the file at most this many bytes
  int fps = 0;      // --fps: build: every frame 1000/fps ms, the rounding carried; record: the capture rate
  // build: the shaping edits (cli/EditOptions.h), a project to build, a project to save
  Edits edits;
  QString project, saveProject;
  // record
  QString region, seconds, format, backend;
  bool cursor = false;
};

// Parses the options after the command word; an error text when they are not right.
QString parseArgs(const QStringList& in, Args& a);
// Options given to a command that has no use for them.
QString foreignOption(const Args& a, const QString& command);

} // namespace framora::cli
