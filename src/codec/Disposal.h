#pragma once
// What happens to a frame's area before the next frame is drawn: bits 2..4 of its graphic
// control block. The readers keep the values 4..7 as they are; players treat them as 0.
#include <cstdint>

namespace framora {

enum class Disposal : std::uint8_t {
  Undefined = 0,          // no disposal given: left in place
  Leave = 1,              // left in place
  RestoreBackground = 2,  // its rectangle cleared to the background
  RestorePrevious = 3,    // the screen as it was before the frame
  Reserved4, Reserved5, Reserved6, Reserved7,
};

inline Disposal DisposalOf(int bits) { return static_cast<Disposal>(bits & 7); }

} // namespace framora
