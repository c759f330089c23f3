/*
 * Turns a video file into numbered 24-bit BMP frame files through libavformat, libavcodec and
 * libswscale, reporting each step as list lines and prompter messages. ExtractAviFrames opens the
 * file, lists its facts, checks the chosen VideoPart, counts frames (from the container or by
 * decoding once), derives the delay, applies the frame cap and asks whether to save. It then
 * decodes either every frame at the video's size or only the part's frames at its rate and size.
 * FrameReader supplies decoded frames, toRgb scales them into one reused Bitmap, and replaceFile
 * writes each BMP through a temporary file. Any message that ends a frame run is held back until
 * the decoder and file are released.
 */
#include "video/VideoExtractor.h"

#include "codec/Bitmap.h"
#include "codec/BmpFile.h"
#include "platform/Prompter.h"
#include "libav/LibavPtr.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

namespace framora {

// Only German gets the German set; every other language falls back to English, whose braces leave
// language at its English default.
AviTexts AviTexts::forLanguage(Language language) {
  if (language == Language::German)
    return {QStringLiteral("Einzelbilder jetzt speichern?"), QStringLiteral("Einzelbilder gespeichert"),
            QStringLiteral("AVI kann nicht geöffnet werden!"),
            QStringLiteral("AVI enthält mehr als 500 Einzelbilder. Für Gif-Animationen können 500 Bilder "
                           "verwendet werden."),
            QStringLiteral("Einzelbilder konnten nicht gespeichert werden in: "), Language::German};
  return {QStringLiteral("Save frames now?"), QStringLiteral("Frames saved"), QStringLiteral("Could not open AVI file!"),
          QStringLiteral("AVI contains more than 500 frames. 500 frames can be used for gif animation."),
          QStringLiteral("Frames could not be saved in: ")};
}

// Worked example: 30 s over end 99 gives 30000 / 100 = 300 ms, kept as 300; 10 s over 299 frames
// gives 33.3, which rounds to 0 hundreds and becomes 100.
int SuggestedFrameDelay(double runTimeSeconds, long long end) {
  const double exact = runTimeSeconds * 1000.0 / (static_cast<double>(end) + 1.0);
  // A run time of 0 (unknown) or a non-finite quotient lands here, so the result is never below
  // 100.
  if (!std::isfinite(exact) || exact <= 0) return 100;
  // Default rounding mode: halves go to the even neighbour (50 -> 0, 150 -> 200, 250 -> 200).
  const double hundreds = std::nearbyint(exact / 100.0);
  if (hundreds <= 0) return 100;
  // Clamps before the cast to int so a huge quotient cannot overflow; the result is the largest
  // multiple of 100 an int can hold.
  if (hundreds >= std::numeric_limits<int>::max() / 100) return std::numeric_limits<int>::max() / 100 * 100;
  return static_cast<int>(hundreds) * 100;
}

QString AviFrameFileName(long long number) {
  // Pads to two digits only: 3 gives avframe03.bmp, 123 gives avframe123.bmp, so names past 99 no
  // longer sort by text.
  return QStringLiteral("avframe") + QString::number(number).rightJustified(2, QLatin1Char('0')) +
         QStringLiteral(".bmp");
}

QStringList AviInfoLines(const QString& path, int width, int height, double runTimeSeconds, long long end,
                         int frameDelay) {
  // Height comes before width; ExtractAviFrames shows only the first four lines at first and
  // appends the Images and Delay lines itself once they are known.
  return {QStringLiteral("AVI File: ") + path,
          QStringLiteral("AVI Height px: ") + QString::number(height),
          QStringLiteral("AVI Width  px: ") + QString::number(width),
          QStringLiteral("Run time  sec: ") + QString::number(std::llround(runTimeSeconds)),
          QStringLiteral("Images:        ") + QString::number(end),
          QStringLiteral("Delay ms:      ") + QString::number(frameDelay)};
}

// Checks run in a fixed order and the first failure wins: negatives, then an end not after the
// start, then a start past a known run time.
QString VideoPart::problem(double runTimeSeconds, Language language) const {
  // Any language other than English gets the German texts.
  const bool english = language == Language::English;
  const auto seconds = [](double s) { return QString::number(s, 'f', 2); };
  if (fromSeconds < 0 || toSeconds < 0 || framesPerSecond < 0 || width < 0 || height < 0)
    return english ? QStringLiteral("Times, frame rate and size cannot be negative.")
                   : QStringLiteral("Zeiten, Bildrate und Gr\u00f6\u00dfe k\u00f6nnen nicht negativ sein.");
  // A toSeconds of 0 means "to the end", so only a set end is compared with the start.
  if (toSeconds > 0 && toSeconds <= fromSeconds)
    return english ? QStringLiteral("The end (%1 s) must lie after the start (%2 s).").arg(seconds(toSeconds), seconds(fromSeconds))
                   : QStringLiteral("Das Ende (%1 s) muss nach dem Anfang (%2 s) liegen.").arg(seconds(toSeconds), seconds(fromSeconds));
  // runTimeSeconds 0 means unknown, and then no start is rejected for lying past the end.
  if (runTimeSeconds > 0 && fromSeconds >= runTimeSeconds)
    return english ? QStringLiteral("The start (%1 s) lies beyond the video's end (%2 s).")
                         .arg(seconds(fromSeconds), seconds(runTimeSeconds))
                   : QStringLiteral("Der Anfang (%1 s) liegt hinter dem Ende des Videos (%2 s).")
                         .arg(seconds(fromSeconds), seconds(runTimeSeconds));
  return {};
}

std::pair<int, int> PartFrameSize(const VideoPart& part, int w, int h) {
  // With no usable video size the part's own values are returned, negatives turned into 0.
  if (w <= 0 || h <= 0) return {std::max(0, part.width), std::max(0, part.height)};
  if (part.width > 0 && part.height > 0) return {part.width, part.height};
  // Only the width set: the height keeps the video's aspect, e.g. width 320 on 1280x720 gives
  // lround(320 * 720 / 1280) = 180, never less than 1.
  if (part.width > 0) return {part.width, std::max(1, static_cast<int>(std::lround(double(part.width) * h / w)))};
  if (part.height > 0) return {std::max(1, static_cast<int>(std::lround(double(part.height) * w / h))), part.height};
  // Neither set: the video's own size.
  return {w, h};
}

namespace {

// Upper bound on each side of the Bitmap both extraction paths allocate, checked before
// av_image_check_size.
constexpr int kMaxFrameSide = 16384;

// ---- frame files ------------------------------------------------------------------------------

bool writeAll(int fd, const char* data, std::size_t size) {
  // write may write fewer bytes than asked, so the loop advances until all are written; an
  // interrupted call is simply repeated.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces path with bytes through a temporary file in the same folder, so a failure leaves
// the old file as it was. A file marked read-only is left alone even for root. A symbolic link
// at the name is replaced, never written through.
bool replaceFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
  const QByteArray target = QFile::encodeName(path);
  struct stat st {};
  // A symbolic link counts as absent, so the rename below replaces the link itself.
  const bool exists = ::lstat(target.constData(), &st) == 0 && !S_ISLNK(st.st_mode);
  // Refuses a directory or other non-regular file, a file with no write bit at all, and one the
  // process may not write.
  if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0))
    return false;
  // Shared by every call and thread; together with the process id it keeps temporary names apart.
  static std::atomic<unsigned> counter{0};
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp" + QByteArray::number(static_cast<qlonglong>(::getpid())) + "_" +
           QByteArray::number(counter.fetch_add(1));
    // O_EXCL makes a name already in use fail with EEXIST, which moves on to the next counter
    // value, up to 100 tries.
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Any error other than a name clash (no permission, missing folder) ends the attempt at once.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The replacement keeps the old file's permission bits; a new file gets 0666 less the umask.
  if (exists) ::fchmod(fd, st.st_mode & 07777);
  const bool written = writeAll(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool closed = ::close(fd) == 0;
  // The temporary file is renamed over the target only when every byte was written and the close
  // succeeded; otherwise it is removed and the target stays untouched.
  if (!written || !closed || ::rename(temp.constData(), target.constData()) != 0) {
    ::unlink(temp.constData());
    return false;
  }
  return true;
}

bool saveFrame(const Bitmap& picture, const QString& path) {
  try {
    // Exceptions from encoding (for instance a failed allocation) are reported as an unsaved frame
    // rather than ending the extraction.
    return replaceFile(path, EncodeBmp(picture));
  } catch (const std::exception&) {
    return false;
  }
}

// ---- decoding -----------------------------------------------------------------------------------

av::InputPtr openInput(const QString& path) {
  AVFormatContext* raw = nullptr;
  AVDictionary* options = nullptr;
  // Local files only: a playlist or reference file must not make us fetch anything.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // A null input format lets libavformat probe the container from the file itself.
  const int rc = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, &options);
  av_dict_free(&options);
  // A failed open leaves no context behind, so callers only test the pointer.
  return av::InputPtr(rc < 0 ? nullptr : raw);
}

