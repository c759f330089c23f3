// Template files: folder line, one "file;delay;disposal" line per grid row, then
// "width;height;count".
#include "framelist/FrameListEditor.h"
#include "framelist/SplitFields.h"
#include "platform/Convert.h"
#include "platform/FileFilter.h"
#include "platform/Prompter.h"

#include <QFileInfo>

namespace framora {

using Col = FrameListModel::Column;

// Filters are written as description|pattern pairs and go through qtFileFilter before they reach a
// dialog.
static const QString kSaveTemplateFilter = QStringLiteral("Template data|*.csv");
static const QString kOpenTemplateFilter = QStringLiteral("Template data|*.csv|All|*.*");

// Writes the trimmed folder first, then one line for every grid row, including empty rows, which
// come out as ";;". The width;height;count line comes last. Eight rows give ten lines.
QStringList FrameListEditor::TemplateLines() const {
  QStringList lines;
  lines.append(trimBlanks(folder_));
  for (int r = 0; r < model_.rowCount(); ++r)
    lines.append(model_.cell(r, Col::FileColumn) + u';' + model_.cell(r, Col::DelayColumn) + u';' +
                 model_.cell(r, Col::DisposalColumn));
  lines.append(width_ + u';' + height_ + u';' + count_);
  return lines;
}

QString FrameListEditor::SaveTemplate(Prompter& prompter, const QString& defaultFolder) {
  // memoDaten_ is cleared first, so an early return leaves no earlier lines in it.
  memoDaten_.clear();
  if (trimBlanks(folder_).isEmpty()) {
    prompter.message(MessageKind::Error, QStringLiteral("No data path!"));
    return {};
  }
  memoDaten_.lines = TemplateLines();
  QString name = prompter.saveFileName(qtFileFilter(kSaveTemplateFilter), defaultFolder,
                                       QStringLiteral("template.csv"));
  if (name.isEmpty()) return {};
  // A name without a suffix gets ".csv": "anim" becomes "anim.csv", while "anim.txt" is kept.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".csv");
  try {
    memoDaten_.save(name);
  } catch (const FileError& e) {
    prompter.message(MessageKind::Error, e.text(language));
    // An empty return means the user cancelled or the save failed; the failure has already been
    // shown.
    return {};
  }
  return name;
}

// Returns an error sentence, or empty on success. An empty list returns at once and leaves the
// grid untouched.
QString FrameListEditor::LoadTemplateLines(const QStringList& lines) {
  const int n = int(lines.size());
  if (n == 0) return {};
  ClearGrid();
  // Every line between the folder line and the last line is one row. With one or two lines, the
  // clamp in setRowCount still leaves one row.
  model_.setRowCount(n - 2);
  for (int i = 0; i < n; ++i) {
    if (i == 0) {
      setFolderText(lines.at(0));
    } else if (i < n - 1) {
      const QStringList f = SplitFields(u';', lines.at(i));
      // The grid is already cleared and earlier rows are already set, so an error leaves a partly
      // loaded list. i + 1 is the 1-based line number in the file.
      if (f.size() < 3)
        return QStringLiteral("Line %1 of the template has %2 of the 3 fields file;delay;mode: \"%3\"")
            .arg(i + 1)
            .arg(f.size())
            .arg(quoted(lines.at(i)));
      // Row i - 1, because the first line is the folder; fields after the third are ignored.
      model_.setRow(i - 1, {f.at(0), f.at(1), f.at(2)});
    } else {
      const QStringList f = SplitFields(u';', lines.at(i));
      if (f.size() < 2)
        return QStringLiteral("The last line of the template has %1 of the 2 fields width;height: \"%2\"")
            .arg(f.size())
            .arg(quoted(lines.at(i)));
      setWidthText(f.at(0));
      setHeightText(f.at(1));
      // The count comes from the number of lines, so twelve lines give "10"; any third field on
      // the last line is not read.
      setCountText(QString::number(n - 2));
    }
  }
  return {};
}

QString FrameListEditor::LoadTemplate(Prompter& prompter, const QString& defaultFolder) {
  memoDaten_.clear();
  const QString name = prompter.openFileName(qtFileFilter(kOpenTemplateFilter), defaultFolder);
  if (name.isEmpty()) return {};
  return loadTemplateFile(prompter, name) ? name : QString();
}

bool FrameListEditor::loadTemplateFile(Prompter& prompter, const QString& name) {
  memoDaten_.clear();
  try {
    memoDaten_.load(name);
  } catch (const FileError& e) {
    prompter.message(MessageKind::Error, e.text(language));
    return false;
  }
  // The loaded lines stay in memoDaten_ after parsing, whether parsing succeeds or not.
  const QString error = LoadTemplateLines(memoDaten_.lines);
  if (!error.isEmpty()) prompter.message(MessageKind::Error, error);
  return error.isEmpty();
}

} // namespace framora
