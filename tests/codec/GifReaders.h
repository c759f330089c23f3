#pragma once
// What the GIF reader tests share: sample files and each reader run to a comparable outcome.
#include "GifBytes.h"
#include "codec/GIFImage.h"
#include "codec/GifModelReader.h"
#include "codec/GifPicture.h"
#include "codec/PreviewGIFImage.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace framora::test {

inline std::vector<std::uint8_t> ramp(int n, int mod = 4) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % mod);
  return p;
}

// A small animation: loop block, three frames (one offset, one interlaced with a local table),
// a comment after the last image.
inline std::vector<std::uint8_t> animation() {
  GifBytes g;
  g.header(8, 6, 2).loop(3)
      .gce(10, 1).image(0, 0, 8, 6, ramp(48))
      .gce(20, 2, 3).image(2, 1, 4, 3, ramp(12))
      .gce(30, 3).image(0, 0, 8, 6, ramp(48, 3), 2, true, 2)
      .comment("bye").trailer();
  return g.bytes;
}

struct ModelResult {
  std::optional<std::string> error;
  std::vector<std::string> warnings;
  int frames = 0;
};

inline ModelResult readModel(const std::vector<std::uint8_t>& bytes, GIFImage& image) {
  ModelResult r;
  image.OnWarning = [&](Severity s, const CodecError& m) { if (s != gsError) r.warnings.push_back(m.what()); };
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  try { image.LoadFromStream(in); } catch (const CodecError& e) { r.error = e.what(); }
  r.frames = image.Images().Count();
  return r;
}

inline bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
inline bool contains(const std::vector<ErrorCode>& v, const std::string& code) {
  return std::any_of(v.begin(), v.end(), [&](ErrorCode c) { return to_string(c) == code; });
}

} // namespace framora::test
