// Load GIF, then Create, in the real program: an optimised GIF as peer tools write it comes
// back as the same animation, checked frame by frame with giflib.
#include "app/ProgramFixture.h"
#include "codec/SeenFrames.h"
#include "support/ScriptedPrompter.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <memory>

namespace framora::test {
namespace {

using LoadGifRebuildTest = ProgramFixture<::testing::TestWithParam<OptimisedGif>>;

// MakeOptimisedGif returns an error text that is empty on success, and fills skip when this case
// cannot be produced here; skip is checked first, so an unavailable case is skipped and not
// counted as a failure.
TEST_P(LoadGifRebuildTest, CreateAfterLoadGifShowsTheSameFrames) {
  const QString gif = path(GetParam().name);
  std::string skip;
  const std::string failed = MakeOptimisedGif(GetParam(), gif.toStdString(), skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(failed.empty()) << failed;
  const DecodedGif original = DecodeWithGiflib(gif.toStdString());
  ASSERT_TRUE(original.ok) << original.error;
  // The input must contain frames the helper counts as partial or transparent; with only full
  // opaque frames the round trip would not test rebuilding such frames at all.
  ASSERT_TRUE(HasPartialOrTransparentFrames(original));

  FormGif& f = this->form();
  prompter.openAnswers.enqueue({gif});
  f.SpeedButtonLoad->click();
  EXPECT_EQ(f.EditWidth->text(), QString::number(original.width));
  EXPECT_EQ(f.EditHeight->text(), QString::number(original.height));
  EXPECT_EQ(f.EditAnzahl->text(), QString::number(original.frames.size()));
  // The fixture sets DefaultFolder to path("frames"), so Load GIF must end by naming that folder
  // as the place of the split frames.
  ASSERT_EQ(prompter.texts().last(), "Frames saved in: " + path("frames"));

  prompter.saveAnswers.enqueue(path("out/again.gif"));
  f.SpeedButtonCreate->click();
  const DecodedGif again = DecodeWithGiflib(path("out/again.gif").toStdString());
  ASSERT_TRUE(again.ok) << again.error << " " << prompter.texts().join(" | ").toStdString();
  EXPECT_EQ(std::make_pair(again.width, again.height), std::make_pair(original.width, original.height));
  // Frames are compared as SeenFrames, so a rebuilt GIF passes when each frame shows the same
  // pixels, however its frames are encoded.
  const auto before = SeenFrames(original), after = SeenFrames(again);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "frame " << i;
}

// One test instance runs for each entry of OptimisedGifs(), named by OptimisedGifName.
INSTANTIATE_TEST_SUITE_P(PeerTools, LoadGifRebuildTest, ::testing::ValuesIn(OptimisedGifs()), OptimisedGifName);

} // namespace
} // namespace framora::test
