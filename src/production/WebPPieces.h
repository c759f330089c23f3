#pragma once
// One animated WebP from animations encoded one after another. libwebp's animation encoder holds
// every encoded frame until the end, so a long clip is encoded in pieces, each a whole animation,
// whose frames are joined here into one file as they come.
//
// Each piece after the first begins with the last frame of the piece before, so that its next
// frame is coded against what is shown; that repeated frame is dropped again. It must be opaque:
// then libwebp codes it over the whole canvas, and when the next frame asks for it to be cleared
// afterwards, it takes the place of the previous piece's last frame.
#include "production/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace framora {

class WebPPieces {
public:
  WebPPieces(ScratchFile& out, int width, int height) : out_(out), width_(width), height_(height) {}

  // One piece as libwebp wrote it, shown from `startMs` to `endMs`. `repeatedMs`: the delay of
  // its first frame when that repeats the previous piece's last; 0 for the first piece.
  // Throws CodecError (EncoderFailed) on a piece it cannot read.
  void Add(std::vector<std::uint8_t> piece, std::int64_t startMs, std::int64_t endMs, int repeatedMs);
  // Writes what is left and the header; `loopOnce`: play once instead of forever.
  void Finish(bool loopOnce);

private:
  struct Frame {
    std::vector<std::uint8_t> chunk;  // the whole ANMF chunk
    std::int64_t durationMs = 0;
  };
  std::vector<Frame> FramesOf(const std::vector<std::uint8_t>& piece, std::int64_t spanMs);
  void Write(Frame& frame);

  ScratchFile& out_;
  int width_, height_;
  std::optional<std::vector<std::uint8_t>> first_;  // the first piece, whole while it is the only one
  std::int64_t firstSpanMs_ = 0;
  std::optional<Frame> held_;  // the last frame so far: the next piece may change it
  std::size_t written_ = 0;
  bool alpha_ = false;
};

} // namespace framora
