#include "production/FrameEncoder.h"

#include <QFileInfo>

namespace framora {

namespace {

struct Entry {
  const char* extension;
  std::unique_ptr<FrameEncoder> (*make)();
};

// One line per format and extension.
const Entry kEncoders[] = {
    {nullptr, nullptr},
};

} // namespace

std::unique_ptr<FrameEncoder> FrameEncoderForExtension(const QString& fileName) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  for (const Entry& e : kEncoders)
    if (e.extension && extension == QLatin1String(e.extension)) return e.make();
  return nullptr;
}

} // namespace framora
