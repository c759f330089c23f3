/*
 * Joins separately encoded WebP pieces into one animated WebP in out_. Add splits each piece's
 * RIFF chunks into ANMF frames and keeps the latest frame in held_, so the next piece can still
 * change its duration. A first piece that is a still is kept whole in first_ and written unchanged
 * if Finish comes before another piece. The 44-byte RIFF/VP8X/ANIM header goes out first as zeros;
 * Finish fills it in once the total size and alpha are known.
 */
#include "production/WebPPieces.h"

#include "codec/Error.h"

#include <algorithm>
#include <cstring>

namespace framora {

namespace {

// 12-byte RIFF header, VP8X as 8 header bytes plus 10 payload, ANIM as 8 plus 6.
constexpr std::size_t kHeaderSize = 12 + 18 + 14;  // RIFF, VP8X and ANIM
constexpr std::uint8_t kAnimationFlag = 0x02, kAlphaFlag = 0x10;
constexpr std::uint8_t kDisposeToBackground = 0x01, kNoBlend = 0x02;
// The largest value the 24-bit frame duration field holds.
constexpr std::int64_t kLongestDurationMs = 0xFFFFFF;

std::uint32_t Le24(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16); }
std::uint32_t Le32(const std::uint8_t* p) { return Le24(p) | (static_cast<std::uint32_t>(p[3]) << 24); }
void PutLe24(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  PutLe24(p, v);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
bool Is(const std::uint8_t* p, const char (&tag)[5]) { return std::memcmp(p, tag, 4) == 0; }

[[noreturn]] void Unreadable(const char* what) {
  throw CodecError(ErrorCode::EncoderFailed, {"WEBP", std::string("piece: ") + what});
}

// The top-level chunks of a WebP file: where each begins and its size with padding.
struct Chunk {
  std::size_t at, size;
};
std::vector<Chunk> ChunksOf(const std::vector<std::uint8_t>& file) {
  if (file.size() < 12 || !Is(file.data(), "RIFF") || !Is(file.data() + 8, "WEBP")) Unreadable("no RIFF header");
  // The RIFF size counts from byte 8; a size larger than the data is cut to what is there.
  const std::size_t end = std::min<std::size_t>(file.size(), 8 + std::size_t{Le32(file.data() + 4)});
  std::vector<Chunk> chunks;
  for (std::size_t at = 12; at + 8 <= end;) {
    const std::size_t payload = Le32(file.data() + at + 4);
    // Chunks are padded to even length: a payload of 5 takes 8 + 5 + 1 = 14 bytes.
    const std::size_t size = 8 + payload + (payload & 1);
    if (size > end - at) Unreadable("cut chunk");
    chunks.push_back({at, size});
    at += size;
  }
  return chunks;
}

// Frame fields, from the start of an ANMF chunk.
constexpr std::size_t kX = 8, kY = 11, kWidth = 14, kHeight = 17, kDuration = 20, kFlags = 23, kFrameData = 24;

} // namespace

std::vector<WebPPieces::Frame> WebPPieces::FramesOf(const std::vector<std::uint8_t>& piece, std::int64_t spanMs) {
  std::vector<Frame> frames;
  const std::vector<Chunk> chunks = ChunksOf(piece);
  // Starts as a blank 24-byte ANMF header; the still's chunks are appended after it so that it can
  // be wrapped as one frame.
  std::vector<std::uint8_t> still(kFrameData);  // libwebp writes a single frame as a still image
  for (const Chunk& c : chunks) {
    const std::uint8_t* p = piece.data() + c.at;
    if (Is(p, "VP8X")) {
      if (c.size < 18) Unreadable("short VP8X");
      alpha_ = alpha_ || (p[8] & kAlphaFlag);
    } else if (Is(p, "ANMF")) {
      if (c.size < kFrameData) Unreadable("short ANMF");
      frames.push_back({{p, p + c.size}, Le24(p + kDuration)});
    } else if (!Is(p, "ANIM")) {
      // In a VP8L chunk, bit 4 of byte 12 is the alpha bit that follows the signature byte and the
      // two 14-bit sizes.
      alpha_ = alpha_ || Is(p, "ALPH") || (Is(p, "VP8L") && c.size > 12 && (p[12] & 0x10));
      still.insert(still.end(), p, p + c.size);
    }
  }
  if (frames.empty()) {
    if (still.size() == kFrameData) Unreadable("no frame");
    std::memcpy(still.data(), "ANMF", 4);
    PutLe32(still.data() + 4, static_cast<std::uint32_t>(still.size() - 8));
    // Sizes are stored minus one; X and Y stay 0 from the blank header, so the wrapped still
    // covers the whole canvas.
    PutLe24(still.data() + kWidth, static_cast<std::uint32_t>(width_ - 1));
    PutLe24(still.data() + kHeight, static_cast<std::uint32_t>(height_ - 1));
    // No blending: the still replaces what was on the canvas.
    still[kFlags] = kNoBlend;
    frames.push_back({std::move(still), 0});
  }
  // libwebp ends the last frame at a time of its own.
  std::int64_t before = 0;
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) before += frames[i].durationMs;
  // The last frame gets what the earlier ones left of the span: a span of 300 ms after frames of
  // 100 and 120 gives it 80.
  frames.back().durationMs = spanMs - before;
  return frames;
}

