#include "production/Edits.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace framora {

// Drawn in true colour on the frame, before any colour reduction: QPainter on a QImage that
// shares the frame's pixels.
void DrawCaption(RgbaImage& picture, const Caption& c) {
  if (c.text.isEmpty() || picture.width == 0 || picture.height == 0) return;
  QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888);
  QFont font(c.font.isEmpty() ? QStringLiteral("Sans Serif") : c.font);
  if (c.font.isEmpty()) font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(c.size);
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(c.text);
  const int margin = std::max(1, c.size / 4) + c.outlineWidth;
  QPointF baseline;
  switch (c.position) {
  case CaptionPosition::Top: baseline = {(picture.width - textWidth) / 2.0, double(margin + metrics.ascent())}; break;
  case CaptionPosition::Bottom:
    baseline = {(picture.width - textWidth) / 2.0, double(picture.height - margin - metrics.descent())};
    break;
  case CaptionPosition::Custom: baseline = {double(c.x), double(c.y + metrics.ascent())}; break;
  }
  QPainterPath path;
  path.addText(baseline, font, c.text);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (c.outlineWidth > 0) {
    // The outline is drawn twice as wide and the text filled over its inner half.
    painter.strokePath(path, QPen(QColor(c.outlineColour.r, c.outlineColour.g, c.outlineColour.b), 2.0 * c.outlineWidth,
                                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  painter.fillPath(path, QColor(c.colour.r, c.colour.g, c.colour.b));
}

} // namespace framora
