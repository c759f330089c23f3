/*
 * Reads an animated file back into a Decoded record holding the canvas size, the loop count, RGBA
 * frames and one duration in milliseconds per frame, so that tests can check an output. DecodeWebP
 * uses libwebpdemux's animation decoder, which returns each frame already composed on the full
 * canvas, and turns its running timestamps into durations. DecodeWithFFmpeg demuxes the best video
 * stream, decodes its packets, converts each frame to RGBA with libswscale, and takes durations
 * from the gaps between frame start times. DecodeWithFFmpeg never reads a loop count, so loops
 * stays -1. Failures are reported through gtest rather than thrown, and the record comes back
 * holding whatever was read up to that point.
 */
#pragma once
// Animations read back with decoders independent of ours: libwebpdemux for animated WebP (FFmpeg
// 5.1 has none), FFmpeg's demuxers and decoders for APNG, MP4 and WebM.
#include "codec/RgbaImage.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <webp/demux.h>

namespace framora::test {

struct Decoded {
  int width = 0, height = 0;
  int loops = -1;  // 0: forever; -1: not read
  std::vector<RgbaImage> frames;
  // Kept parallel to frames: entry k is how long frame k is shown.
  std::vector<int> durationsMs;
};

inline Decoded DecodeWebP(const std::string& file) {
  QFile f(QString::fromStdString(file));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The WebPData only points into bytes, which lives until the function returns and so outlasts
  // the decoder.
  WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  // With RGBA output, each returned canvas holds 4 bytes per pixel in R, G, B, A order.
  options.color_mode = MODE_RGBA;
  Decoded out;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) {
    ADD_FAILURE() << "libwebpdemux cannot read " << file;
    return out;
  }
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  out.width = static_cast<int>(info.canvas_width);
  out.height = static_cast<int>(info.canvas_height);
  out.loops = static_cast<int>(info.loop_count);
  // The decoder reports the time at which each frame ends. Subtracting the previous value gives
  // the duration: for example, timestamps 100 and 150 give durations 100 and 50.
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    // A failed GetNext ends the loop early and keeps the frames decoded so far.
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) break;
    RgbaImage frame(out.width, out.height);
    // The canvas buffer belongs to the decoder and is reused by the next call, so each frame must
    // be copied out here.
    std::copy_n(pixels, frame.pixels.size(), frame.pixels.begin());
    out.frames.push_back(std::move(frame));
    out.durationsMs.push_back(timestamp - previous);
    previous = timestamp;
  }
  WebPAnimDecoderDelete(decoder);
  return out;
}

inline Decoded DecodeWithFFmpeg(const std::string& file) {
  Decoded out;
  AVFormatContext* input = nullptr;
  // On failure, out is returned with width 0 and no frames.
  if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "FFmpeg cannot open " << file;
    return out;
  }
  // This fills in stream parameters that the container's header leaves out. Its result is not
  // checked.
  avformat_find_stream_info(input, nullptr);
  const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  EXPECT_GE(index, 0);
  AVStream* stream = input->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, stream->codecpar);
  EXPECT_GE(avcodec_open2(context, codec, nullptr), 0);
  out.width = context->width;
  out.height = context->height;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<int> starts;
  int lastDuration = 0;
  // Converts stream ticks to milliseconds. For example, with a time base of 1/90000, t = 45000
  // gives 500.
  const auto ms = [&](std::int64_t t) {
    return static_cast<int>(av_rescale_q(t, stream->time_base, AVRational{1, 1000}));
  };
  const auto receive = [&] {
    while (avcodec_receive_frame(context, frame) >= 0) {
      RgbaImage image(frame->width, frame->height);
      // A new scaler is made for each frame, so frames of different sizes or pixel formats are
      // each converted correctly.
      SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr,
                                       nullptr, nullptr);
      // Rows padded to 64 bytes and a spare row: libswscale writes whole blocks.
      const int stride = (frame->width * 4 + 63) / 64 * 64;
      // For example, a width of 25 gives 100 bytes per row, rounded up to a stride of 128. The
      // buffer then holds 128 × (height + 1) bytes.
      std::vector<std::uint8_t> padded(std::size_t(stride) * std::size_t(frame->height + 1));
      std::uint8_t* planes[1] = {padded.data()};
      const int strides[1] = {stride};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
      sws_freeContext(sws);
      for (int y = 0; y < frame->height; ++y)
        std::copy_n(padded.data() + std::size_t(y) * stride, std::size_t(frame->width) * 4, image.at(0, y));
      out.frames.push_back(std::move(image));
      // best_effort_timestamp is taken as the frame's start. pkt_duration is kept only so that the
      // last frame has a length.
      starts.push_back(ms(frame->best_effort_timestamp));
      lastDuration = ms(frame->pkt_duration);
    }
  };
  // Packets from other streams are skipped, and every packet is unreferenced before the next read.
  while (av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(context, packet);
      receive();
    }
    av_packet_unref(packet);
  }
  // A null packet puts the decoder into draining, so frames it still holds come out in the
  // receive() call below.
  avcodec_send_packet(context, nullptr);
  // After draining, starts holds every frame. For example, starts of 0, 500 and 750 with a last
  // packet duration of 1000 give durations of 500, 250 and 1000.
  receive();
  // Each frame lasts from its time to the next one's; the last one as its packet says.
  for (std::size_t k = 0; k < starts.size(); ++k)
    out.durationsMs.push_back(k + 1 < starts.size() ? starts[k + 1] - starts[k] : lastDuration);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&input);
  return out;
}

} // namespace framora::test