void WebPPieces::Add(std::vector<std::uint8_t> piece, std::int64_t startMs, std::int64_t endMs, int repeatedMs) {
  const std::vector<Chunk> chunks = ChunksOf(piece);
  const bool animated = !chunks.empty() && Is(piece.data() + chunks[0].at, "VP8X") &&
                        (piece[chunks[0].at + 8] & kAnimationFlag);
  // Kept whole only while nothing has been held or written yet.
  if (!held_ && !first_ && !animated) {  // a still: kept as it is if no piece follows
    first_ = std::move(piece);
    firstSpanMs_ = endMs - startMs;
    return;
  }
  if (!held_) {
    // Zero bytes reserve room for the header, which Finish overwrites at offset 0.
    const std::uint8_t header[kHeaderSize] = {};
    out_.Append(header, sizeof header);
    written_ = sizeof header;
  }
  // The kept still gives one frame, which becomes the held frame.
  if (first_) {
    std::vector<Frame> frames = FramesOf(*first_, firstSpanMs_);
    first_.reset();
    held_ = std::move(frames.back());
  }
  std::vector<Frame> frames = FramesOf(piece, endMs - startMs);
  // The piece's first frame repeats the held one and is dropped, its time merged: held 100 +
  // repeated 50 - repeatedMs 40 gives 110.
  if (repeatedMs > 0 && held_) {
    Frame repeated = std::move(frames.front());
    frames.erase(frames.begin());
    const std::int64_t heldMs = held_->durationMs + repeated.durationMs - repeatedMs;
    if (repeated.chunk[kFlags] & kDisposeToBackground) {
      // The next frame was coded over a cleared canvas: show the repeated frame, which covers it all.
      const std::uint8_t* c = repeated.chunk.data();
      // Replacing the held frame works only for a frame that covers the whole canvas; any other is
      // refused.
      if (Le24(c + kX) != 0 || Le24(c + kY) != 0 || Le24(c + kWidth) + 1 != static_cast<std::uint32_t>(width_) ||
          Le24(c + kHeight) + 1 != static_cast<std::uint32_t>(height_))
        Unreadable("repeated frame does not cover the canvas");
      held_ = std::move(repeated);
    }
    held_->durationMs = heldMs;
  }
  for (Frame& frame : frames) {
    // Each new frame writes out the held one, so the last frame stays open for the next piece or
    // for Finish.
    if (held_) Write(*held_);
    held_ = std::move(frame);
  }
}

void WebPPieces::Write(Frame& frame) {
  // Clamped to 1..0xFFFFFF ms, so a zero or negative remainder still gives a 1 ms frame.
  PutLe24(frame.chunk.data() + kDuration,
          static_cast<std::uint32_t>(std::clamp<std::int64_t>(frame.durationMs, 1, kLongestDurationMs)));
  out_.Append(frame.chunk.data(), frame.chunk.size());
  written_ += frame.chunk.size();
}

void WebPPieces::Finish(bool loopOnce) {
  // Only one still was added: it is written as it is, and no header was reserved for it.
  if (first_) {
    out_.Append(first_->data(), first_->size());
    first_.reset();
    return;
  }
  if (!held_) Unreadable("no frame");
  Write(*held_);
  held_.reset();
  // 10 is the VP8X payload size.
  std::uint8_t header[kHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10};
  // The RIFF size leaves out the 8 bytes of "RIFF" and the size field.
  PutLe32(header + 4, static_cast<std::uint32_t>(written_ - 8));
  // Byte 20 is the VP8X flags byte.
  header[20] = kAnimationFlag | (alpha_ ? kAlphaFlag : 0);
  PutLe24(header + 24, static_cast<std::uint32_t>(width_ - 1));
  PutLe24(header + 27, static_cast<std::uint32_t>(height_ - 1));
  std::memcpy(header + 30, "ANIM", 4);
  // ANIM payload: 4 bytes of background colour and 2 bytes of loop count.
  header[34] = 6;
  PutLe32(header + 38, 0xFFFFFFFF);  // background: libwebp's white, which players ignore
  // Loop count 0 repeats forever; 1 plays once.
  header[42] = loopOnce ? 1 : 0;
  out_.Write(header, sizeof header, 0);
}

} // namespace framora
