/*
 * Picks an encoder for a file name by its extension, from a table of factory functions. A name
 * that no entry matches gets the first entry.
 */
#include "production/AnimationEncoder.h"

#include "production/GifEncoder.h"

#include <QFileInfo>

namespace framora {

namespace {

using MakeEncoder = std::unique_ptr<AnimationEncoder> (*)();

template <class Encoder>
std::unique_ptr<AnimationEncoder> make() {
  return std::make_unique<Encoder>();
}

// One line per format; the first is the default.
const MakeEncoder kEncoders[] = {
    make<ClassicGifEncoder>,
};

} // namespace

std::unique_ptr<AnimationEncoder> AnimationEncoderFor(const QString& fileName) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  for (const MakeEncoder makeEncoder : kEncoders)
    if (auto encoder = makeEncoder(); encoder->extension() == extension) return encoder;
  return kEncoders[0]();
}

} // namespace framora
