/*
 * Carries out the frame list's commands on a FrameListModel and four companion texts: folder,
 * width, height and count. It loads pictures through a replaceable loader to size and preview the
 * list. Commands that start a list go through ClearGrid and then fillNewList, which adds rows and
 * loads each picture through loadAndMeasure. growSizeText then widens the width and height texts
 * to the largest picture seen. Removing rows reloads every frame through RefreshSizeFromFrames,
 * effects on the preview leave as signals, and messages and dialogs go through the Prompter passed
 * in.
 */
#include "framelist/FrameListEditor.h"

#include "framelist/SplitFields.h"
#include "platform/Convert.h"
#include "platform/FileFilter.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "codec/Error.h"
#include "messages/Messages.h"
#include "codec/Picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace framora {

using Col = FrameListModel::Column;

QStringList FrameListEditor::PictureExtensions() {
  QStringList out;
  for (const std::string& e : Picture::OfferedExtensions()) out << QString::fromStdString(e);
  return out;
}

// The described entries stay, the first the default; every format the loader offers comes right
// after it, and the others than GIF and BMP once more at the end.
const QString FrameListEditor::OpenPictureFilter = [] {
  // Builds one "name (*.a,*.b)|*.a;*.b" entry; for {gif, png} it gives "All pictures
  // (*.gif,*.png)|*.gif;*.png".
  const auto entry = [](const QString& name, const QStringList& extensions) {
    return QStringLiteral("%1 (*.%2)|*.%3").arg(name, extensions.join(QStringLiteral(",*.")), extensions.join(QStringLiteral(";*.")));
  };
  QStringList others = PictureExtensions();
  others.removeAll(QStringLiteral("bmp"));
  others.removeAll(QStringLiteral("gif"));
  return QStringLiteral("All (*.gif,*.bmp)|*.gif;*.bmp|") + entry(QStringLiteral("All pictures"), PictureExtensions()) +
         QStringLiteral("|Gif  (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp|") + entry(QStringLiteral("Other pictures"), others);
}();

Bitmap loadPicture(const QString& path) {
  Picture picture;
  try {
    picture.LoadFromFile(QFile::encodeName(path).toStdString());
  } catch (const CodecError& e) {
    // Codec errors become a FileError with an English and a German text that name the path; any
    // other exception keeps only its own message, prefixed with the path.
    throw FileError(ErrorTextNaming(e, path, Language::English), ErrorTextNaming(e, path, Language::German));
  } catch (const std::exception& e) {
    throw FileError(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())));
  }
  const Bitmap& b = picture.Bitmap();
  // A GIF's logical screen may be larger than its first image; the rest is white.
  Bitmap shown(std::max(picture.Width(), b.width()), std::max(picture.Height(), b.height()), 24);
  if (shown.width() > b.width() || shown.height() > b.height()) std::fill(shown.data().begin(), shown.data().end(), 255);
  for (int y = 0; y < b.height(); ++y) {
    std::uint8_t* dst = shown.row(y);
    if (b.isPalette()) {
      for (int x = 0; x < b.width(); ++x, dst += 3) {
        const Rgb c = b.pixel(x, y);
        dst[0] = c.r, dst[1] = c.g, dst[2] = c.b;
      }
    } else {
      std::copy_n(b.row(y), 3 * static_cast<std::size_t>(b.width()), dst);
    }
  }
  return shown;
}

// The selection model works on the editor's own model_, which is declared before selection_ and so
// is built first.
FrameListEditor::FrameListEditor(QObject* parent) : QObject(parent), selection_(&model_) {}

void FrameListEditor::setFolderText(const QString& t) {
  // An unchanged text emits nothing, so fieldsChanged fires only on a real change; the other three
  // setters keep the same rule.
  if (folder_ == t) return;
  folder_ = t;
  emit fieldsChanged();
}
void FrameListEditor::setWidthText(const QString& t) {
  if (width_ == t) return;
  width_ = t;
  emit fieldsChanged();
}
void FrameListEditor::setHeightText(const QString& t) {
  if (height_ == t) return;
  height_ = t;
  emit fieldsChanged();
}
void FrameListEditor::setCountText(const QString& t) {
  if (count_ == t) return;
  count_ = t;
  emit fieldsChanged();
}

