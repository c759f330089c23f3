#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "framelist/FrameListEditor.h"
#include "platform/Convert.h"
#include "platform/TextFile.h"
#include "video/FrameListSink.h"
#include "video/VideoExtractor.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace framora::cli {

int runExtract(const QStringList& argv) {
  Args a;
  if (const QString err = parseArgs(argv, a); !err.isEmpty()) return usageError(err);
  if (a.positional.size() != 1) return usageError(QStringLiteral("extract needs one video file"));
  if (a.output.isEmpty()) return usageError(QStringLiteral("extract needs -o DIR"));
  if (const QString err = foreignOption(a, QStringLiteral("extract")); !err.isEmpty()) return usageError(err);
  int maxFrames = kMaxAviFrames;
  if (!a.max.isEmpty()) {
    // The frame list holds 500 frames, so more would not reach a GIF.
    const auto n = toInt(a.max);
    if (!n || *n < 1 || *n > kMaxAviFrames)
      return usageError(
          QStringLiteral("--max needs a number of frames from 1 to %1, not \"%2\"").arg(kMaxAviFrames).arg(a.max));
    maxFrames = *n;
  }
  const std::optional<QString> given = inputFile(a.positional.first());
  if (!given) return ExitUnreadable;
  const QString input = *given;
  // The output folder first: the template may go into it.
  const std::optional<QString> folder = outputFolder(a.output);
  if (!folder) return ExitFailed;
  const QString dir = *folder;
  // Said before minutes of decoding rather than after.
  if (!a.templateFile.isEmpty() && !QFileInfo(QFileInfo(a.templateFile).absolutePath()).isDir()) {
    printErr(QStringLiteral("framora-cli: error: cannot write the template %1: its folder does not exist")
                 .arg(a.templateFile));
    return ExitFailed;
  }

  ConsolePrompter prompter;
  // "Frames saved" only once every frame file is known to be written.
  prompter.holdInformation = true;
  AviExtractRequest request;
  request.folder = dir;
  request.prompter = &prompter;
  request.saveFrames = true;  // no question on the command line
  request.maxFrames = maxFrames;
  request.texts.cannotOpenAvi += QStringLiteral(" (%1)").arg(input);
  if (maxFrames != kMaxAviFrames)
    request.texts.tooManyFrames =
        QStringLiteral("The video contains more than %1 frames; the first %1 are extracted (--max).").arg(maxFrames);
  request.addLine = [](const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);  // a reading script sees each frame as it is written
  };
  // On a terminal the listed paths are progress enough; a counter only when stdout goes elsewhere.
  if (stderrIsTerminal() && !isatty(fileno(stdout)))
    request.progress = [&prompter](int done, int total) {
      if (total == 0) std::fputs("\rcounting frames...", stderr);
      else std::fprintf(stderr, "\r\033[Kframe %d/%d", done, total);
      std::fflush(stderr);
      prompter.progressShown = total == 0 || done < total;
      if (total > 0 && done == total) std::fputc('\n', stderr);
    };

  const AviExtractResult r = ExtractAviFrames(input, request);
  switch (r.outcome) {
  case AviOutcome::CannotOpen:
  case AviOutcome::NoVideoStream:
  case AviOutcome::NoDecoder: return ExitUnreadable;
  case AviOutcome::FrameError:
    printErr(QStringLiteral("framora-cli: error: extraction stopped; %1 frame file(s) written before it")
                 .arg(r.frameFiles.size()));
    return ExitFailed;
  case AviOutcome::BadPart: return ExitFailed;  // no part is chosen here
  case AviOutcome::Declined:  // not asked here
  case AviOutcome::Done: break;
  }
  const long long expected = std::min<long long>(r.frames, maxFrames);
  if (expected == 0) {
    printErr(QStringLiteral("framora-cli: error: the video %1 holds no frames").arg(input));
    return ExitFailed;
  }
  if (r.frameFiles.size() < expected) {
    // The window skips such frames silently; a script has to know.
    if (!r.frameFiles.isEmpty())
      printErr(QStringLiteral("framora-cli: error: %1 of %2 frame files could not be written in %3")
                   .arg(expected - r.frameFiles.size())
                   .arg(expected)
                   .arg(dir));
    return ExitFailed;
  }

  if (!a.templateFile.isEmpty()) {
    // The rows "Copy frames to animator" would give, with the video's size for the build.
    const std::optional<VideoFrameList> list = FramesFromListedLines(r.lines, r.frameDelay.value_or(0));
    if (!list) {
      printErr(QStringLiteral("framora-cli: error: no frames to list in %1").arg(a.templateFile));
      return ExitFailed;
    }
    FrameListEditor editor;
    editor.setFolderText(list->folder);
    editor.model().setRowCount(int(list->rows.size()));
    for (int i = 0; i < list->rows.size(); ++i)
      editor.model().setRow(i, list->rows.at(i));
    editor.setWidthText(QString::number(r.width));
    editor.setHeightText(QString::number(r.height));
    editor.setCountText(QString::number(list->count));
    TextBuffer buffer;
    buffer.lines = editor.TemplateLines();
    try {
      buffer.save(QFileInfo(a.templateFile).absoluteFilePath());
    } catch (const FileError& e) {
      printErr(QStringLiteral("framora-cli: error: ") + e.text());
      return ExitFailed;
    }
  }
  prompter.releaseInformation();
  return ExitOk;
}

} // namespace framora::cli
