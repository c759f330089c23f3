/*
 * Splits one animated GIF into frame files and a template.csv in the output folder for the split
 * command, then prints the build options the template cannot carry. A GifSplitter fills a
 * FrameListEditor and reports through a ConsolePrompter, a local SplitObserver forwards its
 * progress, and once the split succeeds the editor's TemplateLines become the CSV.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "framelist/FrameListEditor.h"
#include "platform/TextFile.h"
#include "production/GifSplitter.h"
#include "production/ProductionTexts.h"

#include <QDir>
#include <QFileInfo>

namespace framora::cli {

int runSplit(const QStringList& argv) {
  Args a;
  if (const QString err = parseArgs(argv, a); !err.isEmpty()) return usageError(err);
  if (a.positional.size() != 1) return usageError(QStringLiteral("split needs one GIF file"));
  if (a.output.isEmpty()) return usageError(QStringLiteral("split needs -o DIR"));
  if (const QString err = foreignOption(a, QStringLiteral("split")); !err.isEmpty()) return usageError(err);
  const std::optional<QString> given = inputFile(a.positional.first());
  if (!given) return ExitUnreadable;
  const QString input = *given;
  const std::optional<QString> folder = outputFolder(a.output);
  if (!folder) return ExitFailed;
  const QString dir = *folder;
  FrameListEditor editor;
  ConsolePrompter prompter;
  GifSplitter splitter(editor, prompter);
  splitter.keepStoredFrames = a.raw;
  prompter.errorFile = input;
  // Adapts the splitter's progress callback to the printer function, which may be empty.
  struct Progress : SplitObserver {
    std::function<void(int, int)> print;
    void progress(int done, int total) override {
      if (print) print(done, total);  // none when stderr is no terminal
    }
  } progress;
  progress.print = progressPrinter(prompter, "frame");
  splitter.observer = &progress;
  // "Frames saved in" is said once the template is written too.
  prompter.holdInformation = true;
  const SplitResult r = splitter.LoadGif(input, dir, Wording::Shell());
  // The damage warning comes before the outcome check, so it is shown even when the split then
  // fails.
  if (!r.damage.isEmpty()) warnDamaged(prompter, input, r.damage);
  switch (r.outcome) {
  case SplitResult::Outcome::Split: break;
  // An unreadable file and a failed model both exit 2; every other outcome but Split exits 1.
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
  // Held messages are released only after the template is saved; when the save fails they are
  // never printed.
  prompter.releaseInformation();
  // What a viewer sees that the template cannot hold: the options that give it back.
  QStringList rebuild;
  // Each channel becomes two upper-case hex digits, so r 0, g 255, b 16 gives --transparent
  // 00FF10.
  if (r.transparentColour)
    rebuild << QStringLiteral("--transparent ") + QStringLiteral("%1%2%3")
                                                      .arg(r.transparentColour->r, 2, 16, QLatin1Char('0'))
                                                      .arg(r.transparentColour->g, 2, 16, QLatin1Char('0'))
                                                      .arg(r.transparentColour->b, 2, 16, QLatin1Char('0'))
                                                      .toUpper();
  // No loop count becomes --no-loop, 0 means forever and needs no option, and any other N is
  // passed on as --loops N.
  if (!r.loops) rebuild << QStringLiteral("--no-loop");
  else if (*r.loops != 0) rebuild << QStringLiteral("--loops %1").arg(*r.loops);
  if (!rebuild.isEmpty())
    prompter.print(QStringLiteral("to build the same animation again: build --template %1 %2")
                       .arg(QDir(dir).filePath(QStringLiteral("template.csv")), rebuild.join(u' ')));
  // A GIF that split but was damaged exits 3, not 0.
  return r.damage.isEmpty() ? ExitOk : ExitDamaged;
}

} // namespace framora::cli