QString FrameListEditor::frameFolder() const {
  const QString f = trimBlanks(folder_);
  // For example, " frames " becomes "frames" followed by the separator.
  return f.endsWith(pathSeparator()) ? f : f + pathSeparator();
}

int FrameListEditor::currentRow() const {
  const QModelIndex i = selection_.currentIndex();
  return i.isValid() ? i.row() : -1;
}

void FrameListEditor::setCurrentRow(int row) {
  if (row < 0 || row >= model_.rowCount()) return;
  // Selects the whole row and drops any earlier selection before announcing the row as if it had
  // been clicked; an out-of-range row does nothing.
  selection_.setCurrentIndex(model_.index(row, Col::FileColumn),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  emit rowMadeCurrent(row);
}

std::pair<int, int> FrameListEditor::selectedRange() const {
  int top = -1, bottom = -1;
  // selectedIndexes holds one index per selected cell. Only the smallest and the largest row are
  // kept, so the range spans any gaps between them.
  for (const QModelIndex& i : selection_.selectedIndexes()) {
    if (top < 0 || i.row() < top) top = i.row();
    if (i.row() > bottom) bottom = i.row();
  }
  return {top, bottom};
}

void FrameListEditor::ClearGrid() {
  setFolderText({});
  setWidthText({});
  setHeightText({});
  setCountText({});
  // The model goes back to EmptyRowCount blank rows. The selection is cleared last, after the
  // still view has been emptied and the animation told to clear.
  model_.setRowCount(FrameListModel::EmptyRowCount);
  model_.clearCells();
  emit stillPictureChanged(Bitmap());
  emit animationClearRequested();
  selection_.clear();
}

void FrameListEditor::replaceFrames(const QString& folder, const QList<FrameRow>& rows, const QString& width,
                                    const QString& height, int count) {
  ClearGrid();
  // The count text comes from the count argument, not from the number of rows.
  model_.setRowCount(static_cast<int>(rows.size()));
  setFolderText(folder);
  for (int r = 0; r < rows.size(); ++r) model_.setRow(r, rows[r]);
  setWidthText(width);
  setHeightText(height);
  setCountText(QString::number(count));
}

void FrameListEditor::growSizeText(QString& text, int& lastHeld, int value) {
  // Compares with the number in the text, or with lastHeld when the text is empty; text that is
  // not a number leaves both untouched. With text "320" and value 400, the text becomes "400" and
  // lastHeld 400. With value 300 the text stays "320" and lastHeld becomes 320.
  int current = lastHeld;
  if (!text.isEmpty()) {
    const auto parsed = toInt(text);
    if (!parsed) return;  // not a number: no comparison
    current = *parsed;
  }
  lastHeld = current;
  if (value > current) {
    text = QString::number(value);
    lastHeld = value;
  }
}

bool FrameListEditor::loadAndMeasure(Prompter& prompter, const QString& path, int& lastWidth, int& lastHeight,
                                     Bitmap& shown) {
  Bitmap image;
  try {
    image = loader_(path);
  } catch (const FileError& e) {
    prompter.message(MessageKind::Error, e.text(language));
    return false;
  } catch (const std::exception& e) {
    prompter.message(MessageKind::Error, ErrorText(e, language));
    return false;
  }
  shown = image;  // handed to the still view once the walk ends
  // Works on copies of the current texts, so each picture is compared with the widest and tallest
  // picture seen so far.
  QString w = width_, h = height_;
  growSizeText(w, lastWidth, image.width());
  growSizeText(h, lastHeight, image.height());
  setWidthText(w);
  setHeightText(h);
  return true;
}

void FrameListEditor::OpenImages(Prompter& prompter, const QString& defaultFolder, const QString& defaultDelay) {
  emit animationHideRequested();
  emit transparentColourReset();
  ClearGrid();
  // A blank default folder opens the dialog without a start folder.
  const QString startDir = trimBlanks(defaultFolder).isEmpty() ? QString() : defaultFolder;
  fillNewList(prompter, prompter.openFileNames(qtFileFilter(OpenPictureFilter), startDir), defaultDelay);
}

void FrameListEditor::fillNewList(Prompter& prompter, const QStringList& files, const QString& defaultDelay) {
  if (files.isEmpty()) return;
  // At most MaxFilesPerOpen files are taken, and the folder of the first file becomes the list's
  // folder.
  const int n = int(std::min<qsizetype>(files.size(), MaxFilesPerOpen));
  setCountText(QString::number(n));
  setFolderText(withTrailingSeparator(QDir::toNativeSeparators(QFileInfo(files.first()).path())));
  model_.setRowCount(n);
  int lastWidth = 0, lastHeight = 0;
  Bitmap shown;
  for (int i = 0; i < n; ++i) {
    model_.setRow(i, {QFileInfo(files.at(i)).fileName(), defaultDelay, QStringLiteral("0")});
    // Each row is filled before its picture loads. The walk stops at the first picture that fails,
    // after its message is shown, so shown holds the last picture that did load.
    if (!loadAndMeasure(prompter, files.at(i), lastWidth, lastHeight, shown)) break;
  }
  // Nothing is shown when no picture loaded.
  if (!shown.empty()) {
    emit stillPictureChanged(shown);
    emit stillVisibleChanged(true);
  }
}

void FrameListEditor::appendRows(int first, const QStringList& files, const QString& defaultDelay) {
  for (int i = 0; i < files.size(); ++i)
    model_.setRow(first + i, {QFileInfo(files.at(i)).fileName(), defaultDelay, QStringLiteral("0")});
}

void FrameListEditor::addFiles(Prompter& prompter, const QString& defaultFolder,
                                          const QString& defaultDelay) {
  const QString folder = trimBlanks(folder_);
  // Without a folder there is no list to add to, so the add becomes an open.
  if (folder.isEmpty()) {
    OpenImages(prompter, defaultFolder, defaultDelay);
    return;
  }
  const int first = model_.rowCount();
  const QStringList files = prompter.openFileNames(qtFileFilter(OpenPictureFilter), folder);
  if (!files.isEmpty()) {
    const int n = int(std::min<qsizetype>(files.size(), MaxFilesPerOpen));
    // The rows are added before the folders are checked; a file elsewhere then calls OpenImages,
    // whose ClearGrid discards them.
    model_.setRowCount(first + n);
    // Frames of one list share one folder; files from elsewhere start a new list.
    const QString listFolder = withTrailingSeparator(folder);
    for (int i = 0; i < n; ++i) {
      const QFileInfo info(files.at(i));
      const QString fileFolder = withTrailingSeparator(QDir::toNativeSeparators(info.path()));
      if (fileFolder != listFolder) {
        OpenImages(prompter, defaultFolder, defaultDelay);
        return;
      }
      model_.setRow(first + i, {info.fileName(), defaultDelay, QStringLiteral("0")});
    }
  }
  // Added files are not loaded here, so the size texts stay as they were; the count is set even
  // when the dialog returned nothing.
  setCountText(QString::number(model_.rowCount()));
}

namespace {
QString folderOf(const QString& file) {
  return withTrailingSeparator(QDir::toNativeSeparators(QFileInfo(file).path()));
}
} // namespace

void FrameListEditor::openFiles(Prompter& prompter, QStringList files, const QString& defaultDelay) {
  if (files.isEmpty()) return;
  const QString folder = folderOf(files.first());
  // The remaining files go through the same steps as OpenImages, only without the dialog.
  files.erase(std::remove_if(files.begin(), files.end(), [&](const QString& f) { return folderOf(f) != folder; }),
              files.end());
  emit animationHideRequested();
  emit transparentColourReset();
  ClearGrid();
  fillNewList(prompter, files, defaultDelay);
}

void FrameListEditor::addOrOpenFiles(Prompter& prompter, const QStringList& files, const QString& defaultDelay) {
  if (files.isEmpty()) return;
  const QString folder = trimBlanks(folder_);
  // An empty folder text, or any file outside the folder, turns the drop into a new list.
  const bool sameFolder = !folder.isEmpty() && std::all_of(files.begin(), files.end(), [&](const QString& f) {
    return folderOf(f) == withTrailingSeparator(folder);
  });
  if (!sameFolder) {
    openFiles(prompter, files, defaultDelay);
    return;
  }
  const int first = model_.rowCount();
  // Appended rows are capped at MaxFilesPerOpen, and unlike a new list their pictures are not
  // loaded.
  const QStringList taken = files.mid(0, MaxFilesPerOpen);
  model_.setRowCount(first + int(taken.size()));
  appendRows(first, taken, defaultDelay);
  setCountText(QString::number(model_.rowCount()));
}

void FrameListEditor::removeSelected(Prompter& prompter) {
  const int current = currentRow();
  if (current < 0) return;
  auto [top, bottom] = selectedRange();
  // A selection of one row, or none, falls back to the current row alone.
  if (top < 0 || bottom <= top) top = bottom = current;
  emit stillPictureChanged(Bitmap());
  // Removing at top each time works because later rows move up: with top 2 and bottom 4, row 2 is
  // removed three times, taking rows 2, 3 and 4.
  for (int i = top; i <= bottom; ++i) RemoveRow(top);
  setCountText(QString::number(model_.rowCount()));
  // The size texts are rebuilt from scratch by loading every remaining frame.
  RefreshSizeFromFrames(prompter);
}

void FrameListEditor::RemoveRow(int index) {
  model_.removeRowAt(index);
  const int current = currentRow();
  if (current < 0) return;
  const QString path = framePath(current);
  // Only a named row whose file exists is previewed; called from removeSelected, the still view
  // has already been emptied.
  if (!model_.cell(current, Col::FileColumn).isEmpty() && QFileInfo(path).isFile()) {
    // Only a preview: a picture that does not load leaves the view as it was.
    try {
      emit stillPictureChanged(loader_(path));
    } catch (const std::exception&) {
    }
  }
}

void FrameListEditor::RefreshSizeFromFrames(Prompter& prompter) {
  setWidthText({});
  setHeightText({});
  // The still view is hidden here and not shown again; a loaded frame only replaces its picture.
  emit stillVisibleChanged(false);
  // Paths are built from the trimmed folder text plus a separator, as frameFolder builds them;
  // unnamed rows are skipped.
  const QString folder = withTrailingSeparator(trimBlanks(folder_));
  int lastWidth = 0, lastHeight = 0;
  Bitmap shown;
  for (int r = 0; r < model_.rowCount(); ++r) {
    const QString name = model_.cell(r, Col::FileColumn);
    if (name.isEmpty()) continue;
    if (!loadAndMeasure(prompter, folder + name, lastWidth, lastHeight, shown)) break;
  }
  if (!shown.empty()) emit stillPictureChanged(shown);
}

void FrameListEditor::moveUp() {
  const int r = currentRow();
  // Row 0 cannot move up, and -1 means there is no current row.
  if (r <= 0) return;
  model_.swapRows(r, r - 1);
  setCurrentRow(r - 1);
}

void FrameListEditor::moveDown() {
  const int r = currentRow();
  if (r < 0 || r >= model_.rowCount() - 1) return;
  model_.swapRows(r, r + 1);
  setCurrentRow(r + 1);
}

void FrameListEditor::moveRows(int first, int last, int target) {
  if (!model_.moveRowsTo(first, last, target)) return;
  // target counts rows from before the move. Moving rows 1 and 2 before target 5 leaves them at 3
  // and 4, and row 3 becomes current. A refused move changes nothing.
  setCurrentRow(target > last ? target - (last - first + 1) : target);
}

void FrameListEditor::newList() {
  ClearGrid();
  emit stillPictureChanged(Bitmap());
  emit animationClearRequested();
  // Beyond what ClearGrid does, newList also resets the transparent colour.
  emit transparentColourReset();
}

bool FrameListEditor::editFrameOptions(const std::function<FrameOptionsAnswer(const QString&)>& ask) {
  const int r = currentRow();
  if (r < 0 || !model_.inUse(r)) return false;
  // A disposal cell that is not a number reads as 0. The disposal is written back in every case,
  // so such a cell becomes "0".
  int disposal = toInt(model_.cell(r, Col::DisposalColumn)).value_or(0);
  const FrameOptionsAnswer answer = ask(model_.cell(r, Col::DelayColumn));
  if (answer.newDisposal >= 0) disposal = answer.newDisposal;
  if (answer.curDelay != 0) {
    const QString t = QString::number(answer.curDelay);
    // With forAll the delay goes to every row in use, not only to the current one.
    if (answer.forAll) {
      for (int i = 0; i < model_.rowCount(); ++i)
        if (model_.inUse(i)) model_.setCell(i, Col::DelayColumn, t);
    } else {
      model_.setCell(r, Col::DelayColumn, t);
    }
  }
  model_.setCell(r, Col::DisposalColumn, QString::number(disposal));
  return true;
}

} // namespace framora
