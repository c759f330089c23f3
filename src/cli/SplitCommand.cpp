#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "framelist/FrameListEditor.h"
#include "platform/TextFile.h"
#include "production/GifSplitter.h"

#include <QDir>
#include <QFileInfo>

namespace framora::cli {

int runSplit(const QStringList& argv) {
  Args a;
  if (const QString err = parseArgs(argv, a); !err.isEmpty()) return usageError(err);
  if (a.positional.size() != 1) return usageError(QStringLiteral("split needs one GIF file"));
  if (a.output.isEmpty()) return usageError(QStringLiteral("split needs -o DIR"));
  if (const QString err = foreignOption(a, QStringLiteral("split")); !err.isEmpty()) return usageError(err);
  const QString input = QFileInfo(a.positional.first()).absoluteFilePath();
  if (!QFileInfo(input).isFile()) {
    printErr(QStringLiteral("framora-cli: error: cannot read %1: no such file").arg(a.positional.first()));
    return ExitUnreadable;
  }
  const QString dir = QFileInfo(a.output).absoluteFilePath();
  if (!QDir().mkpath(dir)) {
    printErr(QStringLiteral("framora-cli: error: cannot create the folder %1").arg(dir));
    return ExitFailed;
  }
  FrameListEditor editor;
  ConsolePrompter prompter;
  GifSplitter splitter(editor, prompter);
  splitter.keepStoredFrames = a.raw;
  prompter.errorFile = input;
  splitter.callbacks.progress = progressPrinter(prompter, "frame");
  // "Frames saved in" is said once the template is written too.
  prompter.holdInformation = true;
  const SplitResult r = splitter.LoadGif(input, dir, 1);
  if (!r.damage.isEmpty()) warnDamaged(prompter, input, r.damage);
  switch (r.outcome) {
  case SplitResult::Outcome::Split: break;
  case SplitResult::Outcome::Unreadable:
  case SplitResult::Outcome::ModelFailed: return ExitUnreadable;
  default: return ExitFailed;
  }
  TextBuffer buffer;
  buffer.lines = editor.TemplateLines();
  try {
    buffer.save(QDir(dir).filePath(QStringLiteral("template.csv")));
  } catch (const FileError& e) {
    printErr(QStringLiteral("framora-cli: error: ") + e.text());
    return ExitFailed;
  }
  prompter.releaseInformation();
  return r.damage.isEmpty() ? ExitOk : ExitDamaged;
}

} // namespace framora::cli
