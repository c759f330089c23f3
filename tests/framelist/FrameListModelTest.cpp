/*
 * Checks the frame list table model on its own, without the editor: it never holds fewer than one
 * row, its first column numbers the rows, and it can remove rows, move blocks of rows and turn
 * dragged cells back into row numbers through MIME data.
 */
#include "framelist/FrameListModel.h"

#include <QMimeData>
#include <gtest/gtest.h>

#include <memory>

using framora::FrameListModel;
using framora::FrameRow;

TEST(FrameListModel, StartsAsEightEmptyRowsAndNeverDropsBelowOne) {
  FrameListModel m;
  EXPECT_EQ(m.rowCount(), 8);
  EXPECT_EQ(m.columnCount(), 4);
  // Any count below one, zero or negative, is clamped to one row, and removing the last row leaves
  // one empty row.
  m.setRowCount(0);
  EXPECT_EQ(m.rowCount(), 1);
  m.setRowCount(-5);
  EXPECT_EQ(m.rowCount(), 1);
  m.setRow(0, {"a.bmp", "500", "0"});
  m.removeRowAt(0);
  EXPECT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.row(0), FrameRow{});
}

TEST(FrameListModel, PositionColumnCountsEveryRowAndIsNeverSelectable) {
  FrameListModel m;
  m.setRowCount(3);
  m.setRow(1, {"b.bmp", "100", "2"});
  // The swap moves b.bmp to row 2, but column 0 still shows r+1 for each position, because it
  // numbers positions, not contents.
  m.swapRows(1, 2);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(m.data(m.index(r, 0)).toString(), QString::number(r + 1));
    EXPECT_FALSE(m.flags(m.index(r, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(m.flags(m.index(r, 1)) & Qt::ItemIsSelectable);
  }
  EXPECT_EQ(m.data(m.index(2, 1)).toString(), "b.bmp");
  EXPECT_EQ(m.data(m.index(2, 3)).toString(), "2");
  // After the swap, row 1 is empty and so not in use, while row 2 holds b.bmp.
  EXPECT_FALSE(m.inUse(1));
  EXPECT_TRUE(m.inUse(2));
}

TEST(FrameListModel, RemovingARowMovesTheRowsBelowUp) {
  FrameListModel m;
  m.setRowCount(4);
  for (int r = 0; r < 4; ++r) m.setCell(r, FrameListModel::FileColumn, QString(QChar('A' + r)));
  m.removeRowAt(1);
  ASSERT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.cell(0, 1), "A");
  EXPECT_EQ(m.cell(1, 1), "C");
  EXPECT_EQ(m.cell(2, 1), "D");
  // A row index past the end is ignored.
  m.removeRowAt(7);  // out of range: nothing
  EXPECT_EQ(m.rowCount(), 3);
}

TEST(FrameListModel, MovingABlockOfRowsPutsItBeforeTheTargetRow) {
  struct Case {
    int first, last, target;
    const char* after;  // the file column after the move, "" when nothing moves
  };
  // The block first..last lands before the target index; a target of 5 means after the end. A
  // target inside the block or just after it, the whole list, a reversed range, a target past 5 or
  // a negative first all return false and change nothing.
  const Case cases[] = {
      {0, 1, 5, "CDEAB"}, {3, 4, 0, "DEABC"}, {1, 1, 3, "ACBDE"}, {2, 3, 1, "ACDBE"},
      {1, 2, 1, ""},      {1, 2, 3, ""},      {0, 4, 5, ""},      {2, 1, 0, ""}, {0, 0, 6, ""}, {-1, 0, 2, ""},
  };
  for (const Case& c : cases) {
    FrameListModel m;
    m.setRowCount(5);
    for (int r = 0; r < 5; ++r) m.setCell(r, FrameListModel::FileColumn, QString(QChar('A' + r)));
    const bool moved = m.moveRowsTo(c.first, c.last, c.target);
    QString files;
    for (int r = 0; r < m.rowCount(); ++r) files += m.cell(r, FrameListModel::FileColumn);
    // The test `*c.after != 0` is true only when the expected text is not empty.
    EXPECT_EQ(moved, *c.after != 0) << c.first << ".." << c.last << " -> " << c.target;
    EXPECT_EQ(files, *c.after ? QString(c.after) : QString("ABCDE")) << c.first << ".." << c.last << " -> " << c.target;
  }
}

TEST(FrameListModel, SetRowsKeepsOneRowAndDraggedRowsRoundTrip) {
  FrameListModel m;
  m.setRows({});
  EXPECT_EQ(m.rowCount(), 1);
  m.setRows({{"a.bmp", "10", "0"}, {"b.bmp", "20", "1"}});
  EXPECT_EQ(m.rows(), QVector<FrameRow>({{"a.bmp", "10", "0"}, {"b.bmp", "20", "1"}}));
  // Cells from rows 1, 0 and 1 in mixed columns become the distinct rows {0, 1} in ascending
  // order; MIME data without the model's own format gives no rows.
  std::unique_ptr<QMimeData> data(m.mimeData({m.index(1, 2), m.index(0, 1), m.index(1, 1)}));
  EXPECT_EQ(FrameListModel::draggedRows(data.get()), QList<int>({0, 1}));
  QMimeData other;
  other.setText("a.bmp");
  EXPECT_TRUE(FrameListModel::draggedRows(&other).isEmpty());
}
