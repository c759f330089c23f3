#include "production/FFmpegEncoders.h"

#include "codec/Error.h"
#include "codec/FileReplace.h"
#include "libav/LibavPtr.h"
#include "production/ScratchFile.h"
#include "production/WebPPieces.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>  // UINT64_C and friends for the C headers
#include <cstdlib>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace framora {

FFmpegFormat WebPFormat(long long piecePixels) {
  return {"webp", "webp", "libwebp_anim", "libavcodec59", false, piecePixels};
}
FFmpegFormat ApngFormat(const char* extension) { return {extension, "apng", "apng", "libavcodec59", false}; }
FFmpegFormat Mp4Format() { return {"mp4", "mp4", "libx264", "libavcodec59", true}; }
FFmpegFormat WebMFormat() { return {"webm", "webm", "libvpx-vp9", "libavcodec59", true}; }

ConstantRate ConstantRateFor(const std::vector<int>& delaysMs) {
  ConstantRate rate{kMinimumPeriodMs, {}};
  if (delaysMs.empty()) return rate;
  std::vector<long long> delays;
  for (int d : delaysMs) delays.push_back(std::max(d, 1));
  long long common = 0, shortest = std::numeric_limits<long long>::max();
  for (long long d : delays) {
    common = std::gcd(common, d);
    shortest = std::min(shortest, d);
  }
  // Periods of each frame for a period p, ends rounded to the nearest period, at least one each.
  const auto repeatsFor = [&](long long p, long long* worst) {
    std::vector<int> repeats;
    long long time = 0, units = 0;
    *worst = 0;
    for (long long d : delays) {
      time += d;
      const long long end = std::max(units + 1, (time + p / 2) / p);
      repeats.push_back(static_cast<int>(end - units));
      *worst = std::max(*worst, std::llabs(end * p - time));
      units = end;
    }
    return repeats;
  };
  long long worst = 0;
  if (common >= kMinimumPeriodMs) {
    rate.periodMs = static_cast<int>(std::min<long long>(common, 65535));
    rate.repeats = repeatsFor(rate.periodMs, &worst);
    return rate;
  }
  long long best = std::numeric_limits<long long>::max();
  const long long last = std::max<long long>(kMinimumPeriodMs, std::min<long long>(shortest, 1000));
  for (long long p = kMinimumPeriodMs; p <= last; ++p) {
    std::vector<int> repeats = repeatsFor(p, &worst);
    if (worst <= best) {  // ties: the longer period, fewer frames
      best = worst;
      rate.periodMs = static_cast<int>(p);
      rate.repeats = std::move(repeats);
    }
  }
  return rate;
}

