/*
 * Turns a build command line into frame rows and BuildInputs, runs GifBuilder on them and maps its
 * result to an exit code. The rows come from one of three sources: a saved project, a template
 * file, or frame files named on the command line. Each source refuses the options it supplies
 * itself. BuildProgress follows the build through the observer hooks, puts the current frame file
 * in front of errors and collects delay notices, which are printed only after the build returns. A
 * project can then be saved from the rows and inputs that built the file.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "framelist/FrameListEditor.h"
#include "platform/Convert.h"
#include "platform/TextFile.h"
#include "production/FrameEncoder.h"
#include "production/GifBuilder.h"
#include "production/ProductionTexts.h"
#include "production/ProjectFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace framora::cli {

namespace {

// The deepest folder holding all files (absolute paths).
QString commonFolder(const QStringList& files) {
  // Precondition: files is not empty. Climbs one folder at a time until each file's folder equals
  // common or lies below it; for /a/b/c/x.png and /a/d/y.png common starts at /a/b/c and the
  // second file takes it up to /a.
  QString common = QFileInfo(files.first()).absolutePath();
  for (const QString& f : files) {
    const QString dir = QFileInfo(f).absolutePath();
    // The separator is appended so that /a/bc is not taken as lying inside /a/b; a root that
    // already ends in '/' is used as it stands.
    while (!(dir == common || dir.startsWith(common.endsWith(u'/') ? common : common + u'/')))
      common = QFileInfo(common).path();
  }
  return common;
}

// Names the frame being read in front of errors that do not name it; counts frames on a terminal;
// gathers the delay notices into one line each instead of one per frame.
class BuildProgress : public BuildObserver {
public:
  BuildProgress(ConsolePrompter& prompter, const FrameListModel& rows, QString folder)
      : prompter_(prompter), rows_(rows), folder_(std::move(folder)), print_(progressPrinter(prompter, "frame")) {}
  // done indexes the frame now being read, so its file becomes the error prefix; once done reaches
  // total or runs past the rows, the prefix is cleared.
  void progress(int done, int total) override {
    prompter_.errorFile =
        done < total && done < rows_.rowCount() ? folder_ + rows_.cell(done, FrameListModel::FileColumn) : QString();
    if (print_) print_(done, total);
  }
  bool delayAdjusted(int row, DelayNotice notice, const QString& text) override {
    // Notices with the same text share one Tally, so one line is printed for each distinct text
    // with the 1-based rows it hit; returning true lets the build go on.
    Tally& t = notices_[text];
    t.notice = notice;
    t.rows.append(row + 1);
    return true;
  }
  // One line per notice; true when a delay was no number (the build used its replacement).
  bool printNotices() {
    bool invalid = false;
    for (auto it = notices_.cbegin(); it != notices_.cend(); ++it) {
      const QList<int>& rows = it->rows;
      // QMap keeps the texts sorted, so the lines come out in text order rather than in the order
      // the notices arrived.
      QString which = rows.size() == 1 ? QStringLiteral("frame %1").arg(rows.first())
                                       : QStringLiteral("%1 frames").arg(rows.size());
      if (it->notice == DelayNotice::Invalid) {
        invalid = true;
        QStringList numbers;
        // At most ten row numbers are listed: twelve invalid rows show the first ten numbers and
        // then an ellipsis.
        for (int i = 0; i < std::min<qsizetype>(rows.size(), 10); ++i) numbers << QString::number(rows.at(i));
        if (rows.size() > 10) numbers << QStringLiteral("\u2026");
        prompter_.print(QStringLiteral("warning: %1 (%2 %3; 5000 ms used)")
                            .arg(it.key(), rows.size() == 1 ? QStringLiteral("frame") : QStringLiteral("frames"),
                                 numbers.join(QStringLiteral(", "))));
      } else {
        // Other notices name only the single frame or the count of frames.
        prompter_.print(QStringLiteral("%1 (%2)").arg(it.key(), which));
      }
    }
    return invalid;
  }

private:
  struct Tally {
    DelayNotice notice{};
    QList<int> rows;
  };
  ConsolePrompter& prompter_;
  const FrameListModel& rows_;
  QString folder_;
  std::function<void(int, int)> print_;
  QMap<QString, Tally> notices_;
};

// The first row without a file name that has named rows after it: the build ends the list
// there, which a template made by hand may not mean. -1 when there is none.
int gapInRows(const FrameListModel& rows) {
  // Example: rows used, empty, used give 1; rows that are empty only at the end give -1, as no
  // frame after them is lost.
  int gap = -1;
  for (int r = 0; r < rows.rowCount(); ++r) {
    if (!rows.inUse(r)) {
      if (gap < 0) gap = r;
    } else if (gap >= 0) {
      // Only an empty row followed by a used one counts; a run of empty rows at the end lets the
      // loop finish and return -1.
      return gap;
    }
  }
  return -1;
}

} // namespace

int runBuild(const QStringList& argv) {
  Args a;
  // The checks run in order (parse errors, the output name, options foreign to build, then the
  // edits' own check), all before any file is read.
  if (const QString err = parseArgs(argv, a); !err.isEmpty()) return usageError(err);
  if (a.output.isEmpty()) {
    QStringList others;
    // The hint lists the extensions of every non-GIF output format, each with a leading dot.
    for (const OutputFormat& f : OutputFormats())
      if (!f.gif)
        for (const QString& e : f.extensions) others << QStringLiteral(".") + e;
    return usageError(QStringLiteral("build needs -o OUT.gif (or %1)").arg(others.join(QStringLiteral(", "))));
  }
  // A trailing slash is refused even when no such folder exists yet.
  if (a.output.endsWith(u'/') || QFileInfo(a.output).isDir())
    return usageError(QStringLiteral("-o needs a file name, not the folder \"%1\"").arg(quoted(a.output)));
  if (const QString err = foreignOption(a, QStringLiteral("build")); !err.isEmpty()) return usageError(err);

  if (const QString err = EditsError(a.edits); !err.isEmpty()) return usageError(err);

  FrameListEditor editor;
  ConsolePrompter prompter;
  bool rowsLeftOut = false;
  BuildInputs in;
  in.wording = Wording::Shell();
  in.loop = a.loop;
  in.loopCount = a.loops;
  in.optimize = a.optimize;
  if (a.transparent) {
    in.transparent = true;
    in.transparentColour = *a.transparent;
  }
  std::optional<Project> project;
  // A project supplies every frame and encoding option, so any of these options given with it is a
  // usage error rather than being ignored.
  if (!a.project.isEmpty()) {
    // The project holds the frames, the options, the encoder and the edits.
    if (!a.positional.isEmpty() || !a.templateFile.isEmpty() || a.delaySet || a.disposalSet || !a.size.isEmpty() ||
        a.fps || !a.edits.isNone() || a.best || a.shrink || !a.palette.isEmpty() || a.transparent || !a.loop ||
        a.loopsSet || !a.optimize || a.quality >= 0 || a.lossless)
      return usageError(QStringLiteral("--project gives the frames, options, encoder and edits: give only -o and --threads"));
    project.emplace();
    if (const QString err = LoadProjectFile(a.project, *project); !err.isEmpty()) {
      printErr(QStringLiteral("framora-cli: error: ") + err);
      return ExitUnreadable;
    }
    // Only the rows are taken here; the project's inputs replace in after the options below have
    // been filled in.
    editor.model().setRows(project->rows);
  } else if (!a.templateFile.isEmpty()) {
    if (!a.positional.isEmpty()) return usageError(QStringLiteral("give either --template or frame files, not both"));
    if (a.delaySet || a.disposalSet || !a.size.isEmpty() || a.fps)
      return usageError(QStringLiteral("--delay, --disposal, --fps and --size come from the template"));
    TextBuffer buffer;
    try {
      buffer.load(a.templateFile);
    } catch (const FileError& e) {
      printErr(QStringLiteral("framora-cli: error: ") + e.text());
      return ExitUnreadable;
    }
    if (buffer.lines.isEmpty()) {
      printErr(QStringLiteral("framora-cli: error: the template %1 is empty").arg(a.templateFile));
      return ExitFailed;
    }
    const QString err = editor.LoadTemplateLines(buffer.lines);
    if (!err.isEmpty()) {
      printErr(QStringLiteral("framora-cli: error: ") + err);
      return ExitFailed;
    }
    // Building stops at the first unnamed row, so the frames after it are dropped; this only
    // warns, and rowsLeftOut later turns a successful write into ExitDamaged.
    if (const int gap = gapInRows(editor.model()); gap >= 0) {
      prompter.print(QStringLiteral("warning: row %1 of the template %2 has no file name: the frames from there on are "
                                    "left out")
                         .arg(gap + 1)
                         .arg(quoted(a.templateFile)));
      rowsLeftOut = true;
    }
    in.EditPfad = editor.folderText();
    in.EditWidth = editor.widthText();
    in.EditHeight = editor.heightText();
  } else {
    if (a.positional.isEmpty()) return usageError(QStringLiteral("build needs at least one frame picture"));
    QStringList files;
    for (const QString& f : a.positional) files.append(QFileInfo(f).absoluteFilePath());
    const QString folder = commonFolder(files);
    const QDir dir(folder);
    if (a.fps && a.delaySet) return usageError(QStringLiteral("give either --delay or --fps, not both"));
    editor.model().setRowCount(int(files.size()));
    for (int i = 0; i < files.size(); ++i) {
      // Whole milliseconds that add up to the exact time of every frame.
      const QString delay = a.fps ? QString::number((i + 1) * 1000LL / a.fps - i * 1000LL / a.fps) : a.delay;
      // Rows store paths relative to the common folder, which becomes the build's folder.
      editor.model().setRow(i, {dir.relativeFilePath(files.at(i)), delay, a.disposal});
    }
    in.EditPfad = folder;
    // Without --size the screen grows to the largest frame.
    in.EditWidth = QString::number(a.width);
    in.EditHeight = QString::number(a.height);
  }
  in.outputName = QFileInfo(a.output).absoluteFilePath();
  in.quality = a.quality;
  in.lossless = a.lossless;
  // Any of these options switches to the best GIF writer; --fps alone does too, with the octree
  // palette and no shrinking.
  if (a.best || a.shrink || !a.palette.isEmpty() || a.fps) {
    BestGifOptions best;
    // Octree when asked for, or when neither a palette nor --best is given: --shrink alone gives
    // octree with shrinking, while --best gives the best palette, shrinking and a quality of
    // --quality or the default.
    best.palette = a.palette == QLatin1String("octree") || (a.palette.isEmpty() && !a.best) ? PaletteKind::Octree
                                                                                              : PaletteKind::Best;
    best.shrink = a.best || a.shrink;
    if (a.best) best.quality = a.quality >= 0 ? a.quality : kDefaultBestQuality;
    best.maxBytes = a.maxBytes;
    in.bestGif = best;
  }
  in.edits = a.edits;
  // For a project, everything gathered into in above is discarded for the stored inputs. Only the
  // wording and the -o path are kept, and the thread count still comes from the command line.
  if (project) {
    in = project->inputs;
    in.wording = Wording::Shell();
    in.outputName = QFileInfo(a.output).absoluteFilePath();
  }

  // The observer must outlive the build; errorFile is cleared right after it so that later
  // messages do not carry a frame's name.
  BuildProgress progress(prompter, editor.model(), FrameFolderOf(in.EditPfad));
  GifBuilder builder(editor.model(), prompter);
  builder.threadCount = a.threads;
  builder.observer = &progress;
  // The callback accepts the builder's proposed output name unchanged.
  const BuildResult r = builder.CreateAnimatedGif(in, [](const QString& proposed) { return proposed; });
  prompter.errorFile.clear();
  // The notices are printed once the build is over, as one summary line each instead of between
  // progress counts.
  const bool delaysReplaced = progress.printNotices();
  switch (r.outcome) {
  case BuildResult::Outcome::Saved:
    printErr(QStringLiteral("framora-cli: wrote %1 (%2, %3 frames)").arg(r.savedPath, r.sizeText).arg(r.frames));
    // The project is saved only after a successful write, with the rows and inputs actually used;
    // if saving fails the command fails, though the picture was written.
    if (!a.saveProject.isEmpty()) {
      if (const QString err = SaveProjectFile(a.saveProject, Project{editor.model().rows(), in}); !err.isEmpty()) {
        printErr(QStringLiteral("framora-cli: error: ") + err);
        return ExitFailed;
      }
    }
    for (const auto& [file, problem] : r.damaged) warnDamaged(prompter, file, problem);
    // A written file still gives ExitDamaged when an input was damaged, a delay was replaced or
    // template rows were left out.
    return r.damaged.empty() && !delaysReplaced && !rowsLeftOut ? ExitOk : ExitDamaged;
  case BuildResult::Outcome::BadEdits:
    return ExitUsage;
  default:
    // When the prompter counted an error it has already printed the reason; otherwise this line is
    // the only sign of failure.
    if (prompter.errors == 0) printErr(QStringLiteral("framora-cli: error: nothing was written"));
    return ExitFailed;
  }
}

} // namespace framora::cli