// The first real video stream; cover pictures of audio files do not count.
int firstVideoStream(const AVFormatContext* fmt) {
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    // A stream flagged as an attached picture is skipped even though its type is video.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return static_cast<int>(i);
  }
  return -1;
}

av::CodecPtr openDecoder(const AVStream* stream, bool countOnly = false) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  av::CodecPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return nullptr;
  // The decoder needs the stream's time base to give frames timestamps in that base, which
  // extractPart converts to seconds.
  ctx->pkt_timebase = stream->time_base;
  ctx->thread_count = 0;  // as many as the machine has
  ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  // Used only when counting: loop filtering and the inverse transform are skipped, which still
  // yields one frame per picture.
  if (countOnly) {
    ctx->skip_loop_filter = AVDISCARD_ALL;
    ctx->skip_idct = AVDISCARD_ALL;
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
  return ctx;
}

double runTimeOf(const AVFormatContext* fmt, const AVStream* video) {
  double seconds = 0;
  // The container duration is in AV_TIME_BASE units; the stream's duration in its own time base is
  // the fallback. 0 means unknown.
  if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
    seconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
  else if (video && video->duration != AV_NOPTS_VALUE && video->duration > 0 && video->time_base.den > 0)
    seconds = static_cast<double>(video->duration) * av_q2d(video->time_base);
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// Delivers the decoded frames of one stream in presentation order.
class FrameReader {
public:
  FrameReader(AVFormatContext* fmt, int stream, AVCodecContext* codec)
      : fmt_(fmt), stream_(stream), codec_(codec), packet_(av_packet_alloc()) {}

  // 1: a frame is in frame; 0: no more frames; < 0: the decoder failed.
  int next(AVFrame* frame) {
    // The packet allocation in the constructor may have failed; that is reported as out of memory
    // on the first call.
    if (!packet_) return AVERROR(ENOMEM);
    for (;;) {
      // Frames the decoder already holds are taken before any new packet is read.
      int rc = avcodec_receive_frame(codec_, frame);
      if (rc == 0) return 1;
      if (rc == AVERROR_EOF) return 0;
      // Only EAGAIN (more input needed) continues to reading; any other error goes to the caller.
      if (rc != AVERROR(EAGAIN)) return rc;
      // After the flush, EAGAIN means the decoder has nothing left.
      if (draining_) return 0;
      for (;;) {
        rc = av_read_frame(fmt_, packet_.get());
        if (rc < 0) {  // end of file or unreadable rest: take what the decoder still holds
          draining_ = true;
          // A null packet puts the decoder into drain mode so it hands out its buffered frames.
          avcodec_send_packet(codec_, nullptr);
          break;
        }
        // Packets of other streams (audio, subtitles) are dropped unread.
        if (packet_->stream_index != stream_) {
          av_packet_unref(packet_.get());
          continue;
        }
        rc = avcodec_send_packet(codec_, packet_.get());
        av_packet_unref(packet_.get());
        if (rc < 0 && rc != AVERROR(EAGAIN)) return rc;
        break;
      }
    }
  }

private:
  AVFormatContext* fmt_;
  int stream_;
  AVCodecContext* codec_;
  // One packet reused for every read; each is unreferenced right after use.
  av::PacketPtr packet_;
  // Set once the file has no more packets and never cleared.
  bool draining_ = false;
};

// Containers without a frame count (Matroska, WebM, raw streams): decode once and count.
// Only the number matters, so the decoder may skip the costly parts of making pictures.
long long countFramesByDecoding(const QString& path, const std::function<void()>& alive) {
  // Opens its own context, so the caller's context keeps its read position at the file's start.
  av::InputPtr fmt = openInput(path);
  if (!fmt || avformat_find_stream_info(fmt.get(), nullptr) < 0) return 0;
  const int index = firstVideoStream(fmt.get());
  if (index < 0) return 0;
  av::CodecPtr codec = openDecoder(fmt->streams[index], true);
  av::FramePtr frame(av_frame_alloc());
  if (!codec || !frame) return 0;
  FrameReader reader(fmt.get(), index, codec.get());
  long long count = 0;
  while (reader.next(frame.get()) > 0) {
    ++count;
    av_frame_unref(frame.get());
    // Every 16 frames the caller hears that counting is still going on.
    if (alive && count % 16 == 0) alive();
  }
  return count;
}

// Frames of another size (a stream that changes size) are scaled to the video's size.
bool toRgb(const AVFrame* frame, av::SwsPtr& sws, Bitmap& out, int flags = SWS_BICUBIC) {
  // The old context is handed over; sws_getCachedContext reuses it when the sizes and formats
  // match and otherwise frees it and makes a new one, which the reset puts back into sws.
  SwsContext* ctx = sws_getCachedContext(sws.release(), frame->width, frame->height,
                                         static_cast<AVPixelFormat>(frame->format), out.width(), out.height(),
                                         AV_PIX_FMT_RGB24, flags, nullptr, nullptr, nullptr);
  sws.reset(ctx);
  if (!ctx) return false;
  uint8_t* dst[4] = {out.data().data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(out.stride()), 0, 0, 0};
  // Success only when every output row was produced.
  return sws_scale(ctx, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == out.height();
}

QString framePath(const QString& folder, long long number) {
  QString dir = folder;
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  // The root becomes empty so the name comes out as /avframe01.bmp, not //avframe01.bmp.
  if (dir == QLatin1String("/")) dir.clear();
  return dir + QLatin1Char('/') + AviFrameFileName(number);
}

void quietLibav() {
  // The libraries' own chatter (deprecated pixel formats, probing) is not for our users.
  static const bool once = [] {
    // Only ever lowers the verbosity; a level already set quieter stays.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  (void)once;
}

// The frames of a chosen part: from its start (after a seek to the key frame before it) to its
// end, the first frame of every 1/fps slot, scaled to the part's size, numbered from 1.
void extractPart(AVFormatContext* fmt, AVStream* stream, AVCodecContext* codec, AVFrame* frame,
                 const AviExtractRequest& request, long long expected, int cap, double videoRate,
                 AviExtractResult& result, const std::function<void(const QString&)>& addLine,
                 std::optional<std::pair<MessageKind, QString>>& lastWord) {
  const VideoPart& part = request.part;
  const double timeBase = av_q2d(stream->time_base);
  const std::int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  // The target is converted into stream time-base units from the stream's start; the backward seek
  // lands on the key frame before it, and a failed seek simply decodes from the current position.
  if (part.fromSeconds > 0 && timeBase > 0 &&
      av_seek_frame(fmt, stream->index, origin + static_cast<std::int64_t>(part.fromSeconds / timeBase),
                    AVSEEK_FLAG_BACKWARD) >= 0)
    avcodec_flush_buffers(codec);
  FrameReader reader(fmt, stream->index, codec);
  av::SwsPtr sws;
  Bitmap rgb;
  // Half a frame of slack, so that a time rounded by the container still counts as on time.
  const double slack = 0.5 / std::max(1.0, videoRate);
  const double slot = part.framesPerSecond > 0 ? 1.0 / part.framesPerSecond : 0.0;
  double nextTime = part.fromSeconds;
  long long decoded = 0, taken = 0;
  // Progress total from the expected count, at least 1 so it is never 0 of 0.
  const int total = static_cast<int>(std::max<long long>(expected, 1));
  while (taken < cap) {
    const int got = reader.next(frame);
    if (got == 0) break;  // the video ended before the part
    if (got < 0) {
      lastWord.emplace(MessageKind::Warning, kTextErrorCreatingFrame + QString::number(decoded));
      result.outcome = AviOutcome::FrameError;
      return;
    }
    ++decoded;
    const std::int64_t pts = frame->best_effort_timestamp;
    // Without timestamps the frames are taken to follow at the video's rate.
    const double t = pts != AV_NOPTS_VALUE && timeBase > 0 ? (pts - origin) * timeBase : (decoded - 1) / videoRate;
    if (part.toSeconds > 0 && t >= part.toSeconds - slack) {
      av_frame_unref(frame);
      break;
    }
    // Frames before the next slot are skipped: at 25 fps with part rate 5 the slot is 0.2 s, so
    // frames at 0, 0.2, 0.4 are taken and those at 0.04 to 0.16 fall below 0.18.
    if (t < nextTime - slack) {
      av_frame_unref(frame);
      continue;
    }
    // Advances past every slot this frame covers, so after a gap in the video the next frame taken
    // is still the first of a later slot. With slot 0 nextTime stays at the start and every later
    // frame is taken.
    if (slot > 0)
      while (nextTime <= t + slack) nextTime += slot;
    // The Bitmap is sized once, from the first frame taken, with the header's size preferred over
    // the frame's.
    if (rgb.empty()) {
      const auto [w, h] = PartFrameSize(part, result.width > 0 ? result.width : frame->width,
                                        result.height > 0 ? result.height : frame->height);
      if (w > 0 && h > 0 && w <= kMaxFrameSide && h <= kMaxFrameSide &&
          av_image_check_size(static_cast<unsigned>(w), static_cast<unsigned>(h), 0, nullptr) == 0)
        rgb = Bitmap(w, h, 24);
    }
    if (rgb.empty() || !toRgb(frame, sws, rgb, SWS_LANCZOS)) {
      av_frame_unref(frame);
      lastWord.emplace(MessageKind::Warning, kTextErrorCreatingFrame + QString::number(decoded - 1));
      result.outcome = AviOutcome::FrameError;
      return;
    }
    av_frame_unref(frame);
    // Numbers come from frames taken, so a part's files start at avframe01 whatever its start
    // time.
    const QString name = framePath(request.folder, ++taken);
    // A frame that cannot be written is skipped without a line; the run goes on.
    if (saveFrame(rgb, name)) {
      result.saved = true;
      result.frameFiles.append(name);
      addLine(name);
    }
    if (request.progress)
      request.progress(static_cast<int>(std::min<long long>(taken, total)), total);
  }
}

}  // namespace

AviExtractResult ExtractAviFrames(const QString& path, const AviExtractRequest& request) {
  quietLibav();
  AviExtractResult result;
  // Every line goes into the result and, when the caller listens, out at once.
  auto addLine = [&](const QString& line) {
    result.lines.append(line);
    if (request.addLine) request.addLine(line);
  };
  // The latest message is kept in the result even when no prompter shows it.
  auto show = [&](MessageKind kind, const QString& text, const QString& caption = {}) {
    result.message = text;
    if (request.prompter) request.prompter->message(kind, text, caption);
  };

  // What has to be said after everything is released.
  std::optional<std::pair<MessageKind, QString>> lastWord;
  {
    av::InputPtr fmt = openInput(path);
    // A file whose facts cannot be read is as unusable as one that does not open, and says so.
    if (!fmt || avformat_find_stream_info(fmt.get(), nullptr) < 0) {
      fmt.reset();
      show(MessageKind::Error, request.texts.cannotOpenAvi, kTextErrorCaption);
      result.outcome = AviOutcome::CannotOpen;
      return result;
    }

    const int index = firstVideoStream(fmt.get());
    AVStream* stream = index >= 0 ? fmt->streams[index] : nullptr;
    if (stream) {
      result.width = std::max(0, stream->codecpar->width);
      result.height = std::max(0, stream->codecpar->height);
    }
    result.runTimeSeconds = runTimeOf(fmt.get(), stream);
    const QStringList info = AviInfoLines(path, result.width, result.height, result.runTimeSeconds, 0, 0);
    for (int i = 0; i < 4; ++i) addLine(info[i]);

    if (!stream) {
      fmt.reset();
      show(MessageKind::Error, kTextNoVideoStream, kTextErrorCaption);
      result.outcome = AviOutcome::NoVideoStream;
      return result;
    }
    av::CodecPtr codec = openDecoder(stream);
    av::FramePtr frame(av_frame_alloc());
    if (!codec || !frame) {
      codec.reset();
      fmt.reset();
      show(MessageKind::Error, kTextNoDecoder, kTextErrorCaption);
      result.outcome = AviOutcome::NoDecoder;
      return result;
    }

    const VideoPart& part = request.part;
    // The part is checked against the run time before any counting, so a wrong part costs no
    // decoding.
    if (const QString problem = part.problem(result.runTimeSeconds, request.texts.language); !problem.isEmpty()) {
      codec.reset();
      fmt.reset();
      show(MessageKind::Error, problem, kTextErrorCaption);
      result.outcome = AviOutcome::BadPart;
      return result;
    }

    const long long start = 0;
    // While counting, progress says "busy" (0 of 0) so a window can keep painting.
    std::function<void()> alive;
    if (request.progress) alive = [&request] { request.progress(0, 0); };
    // A container that states no frame count is decoded once to count, through a second open of
    // the file.
    long long end = start + (stream->nb_frames > 0 ? stream->nb_frames : countFramesByDecoding(path, alive));
    result.frames = end;
    addLine(QStringLiteral("Images:        ") + QString::number(end));
    // A part rate decides the delay directly, e.g. 8 fps gives 125 ms; otherwise it is suggested
    // from run time and frame count.
    result.frameDelay = part.framesPerSecond > 0 ? static_cast<int>(std::lround(1000.0 / part.framesPerSecond))
                                                 : SuggestedFrameDelay(result.runTimeSeconds, end);
    addLine(QStringLiteral("Delay ms:      ") + QString::number(*result.frameDelay));

    const int cap = std::max(0, request.maxFrames);
    // A part's frames are known only once decoded: its span at its rate says whether to warn.
    const double videoRate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
                                 ? av_q2d(stream->avg_frame_rate)
                                 : (result.runTimeSeconds > 0 ? double(end) / result.runTimeSeconds : 25.0);
    // The part ends at its end time when that lies inside a known run time, otherwise at the run
    // time.
    const double partEnd = part.toSeconds > 0 && (result.runTimeSeconds <= 0 || part.toSeconds < result.runTimeSeconds)
                               ? part.toSeconds
                               : result.runTimeSeconds;
    // Example: from 2 to 6 s at part rate 10 on a 25 fps video gives ceil(4 * 10 - 1e-6) = 40; the
    // tiny subtraction keeps an exact product from rounding up to 41.
    const long long partFrames =
        part.whole() ? end
                     : std::min<long long>(end, static_cast<long long>(std::ceil(
                                                    std::max(0.0, partEnd - part.fromSeconds) *
                                                    (part.framesPerSecond > 0 ? std::min(part.framesPerSecond, videoRate)
                                                                              : videoRate) - 1e-6)));
    if (partFrames > cap) {
      result.capped = true;
      show(MessageKind::Warning, request.texts.tooManyFrames);
      // Lowers only the loop bound; result.frames keeps the uncapped count.
      end = cap;
    }

    bool save = false;
    // A preset answer wins over the question; with neither, nothing is saved.
    if (request.saveFrames)
      save = *request.saveFrames;
    else if (request.prompter)
      save = request.prompter->askYesNo(request.texts.saveFramesNow);
    if (!save) {
      result.outcome = AviOutcome::Declined;
      return result;
    }

    if (!part.whole()) {
      extractPart(fmt.get(), stream, codec.get(), frame.get(), request, std::min<long long>(partFrames, cap), cap,
                  videoRate, result, addLine, lastWord);
    } else {
      // Decoding to the video's own size; a header without a size takes the first frame's.
      FrameReader reader(fmt.get(), index, codec.get());
      av::SwsPtr sws;
      Bitmap rgb;
      // end is already capped here, so the loop never writes more than maxFrames files.
      const int total = static_cast<int>(end - start);
      for (long long p = start; p < end; ++p) {
        const int got = reader.next(frame.get());
        if (got > 0 && rgb.empty()) {
          const int w = result.width > 0 ? result.width : frame->width;
          const int h = result.height > 0 ? result.height : frame->height;
          // A header may claim any size; the picture has to be one a BMP file can hold.
          if (w > 0 && h > 0 && w <= kMaxFrameSide && h <= kMaxFrameSide && av_image_check_size(static_cast<unsigned>(w), static_cast<unsigned>(h), 0, nullptr) == 0)
            rgb = Bitmap(w, h, 24);
        }
        // With no frame (got 0) the run is treated like a failure, since the count said more were
        // due.
        if (got <= 0 || rgb.empty() || !toRgb(frame.get(), sws, rgb)) {
          lastWord.emplace(MessageKind::Warning, kTextErrorCreatingFrame + QString::number(p));
          result.outcome = AviOutcome::FrameError;
          break;
        }
        av_frame_unref(frame.get());
        // Files are numbered from p + 1, so the first is avframe01.
        const QString name = framePath(request.folder, p + 1);
        if (saveFrame(rgb, name)) {
          result.saved = true;
          result.frameFiles.append(name);
          addLine(name);
        }
        if (request.progress) request.progress(static_cast<int>(p - start + 1), total);
      }
    }
  }  // decoder, stream and file released here, before any box

  // outcome is already FrameError; the message goes out only now that everything decoded has been
  // released.
  if (lastWord) {
    show(lastWord->first, lastWord->second);
    return result;
  }
  // Done is kept even when the check below reports that no file could be written.
  result.outcome = AviOutcome::Done;
  // Frames existed and saving was allowed, yet not one file was written: the folder from the first
  // frame's path is named.
  if (!result.saved && result.frames > 0 && request.maxFrames > 0) {
    show(MessageKind::Error, request.texts.framesNotWritten + QFileInfo(framePath(request.folder, 1)).path(),
         kTextErrorCaption);
    return result;
  }
  show(MessageKind::Information, request.texts.framesSaved);
  return result;
}

// Lower case without the dot, the containers the extraction offers for opening.
QStringList VideoFileExtensions() {
  return {"avi", "mp4", "m4v", "mkv", "webm", "mov", "mpg", "mpeg"};
}

}  // namespace framora
