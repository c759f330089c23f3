/*
 * Holds the frame rows in one QVector of FrameRow and shows them to a Qt view as a four-column
 * table, where the first column is the row's position and is computed, not stored. setCell,
 * setRow, swapRows, clearCells and setRows change rows in place and emit dataChanged. setRowCount
 * and moveRowsTo change the number or order of rows inside the matching begin/end notifications,
 * and removeRowAt uses setRowCount after shifting. A drag is encoded as a sorted list of row
 * numbers under RowsMimeType. A drop only emits rowsDropped, and the connected code does the move.
 */
#include "framelist/FrameListModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

namespace framora {

// The list starts with EmptyRowCount empty rows, so a new grid already shows eight blank lines.
FrameListModel::FrameListModel(QObject* parent) : QAbstractTableModel(parent), rows_(EmptyRowCount) {}

int FrameListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int FrameListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FrameListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const int c = index.column();
  switch (role) {
  case Qt::DisplayRole:
    // Positions count from 1, so row 0 shows "1"; the other columns read through cell, which gives
    // empty text for columns it does not know.
    return c == PositionColumn ? QString::number(index.row() + 1) : cell(index.row(), c);
  case Qt::TextAlignmentRole:
    return c == PositionColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                               : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
  default:
    return {};
  }
}

Qt::ItemFlags FrameListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;  // below the last row
  // The position column is a fixed column: never selected, never current.
  if (index.column() == PositionColumn) return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
  // Only the data columns can be selected and dragged, so a drag always starts from file, delay or
  // disposal cells.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QString FrameListModel::cell(int r, int column) const {
  if (r < 0 || r >= rows_.size()) return {};
  const FrameRow& row = rows_.at(r);
  switch (column) {
  case FileColumn: return row.fileName;
  case DelayColumn: return row.delay;
  case DisposalColumn: return row.disposal;
  default: return {};
  }
}

// Out-of-range rows and the position column are ignored. Writing the same text again emits
// nothing, so the view is not told about changes that did not happen.
void FrameListModel::setCell(int r, int column, const QString& text) {
  if (r < 0 || r >= rows_.size()) return;
  FrameRow& row = rows_[r];
  QString* target = column == FileColumn ? &row.fileName
                    : column == DelayColumn ? &row.delay
                    : column == DisposalColumn ? &row.disposal
                                               : nullptr;
  if (!target || *target == text) return;
  *target = text;
  emit dataChanged(index(r, column), index(r, column));
}

// An out-of-range row reads as an empty FrameRow rather than failing.
FrameRow FrameListModel::row(int r) const { return r >= 0 && r < rows_.size() ? rows_.at(r) : FrameRow{}; }

void FrameListModel::setRow(int r, const FrameRow& value) {
  if (r < 0 || r >= rows_.size()) return;
  rows_[r] = value;
  // The signal covers columns 1..3 only; the position column cannot change through a row write.
  emit dataChanged(index(r, FileColumn), index(r, DisposalColumn));
}

bool FrameListModel::inUse(int r) const { return !cell(r, FileColumn).trimmed().isEmpty(); }

void FrameListModel::setRowCount(int n) {
  // The clamp keeps at least one row, so setRowCount(0) leaves one row. Growing from 8 to 10
  // inserts rows 8..9 as empty FrameRows.
  n = std::max(n, 1);
  const int old = int(rows_.size());
  if (n > old) {
    beginInsertRows({}, old, n - 1);
    rows_.resize(n);
    endInsertRows();
  } else if (n < old) {
    // Shrinking from 10 to 3 removes rows 3..9 from the end.
    beginRemoveRows({}, n, old - 1);
    rows_.resize(n);
    endRemoveRows();
  }
}

void FrameListModel::clearCells() {
  for (FrameRow& r : rows_) r = FrameRow{};
  if (!rows_.isEmpty()) emit dataChanged(index(0, FileColumn), index(int(rows_.size()) - 1, DisposalColumn));
}

