/*
 * Records a screen region to numbered frame files for the record command and, when --template is
 * given, writes a template that build --template can read. runRecord turns every option into
 * RecordSettings before anything is captured, starts a ScreenRecorder, then polls it every 5 ms
 * until the time is up, Ctrl+C or SIGTERM sets interrupted, or the recorder fails. After stop() it
 * prints each frame path to stdout and a summary to stderr, then hands the Recording to
 * writeTemplate through RecordedFrameList. The restore token is read from and saved back to the
 * window's state file, so both share one permission.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "framelist/FrameListEditor.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "video/ScreenRecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace framora::cli {

namespace {

// Set only by onInterrupt and polled by the record loop; volatile sig_atomic_t is the type a
// signal handler may write for that loop to see.
volatile std::sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

// The template "build --template" reads: folder, one row per frame, the area's size.
QString writeTemplate(const VideoFrameList& list, const QString& file) {
  // Fills an editor the way the window would, so TemplateLines gives folder, rows and size in the
  // template's own layout.
  FrameListEditor editor;
  editor.setFolderText(list.folder);
  // At least one row, so even an empty list gives the model a row.
  editor.model().setRowCount(std::max(1, int(list.rows.size())));
  for (int i = 0; i < list.rows.size(); ++i)
    editor.model().setRow(i, list.rows.at(i));
  editor.setWidthText(QString::number(list.width));
  editor.setHeightText(QString::number(list.height));
  editor.setCountText(QString::number(list.count));
  TextBuffer buffer;
  buffer.lines = editor.TemplateLines();
  try {
    // A relative name is made absolute against the current folder; a write error comes back as its
    // text, and an empty result means the file was saved.
    buffer.save(QFileInfo(file).absoluteFilePath());
  } catch (const FileError& e) {
    return e.text();
  }
  return {};
}

} // namespace

int runRecord(const QStringList& argv) {
  Args a;
  if (const QString err = parseArgs(argv, a); !err.isEmpty()) return usageError(err);
  if (!a.positional.isEmpty()) return usageError(QStringLiteral("record takes no file names"));
  if (a.output.isEmpty()) return usageError(QStringLiteral("record needs -o DIR"));
  if (const QString err = foreignOption(a, QStringLiteral("record")); !err.isEmpty()) return usageError(err);
  RecordSettings settings;
  const std::optional<QRect> region = ParseRegion(a.region);
  if (!region)
    return usageError(
        QStringLiteral("record needs --region WIDTHxHEIGHT+X+Y, for example 640x480+0+0, not \"%1\"").arg(a.region));
  settings.region = *region;
  if (a.fps) settings.fps = a.fps;  // 1..60, checked by the parser
  double seconds = 0;  // 0: until Ctrl+C
  if (!a.seconds.isEmpty()) {
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,3})?$"));
    // Up to six digits with up to three decimals: "2.5" gives 2.5, while "0", "1e3" or "-1" all
    // end as 0 and are refused below.
    seconds = number.match(a.seconds).hasMatch() ? a.seconds.toDouble() : 0;
    if (seconds <= 0)
      return usageError(QStringLiteral("--seconds needs a positive number of seconds, not \"%1\"").arg(a.seconds));
  }
  // An empty --format keeps the default in RecordSettings, as an empty --backend does below.
  if (a.format == QLatin1String("bmp")) settings.format = FrameFileFormat::Bmp;
  else if (!a.format.isEmpty() && a.format != QLatin1String("png"))
    return usageError(QStringLiteral("--format needs png or bmp, not \"%1\"").arg(a.format));
  settings.cursor = a.cursor;
  if (a.backend == QLatin1String("portal")) settings.backend = CaptureBackend::Portal;
  else if (a.backend == QLatin1String("x11")) settings.backend = CaptureBackend::X11;
  else if (!a.backend.isEmpty())
    return usageError(QStringLiteral("--backend needs portal or x11, not \"%1\"").arg(a.backend));
  // The portal's permission is shared with the window's recorder.
  const QString stateFile = settingsFolder() + QStringLiteral("framora-window.ini");
  settings.restoreToken = LoadRestoreToken(stateFile);

  const std::optional<QString> folder = outputFolder(a.output);
  if (!folder) return ExitFailed;
  settings.folder = *folder;
  // Checked before recording starts, so a bad template path does not cost a finished recording.
  if (!a.templateFile.isEmpty() && !QFileInfo(QFileInfo(a.templateFile).absolutePath()).isDir()) {
    printErr(QStringLiteral("framora-cli: error: cannot write the template %1: its folder does not exist")
                 .arg(a.templateFile));
    return ExitFailed;
  }

  ScreenRecorder recorder;
  if (const QString err = recorder.start(settings); !err.isEmpty()) {
    printErr(QStringLiteral("framora-cli: error: ") + err);
    return ExitFailed;
  }
  // Saved only after a successful start, so a later run, here or in the window, can reuse the
  // permission just granted.
  KeepRestoreToken(stateFile, recorder.restoreToken());
  // Reset in case an earlier run in this process left it set.
  interrupted = 0;
  auto previous = std::signal(SIGINT, onInterrupt);
  auto previousTerm = std::signal(SIGTERM, onInterrupt);
  const bool terminal = stderrIsTerminal();
  // The recording ends at the first grab after the stop: asked half a period early, that grab
  // falls on the given time.
  // At least one frame is kept, however short the time.
  const double stopAtMs = seconds * 1000 - 500.0 / settings.fps;
  while (!interrupted && !recorder.failed() &&
         (seconds <= 0 || recorder.framesGrabbed() < 1 || recorder.elapsedMs() < stopAtMs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (terminal) {
      // The carriage return and the ANSI erase-to-end-of-line sequence redraw the progress on one
      // line; it is drawn only on a terminal.
      std::fprintf(stderr, "\r\033[Krecording %.1f s, %lld frames", recorder.elapsedMs() / 1000.0,
                   recorder.framesWritten());
      std::fflush(stderr);
    }
  }
  const Recording rec = recorder.stop();
  std::signal(SIGINT, previous);
  std::signal(SIGTERM, previousTerm);
  // Ends the progress line so the summary starts on its own line.
  if (terminal) std::fputc('\n', stderr);

  for (const RecordedFrame& f : rec.frames)
    std::printf("%s\n", QDir::toNativeSeparators(rec.folder + f.file).toLocal8Bit().constData());
  // stdout is flushed before the summary goes to stderr, so the paths come ahead of it when both
  // reach one terminal.
  std::fflush(stdout);
  printErr(QStringLiteral("framora-cli: %1 frames in %2 s at %3 fps (%4 missed, %5 of them dropped while writing)")
               .arg(rec.frames.size())
               .arg(rec.durationMs() / 1000.0, 0, 'f', 3)
               .arg(rec.fps)
               .arg(rec.missing())
               .arg(rec.dropped));
  int exit = ExitOk;
  // An error keeps the frames already written: the exit becomes failure, but the template is still
  // written for them.
  if (!rec.error.isEmpty()) {
    printErr(QStringLiteral("framora-cli: error: ") + rec.error);
    exit = ExitFailed;
  }
  if (rec.frames.isEmpty()) {
    // Printed only when the recorder gave no error, so one failure is reported once.
    if (rec.error.isEmpty()) printErr(QStringLiteral("framora-cli: error: no frame was recorded"));
    return ExitFailed;
  }
  if (!a.templateFile.isEmpty()) {
    if (const QString err = writeTemplate(RecordedFrameList(rec), a.templateFile); !err.isEmpty()) {
      printErr(QStringLiteral("framora-cli: error: ") + err);
      return ExitFailed;
    }
  }
  return exit;
}

} // namespace framora::cli
