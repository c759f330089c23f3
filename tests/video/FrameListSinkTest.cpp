// The rule that turns the video window's list into frame rows.
#include "video/FrameListSink.h"
#include "video/VideoExtractor.h"

#include <gtest/gtest.h>

namespace framora {
namespace {

// Every test starts from these same info lines. Only the lines that follow them become frame rows.
QStringList infoLines() { return AviInfoLines("/v/clip.avi", 32, 24, 10, 50, 200); }

TEST(FramesFromListedLines, SixLinesOrFewerGiveNothing) {
  // mid(0, n) keeps the first n lines, so every count from none up to six info lines alone must
  // give an empty result.
  for (int n = 0; n <= 6; ++n) EXPECT_FALSE(FramesFromListedLines(infoLines().mid(0, n), 100)) << n;
}

TEST(FramesFromListedLines, RowsFromEveryFurtherLine) {
  struct Case {
    const char* name;
    QStringList frameLines;
    int delay;
    QString folder;
    QStringList files;
    QString rowDelay;
  };
  // A delay of 0 gives rows "200", the value passed last to AviInfoLines here, and any other delay
  // is used as given. Each file is the part after the last slash. The folder is taken from the
  // first line that has one, up to and including that slash.
  const Case cases[] = {
      {"extracted", {"/f/avframe01.bmp", "/f/avframe02.bmp"}, 100, "/f/", {"avframe01.bmp", "avframe02.bmp"}, "100"},
      {"no delay yet", {"/f/a.bmp"}, 0, "/f/", {"a.bmp"}, "200"},
      // Only the first folder counts; a line without one gives none and the next is asked.
      {"first folder wins", {"typed.bmp", "/one/b.bmp", "/two/c.bmp"}, 300, "/one/", {"typed.bmp", "b.bmp", "c.bmp"}, "300"},
      {"no folder at all", {"x.bmp"}, 300, "", {"x.bmp"}, "300"},
      {"root folder", {"/avframe01.bmp"}, 100, "/", {"avframe01.bmp"}, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = FramesFromListedLines(infoLines() + c.frameLines, c.delay);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->folder, c.folder);
    ASSERT_EQ(list->rows.size(), c.files.size());
    EXPECT_EQ(list->count, c.files.size());
    // Each row holds the bare file name, the delay as text and "0".
    for (qsizetype i = 0; i < c.files.size(); ++i) EXPECT_EQ(list->rows[i], (FrameRow{c.files[i], c.rowDelay, "0"}));
  }
}

TEST(FramesFromListedLines, AtMost500Rows) {
  QStringList lines = infoLines();
  // There are 600 frame lines, but only the first 500 are kept, in order, so the last row is frame
  // 500.
  for (int n = 1; n <= 600; ++n) lines.append("/f/" + AviFrameFileName(n));
  const auto list = FramesFromListedLines(lines, 100);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->rows.size(), 500);
  EXPECT_EQ(list->count, 500);
  EXPECT_EQ(list->rows.last().fileName, "avframe500.bmp");
}

} // namespace
} // namespace framora