namespace {

using av::CodecPtr;
using av::FramePtr;
using av::OutputPtr;
using av::PacketPtr;

std::string ErrorString(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class FFmpegEncoder final : public FrameEncoder {
public:
  explicit FFmpegEncoder(const FFmpegFormat& format) : format_(format) {}

  QString extension() const override { return QString::fromLatin1(format_.extension); }

  void begin(const FrameEncoderSettings& settings) override {
    // The encoders' own chatter (x264's settings, libwebp's hints) is not for our users.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    settings_ = settings;
    codec_ = avcodec_find_encoder_by_name(format_.encoder);
    if (!codec_) Missing(format_.encoder, format_.package);
    muxer_ = av_guess_format(format_.muxer, nullptr, nullptr);
    if (!muxer_) Missing(format_.muxer, "libavformat59");
    if (settings.width <= 0 || settings.height <= 0) throw CodecError(ErrorCode::BadImageSize);
    // Videos need even sizes for yuv420p; the last row and column are repeated.
    width_ = format_.video ? (settings.width + 1) / 2 * 2 : settings.width;
    height_ = format_.video ? (settings.height + 1) / 2 * 2 : settings.height;
    output_.reset();
    context_.reset();
    held_.clear();
    pieces_.reset();
    last_.reset();
    piecePixels_ = 0;
    pieceStartMs_ = 0;
    repeatedMs_ = 0;
    delays_.clear();
    eagerPeriod_ = 0;
    eagerPts_ = 0;
    durationAt_.clear();
    elapsedMs_ = 0;
    // FFmpeg writes (and for MP4 reads back) the file by name; it is copied to its place in finish().
    file_ = std::make_unique<ScratchFile>(extension());
    spill_.reset();
    if (format_.video) {
      spill_ = std::make_unique<ScratchFile>(QStringLiteral("frames"));
    } else if (IsWebP()) {
      Open({1, 1000});
      pieces_.emplace(*file_, width_, height_);
    } else {
      Open({1, 1000});
      OpenOutput();
    }
  }

  // The conversion to the encoder's pixel format, on the build's workers.
  struct Converted : FrameWork {
    FramePtr frame;
  };
  std::shared_ptr<FrameWork> prepare(int, const Picture&, const RgbaImage& frame) const override {
    if (!SizeFits(frame)) return nullptr;
    auto work = std::make_shared<Converted>();
    work->frame = Convert(frame);
    return work;
  }

  bool needsCanvasWhenPrepared() const override { return false; }

  void add(EncoderFrame frame) override {
    FramePtr out;
    if (auto* converted = dynamic_cast<Converted*>(frame.prepared.get()); converted && converted->frame) {
      out = std::move(converted->frame);
    } else {
      if (!SizeFits(frame.image)) throw CodecError(ErrorCode::InvalidArgument, {"frame size"});
      out = Convert(frame.image);
    }
    const int delay = std::max(frame.delayMs, 1);
    delays_.push_back(delay);
    if (!out) throw CodecError(ErrorCode::OutOfMemory);
    if (format_.video) {
      Spill(*out);
      EncodeEagerly(out.get(), delay);
      return;
    }
    out->pts = elapsedMs_;
    if (pieces_) {
      StartPieceIfDue();
      elapsedMs_ += delay;
      Encode(out.get());
      last_ = std::move(out);
      lastDelay_ = delay;
      return;
    }
    durationAt_[elapsedMs_] = delay;
    elapsedMs_ += delay;
    Encode(out.get());
  }

  void finish(const QString& path) override {
    if (delays_.empty()) throw CodecError(ErrorCode::EmptyImage);
    RunWithIdle([&] { Complete(); }, settings_.idle);
    const int from = file_->fd();
    WriteFileReplacing(QFile::encodeName(path).toStdString(), [from](int to) { return CopyFileContents(from, to); });
    file_.reset();
  }

private:
  bool IsWebP() const { return std::string(format_.encoder) == "libwebp_anim"; }

  bool SizeFits(const RgbaImage& image) const {
    return image.width == settings_.width && image.height == settings_.height &&
           image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4;
  }

  [[noreturn]] void Missing(const char* name, const char* package) const {
    throw CodecError(ErrorCode::EncoderMissing,
                     {QString::fromLatin1(format_.extension).toUpper().toStdString(), name, package});
  }

  void Check(int result, const char* what) const {
    if (result < 0)
      throw CodecError(ErrorCode::EncoderFailed,
                       {QString::fromLatin1(format_.extension).toUpper().toStdString(),
                        std::string(what) + ": " + ErrorString(result)});
  }

  AVPixelFormat PixelFormat() const {
    if (format_.video) return AV_PIX_FMT_YUV420P;
    // libwebp takes native-endian ARGB words (BGRA bytes here); the PNG encoder RGBA bytes.
    return std::string(format_.encoder) == "apng" ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
  }

  void Open(AVRational timeBase) {
    context_.reset(avcodec_alloc_context3(codec_));
    if (!context_) throw CodecError(ErrorCode::OutOfMemory);
    AVCodecContext* c = context_.get();
    c->width = width_;
    c->height = height_;
    c->pix_fmt = PixelFormat();
    c->time_base = timeBase;
    c->framerate = {timeBase.den, timeBase.num};
    c->thread_count = settings_.threads > 0 ? settings_.threads : 0;
    if (muxer_->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    const int q = settings_.quality;
    const std::string encoder = format_.encoder;
    if (encoder == "libwebp_anim") {
      if (settings_.lossless) av_dict_set(&options, "lossless", "1", 0);
      if (q >= 0) av_dict_set(&options, "quality", std::to_string(std::min(q, 100)).c_str(), 0);
    } else if (encoder == "libx264") {
      av_dict_set(&options, "crf", std::to_string(q < 0 ? 23 : (51 * (100 - std::min(q, 100)) + 50) / 100).c_str(), 0);
      // x264's default look-ahead of 40 frames up to 1280x720; larger frames get fewer (17 at
      // 1080p, where 40 take over 300 MB; the size at equal PSNR stays within 1 %). Its threaded
      // look-ahead only buffers more frames: the output is the same without it.
      const long long pixels = static_cast<long long>(width_) * height_;
      const long long ahead = std::clamp(40LL * 1280 * 720 / std::max(pixels, 1LL), 15LL, 40LL);
      av_dict_set(&options, "x264-params", ("rc-lookahead=" + std::to_string(ahead) + ":sync-lookahead=0").c_str(), 0);
    } else if (encoder == "libvpx-vp9") {
      c->bit_rate = 0;  // constant quality
      av_dict_set(&options, "crf", std::to_string(q < 0 ? 31 : (63 * (100 - std::min(q, 100)) + 50) / 100).c_str(), 0);
      av_dict_set(&options, "row-mt", "1", 0);
      av_dict_set(&options, "cpu-used", "4", 0);  // the slowest settings gain little on animations
      // In this constant-quality mode libvpx 1.12 writes the same packets without frames held
      // ahead, which take 120 MB at 1080p.
      av_dict_set(&options, "lag-in-frames", "0", 0);
    }
    const int result = avcodec_open2(c, codec_, &options);
    av_dict_free(&options);
    Check(result, "open encoder");
  }

  // The container on the scratch file, its header written; packets go in as they come.
  void OpenOutput() {
    output_.reset();
    file_->Truncate();
    AVFormatContext* raw = nullptr;
    Check(avformat_alloc_output_context2(&raw, muxer_, nullptr, file_->name().c_str()), "open container");
    output_.reset(raw);
    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!stream_) throw CodecError(ErrorCode::OutOfMemory);
    Check(avcodec_parameters_from_context(stream_->codecpar, context_.get()), "stream");
    stream_->time_base = context_->time_base;
    stream_->avg_frame_rate = context_->framerate;
    AVDictionary* options = nullptr;
    const std::string muxer = format_.muxer;
    const std::string loopOnce = settings_.loop ? "0" : "1";
    if (muxer == "apng") av_dict_set(&options, "plays", loopOnce.c_str(), 0);  // final_delay: in Complete()
    if (muxer == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
    av::DictPtr optionsOwner;
    Check(avio_open(&output_->pb, file_->name().c_str(), AVIO_FLAG_WRITE), "open file");
    const int header = avformat_write_header(output_.get(), &options);
    optionsOwner.reset(options);
    Check(header, "header");
  }

  FramePtr NewFrame() const {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw CodecError(ErrorCode::OutOfMemory);
    frame->width = width_;
    frame->height = height_;
    frame->format = PixelFormat();
    Check(av_frame_get_buffer(frame.get(), 0), "frame buffer");
    return frame;
  }

  // The canvas in the encoder's pixel format; videos drop the alpha and get even sizes.
  FramePtr Convert(const RgbaImage& image) const {
    FramePtr frame = NewFrame();
    const int w = image.width, h = image.height;
    if (!format_.video) {
      const bool bgra = frame->format == AV_PIX_FMT_BGRA;
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = image.at(0, y);
        std::uint8_t* d = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        if (!bgra) {
          std::copy(s, s + static_cast<std::ptrdiff_t>(w) * 4, d);
          continue;
        }
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
          d[3] = s[3];
        }
      }
      return frame;
    }
    const RgbaImage* source = &image;
    RgbaImage padded;
    if (width_ != w || height_ != h) {
      padded = RgbaImage(width_, height_);
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          std::copy_n(image.at(std::min(x, w - 1), std::min(y, h - 1)), 4, padded.at(x, y));
      source = &padded;
    }
    // One converter per thread, made again only when the size changes, not for every frame.
    thread_local av::SwsPtr sws;
    sws.reset(sws_getCachedContext(sws.release(), width_, height_, AV_PIX_FMT_RGBA, width_, height_,
                                   AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws) throw CodecError(ErrorCode::OutOfMemory);
    const std::uint8_t* planes[1] = {source->pixels.data()};
    const int strides[1] = {width_ * 4};
    sws_scale(sws.get(), planes, strides, 0, height_, frame->data, frame->linesize);
    return frame;
  }

  std::size_t SpilledSize() const {
    return static_cast<std::size_t>(av_image_get_buffer_size(PixelFormat(), width_, height_, 1));
  }

  // A video's frames wait in the spill file, not in memory, until the frame rate is known
  // (see EncodeEagerly).
  void Spill(const AVFrame& frame) {
    std::vector<std::uint8_t> bytes(SpilledSize());
    Check(av_image_copy_to_buffer(bytes.data(), static_cast<int>(bytes.size()), frame.data, frame.linesize,
                                  PixelFormat(), width_, height_, 1),
          "spill");
    spill_->Append(bytes.data(), bytes.size());
  }

  FramePtr Unspill(std::size_t index, std::vector<std::uint8_t>& bytes) const {
    bytes.resize(SpilledSize());
    spill_->Read(bytes.data(), bytes.size(), static_cast<off_t>(index * bytes.size()));
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
    Check(av_image_fill_arrays(planes, strides, bytes.data(), PixelFormat(), width_, height_, 1), "spill");
    FramePtr frame = NewFrame();
    av_image_copy(frame->data, frame->linesize, const_cast<const std::uint8_t**>(planes), strides, PixelFormat(),
                  width_, height_);
    return frame;
  }

  // Packets go to the container as they come; libwebp_anim's one packet (a piece, a whole
  // file) is held for WebPPieces.
  void Encode(const AVFrame* frame) {
    Check(avcodec_send_frame(context_.get(), frame), "encode");
    for (;;) {
      PacketPtr packet(av_packet_alloc());
      if (!packet) throw CodecError(ErrorCode::OutOfMemory);
      const int result = avcodec_receive_packet(context_.get(), packet.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      Check(result, "encode");
      if (pieces_)
        held_.push_back(std::move(packet));
      else
        Write(packet.get());
    }
  }

  void Write(AVPacket* packet) {
    if (!format_.video) {
      const auto found = durationAt_.find(packet->pts);
      if (found != durationAt_.end()) {
        packet->duration = found->second;
        durationAt_.erase(found);
      }
    } else if (packet->duration == 0) {
      packet->duration = 1;
    }
    av_packet_rescale_ts(packet, context_->time_base, stream_->time_base);
    packet->stream_index = stream_->index;
    Check(av_write_frame(output_.get(), packet), "write");
  }

  // Videos start encoding with the first frame at the period of its delay while every delay is a
  // multiple of it (that period is then ConstantRateFor's); else all is encoded in Complete(),
  // from the spill file.
  void EncodeEagerly(AVFrame* frame, int delay) {
    if (delays_.size() == 1) {
      eagerPeriod_ = delay >= kMinimumPeriodMs ? delay : 0;
      if (eagerPeriod_) {
        Open({eagerPeriod_, 1000});
        OpenOutput();
      }
    } else if (eagerPeriod_ && delay % eagerPeriod_ != 0) {
      eagerPeriod_ = 0;
      output_.reset();
      context_.reset();
    }
    if (!eagerPeriod_) return;
    for (int r = 0; r < delay / eagerPeriod_; ++r) {
      frame->pts = eagerPts_++;
      Encode(frame);
    }
  }

  void EncodeSpilled() {
    const ConstantRate rate = ConstantRateFor(delays_);
    Open({rate.periodMs, 1000});
    OpenOutput();
    std::vector<std::uint8_t> bytes;
    std::int64_t pts = 0;
    for (std::size_t i = 0; i < delays_.size(); ++i) {
      FramePtr frame = Unspill(i, bytes);
      for (int r = 0; r < rate.repeats[i]; ++r) {
        frame->pts = pts++;
        Encode(frame.get());
      }
    }
  }

  // A new WebP piece before the next frame when this one is full and the last frame can
  // begin the next (see WebPPieces).
  void StartPieceIfDue() {
    const long long pixels = static_cast<long long>(width_) * height_;
    piecePixels_ += pixels;
    if (format_.piecePixels <= 0 || piecePixels_ <= format_.piecePixels || !last_ || !Opaque(*last_)) return;
    EndPiece();
    Open({1, 1000});
    pieceStartMs_ = last_->pts;
    repeatedMs_ = lastDelay_;
    Encode(last_.get());
    piecePixels_ = 2 * pixels;
  }

  void EndPiece() {
    Encode(nullptr);  // flush: the piece comes in one packet
    if (held_.size() != 1) throw CodecError(ErrorCode::EncoderFailed, {"WEBP", "no animation from libwebp"});
    const AVPacket& packet = *held_.front();
    pieces_->Add({packet.data, packet.data + packet.size}, pieceStartMs_, elapsedMs_, repeatedMs_);
    held_.clear();
  }

  bool Opaque(const AVFrame& frame) const {
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
      for (int x = 0; x < width_; ++x)
        if (row[4 * x + 3] != 255) return false;
    }
    return true;
  }

  // The rest of the encoding and the container's end, on the scratch file.
  void Complete() {
    if (pieces_) {
      EndPiece();
      pieces_->Finish(!settings_.loop);
      pieces_.reset();
      last_.reset();
      context_.reset();
      return;
    }
    if (format_.video && !eagerPeriod_) EncodeSpilled();
    spill_.reset();
    Encode(nullptr);  // flush
    if (std::string(format_.muxer) == "apng")
      Check(av_opt_set(output_->priv_data, "final_delay", (std::to_string(delays_.back()) + "/1000").c_str(), 0),
            "final delay");
    Check(av_write_trailer(output_.get()), "trailer");
    Check(avio_closep(&output_->pb), "close file");
    output_.reset();
    context_.reset();
  }

  FFmpegFormat format_;
  FrameEncoderSettings settings_;
  const AVCodec* codec_ = nullptr;
  const AVOutputFormat* muxer_ = nullptr;
  int width_ = 0, height_ = 0;
  std::unique_ptr<ScratchFile> file_;   // the container as FFmpeg writes it
  std::unique_ptr<ScratchFile> spill_;  // videos: every frame, as the encoder takes it
  CodecPtr context_;
  OutputPtr output_;
  AVStream* stream_ = nullptr;
  std::vector<PacketPtr> held_;
  std::optional<WebPPieces> pieces_;  // WebP: the file, joined from pieces
  FramePtr last_;                     // WebP: the last frame, which may begin the next piece
  int lastDelay_ = 0;
  long long piecePixels_ = 0;
  std::int64_t pieceStartMs_ = 0;
  int repeatedMs_ = 0;
  int eagerPeriod_ = 0;  // 0: not encoding eagerly
  std::int64_t eagerPts_ = 0;
  std::vector<int> delays_;
  std::map<std::int64_t, int> durationAt_;
  std::int64_t elapsedMs_ = 0;
};

} // namespace

std::unique_ptr<FrameEncoder> MakeFFmpegEncoder(const FFmpegFormat& format) {
  return std::make_unique<FFmpegEncoder>(format);
}

} // namespace framora
