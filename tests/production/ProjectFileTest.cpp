// The project file: everything it holds comes back, and what is no project is refused by name.
#include "production/ProjectFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace framora::test {
namespace {

// Moves many fields away from their defaults, so that a round trip which drops or changes any of
// them shows up. These include a non-ASCII file name, a non-numeric delay, an empty height and a
// caption text with quotes.
Project Full() {
  Project p;
  p.rows = {{QStringLiteral("a.bmp"), QStringLiteral("120"), QStringLiteral("2")},
            {QStringLiteral("b \u00e4.png"), QStringLiteral("abc"), QStringLiteral("0")}};
  BuildInputs& in = p.inputs;
  in.EditPfad = QStringLiteral("/frames/");
  in.EditWidth = QStringLiteral("320");
  in.EditHeight = QString();
  in.loop = true;
  in.loopCount = 3;
  in.transparent = true;
  in.transparentColour = {1, 2, 3};
  in.optimize = false;
  in.outputName = QStringLiteral("clip.webp");
  in.bestGif = BestGifOptions{.palette = PaletteKind::Octree, .shrink = false, .quality = 70, .maxBytes = 2000000};
  in.quality = 60;
  in.lossless = true;
  Edits& e = in.edits;
  e.trimFirst = 2;
  e.trimLast = 9;
  e.dedupeThreshold = 4;
  e.maxFps = 12;
  e.reverse = e.yoyo = true;
  e.speed = 1.5;
  e.crop = {1, 2, 30, 40};
  e.rotate = 270;
  e.flip = Flip::Vertical;
  e.resize = {.width = 0, .height = 20, .percent = 0, .resampler = Resampler::Area};
  e.caption = {.text = QStringLiteral("Hallo \"Welt\""), .font = QStringLiteral("DejaVu Serif"), .size = 18,
               .colour = {250, 10, 0}, .outlineWidth = 3, .outlineColour = {0, 0, 255},
               .position = CaptionPosition::Custom, .x = 4, .y = 5, .firstFrame = 2, .lastFrame = 3};
  return p;
}

TEST(ProjectFile, RoundTripKeepsEverything) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("p.framora"));
  // Both projects are written to the same path, each save replacing the previous one. The default
  // Project checks that an empty project survives as well.
  for (const Project& p : {Project{}, Full()}) {
    // Both SaveProjectFile and LoadProjectFile signal success with an empty message.
    ASSERT_TRUE(SaveProjectFile(file, p).isEmpty());
    Project back;
    ASSERT_EQ(LoadProjectFile(file, back), QString());
    EXPECT_TRUE(back == p);
    EXPECT_EQ(ProjectJson(back), ProjectJson(p));  // the same bytes again
  }
}

// Each case pairs JSON that must be refused with a fragment that the error text must contain. The
// fragments name the offending key or value.
TEST(ProjectFile, WhatIsNoProjectIsRefusedByName) {
  struct Case {
    const char* json;
    const char* said;
  };
  // The cases range from a top-level array, through a missing or unknown version and missing rows,
  // to a wrong type or unaccepted value in nested objects.
  const Case cases[] = {
      {"[1, 2]", "no project file"},
      {"{\"rows\": []}", "no \"version\""},
      {"{\"version\": 7, \"rows\": []}", "version 7"},
      {"{\"version\": 1}", "\"rows\""},
      {"{\"version\": 1, \"rows\": [], \"edits\": {\"rotate\": \"x\"}}", "\"rotate\""},
      {"{\"version\": 1, \"rows\": [], \"edits\": {\"rotate\": 45}}", "Rotation 45"},
      {"{\"version\": 1, \"rows\": [], \"edits\": {\"resize\": {\"resampler\": \"sinc\"}}}", "\"resampler\""},
      {"{\"version\": 1, \"rows\": [], \"encoder\": {\"format\": \"doc\"}}", "\"format\""},
  };
  for (const Case& c : cases) {
    // Starting from Full() lets the check below see that a refused read leaves the target project
    // unchanged.
    Project p = Full();
    const QString err = ReadProjectJson(c.json, p);
    EXPECT_TRUE(err.contains(QLatin1String(c.said))) << c.json << ": " << err.toStdString();
    EXPECT_TRUE(p == Full()) << c.json;  // left as it was
  }
}

} // namespace
} // namespace framora::test
