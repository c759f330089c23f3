/*
 * Checks how help pages are found and opened. HelpFilePath picks framorae.html or framorad.html by
 * language: first the file beside the program, then a copy under share/framora/help next to the
 * program's folder, and otherwise the name beside the program. OpenHelp hands the prompter a
 * local-file URL, with a context-N fragment for contexts the page has a topic for. It reports a
 * missing file, or a browser that does not start, as a warning in the interface language.
 */
#include "app/Help.h"
#include "support/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using framora::Language;
using framora::test::ScriptedPrompter;

namespace {

// Yields an empty array when the file cannot be opened, so a missing page fails the isEmpty
// assertion instead of throwing.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and an empty file, which is closed when the QFile goes out of scope;
// a failed ASSERT returns only from this helper.
void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(Help, PagesLieBesideTheBuiltProgramAsInTheSources) {
  for (const char* name : {"framorae.html", "framorad.html"}) {
    // FRAMORA_BINARY_DIR and FRAMORA_SOURCE_DIR are string-literal macros, joined to the text at
    // compile time.
    const QByteArray built = ReadAll(QStringLiteral(FRAMORA_BINARY_DIR "/src/app/") + QString::fromLatin1(name));
    ASSERT_FALSE(built.isEmpty()) << name;
    EXPECT_EQ(built, ReadAll(QStringLiteral(FRAMORA_SOURCE_DIR "/resources/help/") + QString::fromLatin1(name)));
  }
}

// Every context number the program uses opens its own topic in the page of each language.
TEST(Help, OpensTheFileOfTheLanguageAtTheTopicOfEachContext) {
  const QString folder = QStringLiteral(FRAMORA_BINARY_DIR "/src/app");
  for (const Language language : {Language::English, Language::German}) {
    const QString file = framora::HelpFilePath(language, folder);
    EXPECT_EQ(QFileInfo(file).fileName(), language == Language::English ? QStringLiteral("framorae.html") : QStringLiteral("framorad.html"));
    const QByteArray page = ReadAll(file);
    for (const int context : {0, 1, 3, 4, 100}) {
      ScriptedPrompter prompter;
      EXPECT_TRUE(framora::OpenHelp(prompter, file, context, language));
      ASSERT_EQ(prompter.urls.size(), 1);
      const QUrl url(prompter.urls[0]);
      EXPECT_TRUE(url.isLocalFile());
      EXPECT_EQ(QFileInfo(url.toLocalFile()), QFileInfo(file));
      EXPECT_EQ(url.fragment(), QStringLiteral("context-%1").arg(context));
      // The fragment must match an element id in the page, or the browser would open at the top.
      EXPECT_TRUE(page.contains("id=\"context-" + QByteArray::number(context) + "\"")) << context;
      EXPECT_TRUE(prompter.messages.isEmpty());
    }
  }
}

TEST(Help, ContextWithoutTopicOpensThePageAtTheTop) {
  QTemporaryDir dir;
  Touch(dir.filePath(QStringLiteral("framorae.html")));
  ScriptedPrompter prompter;
  // Context 2 against an empty page: no topic exists, so the URL has no fragment.
  framora::OpenHelp(prompter, dir.filePath(QStringLiteral("framorae.html")), 2, Language::English);
  ASSERT_EQ(prompter.urls.size(), 1);
  EXPECT_FALSE(QUrl(prompter.urls[0]).hasFragment());
}

TEST(Help, FileIsFoundBesideTheProgramOrWhereItIsInstalled) {
  QTemporaryDir prefix;
  const QString bin = prefix.filePath(QStringLiteral("bin"));
  QDir().mkpath(bin);
  // Nothing there yet: the name beside the program.
  EXPECT_EQ(framora::HelpFilePath(Language::English, bin), QDir(bin).filePath(QStringLiteral("framorae.html")));
  const QString installed = prefix.filePath(QStringLiteral("share/framora/help/framorad.html"));
  Touch(installed);
  // QFileInfo comparison lets two spellings of the same path match.
  EXPECT_EQ(QFileInfo(framora::HelpFilePath(Language::German, bin)), QFileInfo(installed));
  Touch(QDir(bin).filePath(QStringLiteral("framorad.html")));
  // Once a copy lies beside the program, it wins over the installed one.
  EXPECT_EQ(framora::HelpFilePath(Language::German, bin), QDir(bin).filePath(QStringLiteral("framorad.html")));
}

TEST(Help, MissingFileIsReportedInTheInterfaceLanguage) {
  QTemporaryDir dir;
  for (const Language language : {Language::English, Language::German}) {
    ScriptedPrompter prompter;
    const QString missing = dir.filePath(framora::HelpFileName(language));
    EXPECT_FALSE(framora::OpenHelp(prompter, missing, 100, language));
    EXPECT_TRUE(prompter.urls.isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, framora::MessageKind::Warning);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(language == Language::English ? QStringLiteral("Help file not found: ")
                                                              : QStringLiteral("Hilfedatei nicht gefunden: ")));
    // The message ends with the path in native separators.
    EXPECT_TRUE(prompter.messages[0].text.endsWith(QDir::toNativeSeparators(missing)));
  }
}

TEST(Help, BrowserThatCannotStartIsReported) {
  QTemporaryDir dir;
  Touch(dir.filePath(QStringLiteral("framorad.html")));
  ScriptedPrompter prompter;
  // Makes the browser launch fail; the German caption shows the report follows the language.
  prompter.openUrlResult = false;
  EXPECT_FALSE(framora::OpenHelp(prompter, dir.filePath(QStringLiteral("framorad.html")), 1, Language::German));
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].caption, QStringLiteral("Hilfe"));
}

} // namespace