void FrameListModel::removeRowAt(int r) {
  const int n = int(rows_.size());
  if (r < 0 || r >= n) return;
  // With n=5 and r=1, rows 2..4 move up to 1..3 and row 4 is emptied. setRowCount(4) then drops
  // it. With n=1 the loop does nothing and the clamp keeps the emptied row.
  for (int i = r; i < n - 1; ++i) rows_[i] = rows_[i + 1];
  rows_[n - 1] = FrameRow{};
  // This is emitted before shrinking, so index(n - 1, ...) still names an existing row.
  emit dataChanged(index(r, FileColumn), index(n - 1, DisposalColumn));
  setRowCount(n - 1);
}

void FrameListModel::swapRows(int a, int b) {
  const int n = int(rows_.size());
  if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
  std::swap(rows_[a], rows_[b]);
  // The changed range runs from the smaller to the larger row and also includes the unchanged rows
  // between them.
  emit dataChanged(index(std::min(a, b), FileColumn), index(std::max(a, b), DisposalColumn));
}

bool FrameListModel::moveRowsTo(int first, int last, int target) {
  const int n = int(rows_.size());
  if (first < 0 || last < first || last >= n || target < 0 || target > n) return false;
  // A target inside first..last+1 would leave the order as it is; Qt's beginMoveRows also rejects
  // such a move.
  if (target >= first && target <= last + 1) return false;
  if (!beginMoveRows({}, first, last, {}, target)) return false;
  QVector<FrameRow> moved(rows_.begin() + first, rows_.begin() + last + 1);
  rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
  // target counts rows from before the erase, so a target below the block shifts up by the block's
  // size. With n=6, moving rows 1..2 to target 5 gives at = 3, which is just before the former row
  // 5.
  const int at = target > last ? target - int(moved.size()) : target;
  rows_.insert(at, moved.size(), FrameRow{});
  std::copy(moved.begin(), moved.end(), rows_.begin() + at);
  endMoveRows();
  return true;
}

void FrameListModel::setRows(const QVector<FrameRow>& rows) {
  setRowCount(int(rows.size()));
  // After the clamp, an empty input still leaves one row, which the FrameRow{} branch empties.
  for (int r = 0; r < rows_.size(); ++r) rows_[r] = r < rows.size() ? rows.at(r) : FrameRow{};
  // rows_ has at least one row here, so the last index is valid.
  emit dataChanged(index(0, FileColumn), index(int(rows_.size()) - 1, DisposalColumn));
}

const QString FrameListModel::RowsMimeType = QStringLiteral("application/x-framora-frame-rows");

Qt::DropActions FrameListModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }
QStringList FrameListModel::mimeTypes() const { return {RowsMimeType}; }

QMimeData* FrameListModel::mimeData(const QModelIndexList& indexes) const {
  QList<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.isValid() && !rows.contains(i.row())) rows << i.row();
  // After sorting, the first and last entries are the top and bottom rows that dropRimeData
  // reports.
  std::sort(rows.begin(), rows.end());
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << rows;
  auto* data = new QMimeData;
  data->setData(RowsMimeType, bytes);
  return data;
}

QList<int> FrameListModel::draggedRows(const QMimeData* data) {
  QList<int> rows;
  // Data without this format, or a null pointer, gives an empty list, and the drop is refused.
  if (!data || !data->hasFormat(RowsMimeType)) return rows;
  const QByteArray bytes = data->data(RowsMimeType);
  QDataStream in(bytes);
  in >> rows;
  return rows;
}

bool FrameListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) {
  const QList<int> rows = draggedRows(data);
  if (rows.isEmpty()) return false;
  // A drop between rows uses the given row. A drop onto a row uses that row. A drop on the empty
  // area goes after the last row, for example 8 with eight rows.
  const int target = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
  // Only the first and last dragged rows are passed on, so the listener gets the span from the top
  // to the bottom dragged row.
  emit rowsDropped(rows.first(), rows.last(), target);
  return false;
}

} // namespace framora
