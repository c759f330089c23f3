#pragma once
// Turns a video into numbered 24-bit BMP frame files (avframe01.bmp, ...) with FFmpeg.
//
// src/video is the extraction core: this extractor, the owning FFmpeg handles (src/libav) and
// the hand-over of the listed frames to a frame list (FrameListSink.h). It uses codec and
// platform, links QtCore and FFmpeg only, and is used by the video window (src/videowindow),
// framora-cli and tools/video_extract.
#include "platform/Language.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace framora {

class Prompter;

inline constexpr int kMaxAviFrames = 500;

// Texts of the video window that follow the interface language.
struct AviTexts {
  QString saveFramesNow;
  QString framesSaved;
  QString cannotOpenAvi;
  QString tooManyFrames;
  QString framesNotWritten;  // followed by the folder; shown when not one frame file could be written
  Language language = Language::English;  // for the texts made on the spot (VideoPart::problem)
  static AviTexts forLanguage(Language language);
};

// Fixed English texts, the same in both languages.
inline const QString kTextErrorCaption = QStringLiteral("Error");
inline const QString kTextNoVideoStream = QStringLiteral("Creating AVI stream failed!");
inline const QString kTextNoDecoder = QStringLiteral("Decompressing video frames failed!");
inline const QString kTextErrorCreatingFrame = QStringLiteral("Error creating frame ");

// Delay in ms suggested for a video: runTime * 1000 / (end + 1) rounded to a multiple of 100
// (halves to the even multiple), and 100 when that gives 0 or cannot be computed.
// The extensions (lower case, without the dot) of the video files the extraction opens, for
// its open dialog and for drops.
QStringList VideoFileExtensions();

int SuggestedFrameDelay(double runTimeSeconds, long long end);

// "avframe" + number with at least two digits + ".bmp".
QString AviFrameFileName(long long number);

// The six info lines that head the frame list of the window.
QStringList AviInfoLines(const QString& path, int width, int height, double runTimeSeconds, long long end,
                         int frameDelay);

// What of a video the extraction takes. The default, the whole video at its own size and
// rate, is the classic extraction; anything else numbers the frames taken from avframe01.
struct VideoPart {
  double fromSeconds = 0;      // frames shown at or after this time
  double toSeconds = 0;        // frames shown before this time; 0: to the end
  double framesPerSecond = 0;  // at most this many frames a second, the first of each slot; 0: every frame
  int width = 0, height = 0;   // 0: the video's; one of them 0: it keeps the video's proportions
  bool whole() const { return fromSeconds <= 0 && toSeconds <= 0 && framesPerSecond <= 0 && width <= 0 && height <= 0; }
  // What is wrong with it for a video of this run time (0: unknown); empty when fine.
  QString problem(double runTimeSeconds, Language language) const;
};

// The size frames of a video of w x h get with the part's width and height (even halves round up).
std::pair<int, int> PartFrameSize(const VideoPart& part, int w, int h);

struct AviExtractRequest {
  QString folder;                        // where the frame files go, without trailing separator
  AviTexts texts = AviTexts::forLanguage(Language::English);
  Prompter* prompter = nullptr;          // message boxes and the question; none shown when null
  std::optional<bool> saveFrames;        // when set, the question is not asked and this is the answer
  int maxFrames = kMaxAviFrames;         // more frames than this: warning, then only these
  VideoPart part;                        // the whole video unless chosen otherwise
  std::function<void(const QString&)> addLine;     // each info line and written frame path, as it comes
  // After every frame position handled; (0, 0) now and then while a video without a frame
  // count is counted.
  std::function<void(int done, int total)> progress;
};

enum class AviOutcome {
  CannotOpen,     // file not opened or its information unreadable: nothing listed
  NoVideoStream,  // info lines 1-4 listed
  NoDecoder,      // info lines 1-4 listed
  Declined,       // six info lines, no frames
  BadPart,        // the part chosen does not fit the video (box shown): info lines 1-4 listed
  FrameError,     // a frame could not be decoded; frames before it were written
  Done,
};

struct AviExtractResult {
  AviOutcome outcome = AviOutcome::CannotOpen;
  bool saved = false;                // at least one frame file written
  std::optional<int> frameDelay;     // the suggested delay, once it was computed
  long long frames = 0;              // frame count of the video (before the cap)
  int width = 0, height = 0;
  double runTimeSeconds = 0;
  bool capped = false;               // more frames than maxFrames
  QStringList lines;                 // everything added to the list, in order
  QStringList frameFiles;            // the frame files written, in frame order
  QString message;                   // text of the error or warning that ended the run, if any
};

// Opens path, lists its facts, asks whether to save and writes the frame files.
// Every message goes through request.prompter when one is given.
AviExtractResult ExtractAviFrames(const QString& path, const AviExtractRequest& request);

} // namespace framora
