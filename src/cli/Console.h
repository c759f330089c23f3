#pragma once
// What every framora-cli command shares: exit codes, printing to stderr, and the Prompter that
// turns the production core's boxes into lines on stderr.
#include "platform/Prompter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace framora::cli {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;      // the command ran and failed
constexpr int ExitUnreadable = 2;  // an input file does not read
constexpr int ExitDamaged = 3;     // done, but an input file was damaged (warning printed)
constexpr int ExitUsage = 64;      // bad command line

// Messages quote names and lines from files, which may be megabytes long.
constexpr int kMaxMessageLength = 2000;

// The text and a line break on stderr.
void printErr(const QString& text);
// "framora-cli: <text>" and the hint to --help; returns ExitUsage.
int usageError(const QString& text);
bool stderrIsTerminal();

// Messages go to stderr; there are no dialogs on the command line, so they are cancelled.
class ConsolePrompter : public Prompter {
public:
  int errors = 0;
  // The file being worked on: named in front of an error that does not name it itself.
  QString errorFile;
  // Information is kept back until the command knows it is true (holdInformation).
  bool holdInformation = false;
  QStringList heldInformation;
  // A progress counter ends the current line of stderr.
  bool progressShown = false;

  void message(MessageKind kind, const QString& text, const QString& = {}) override;
  // "framora-cli: <text>" on a line of its own.
  void print(const QString& text);
  void releaseInformation();
  bool askYesNo(const QString&, const QString& = {}) override { return false; }
  QStringList openFileNames(const QString&, const QString&, const QString& = {}) override { return {}; }
  QString openFileName(const QString&, const QString&, const QString& = {}) override { return {}; }
  QString saveFileName(const QString&, const QString&, const QString&, const QString& = {}) override { return {}; }
  QString folder(const QString&, const QString& = {}) override { return {}; }
  bool openUrl(const QString&) override { return false; }
};

// "\r<what> done/total" on a terminal; unset when stderr goes elsewhere.
std::function<void(int, int)> progressPrinter(ConsolePrompter& prompter, const char* what);

void warnDamaged(ConsolePrompter& prompter, const QString& file, const QString& problem);

// The given input file as an absolute path; an error line and nothing when it is no file.
std::optional<QString> inputFile(const QString& given);
// The given output folder as an absolute path, created with its parents; an error line and
// nothing when it cannot be.
std::optional<QString> outputFolder(const QString& given);

} // namespace framora::cli
