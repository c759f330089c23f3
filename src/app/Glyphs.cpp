/*
 * Turns each Glyph into an icon, with no image files. svgBody gives the picture of one glyph as
 * one or more SVG shapes. glyphIcon wraps them in an svg element with a 0 0 24 24 view box and
 * renders that with QSvgRenderer at five square sizes. Each render goes into a transparent pixmap,
 * and the five pixmaps are collected in one QIcon, so Qt can take the nearest size for each
 * button.
 */
#include "app/Glyphs.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace framora {

namespace {

// Only the inner shapes come back, without the svg element. Their coordinates are in the 24-unit
// box that glyphIcon adds, so a new glyph must be drawn inside 0..24 on both axes.
const char* svgBody(Glyph g) {
  switch (g) {
  case Glyph::Open:
    return R"(<path d="M3 7h6l2 2h10v10H3z" fill="#c9d2e6" stroke="#3d4a63" stroke-width="1.5" stroke-linejoin="round"/>)";
  case Glyph::Folder:
    return R"(<path d="M3 6h6l2 2h10v11H3z" fill="#e8d9a8" stroke="#5a5030" stroke-width="1.5" stroke-linejoin="round"/>)";
  case Glyph::Add:
    return R"(<rect x="4" y="4" width="16" height="16" rx="2" fill="#d7e8d5" stroke="#3d4a63" stroke-width="1.5"/>
              <path d="M12 8v8M8 12h8" stroke="#2f6b34" stroke-width="2.2" stroke-linecap="round"/>)";
  case Glyph::FrameOptions:
    return R"(<path d="M5 7h14M5 12h14M5 17h14" stroke="#3d4a63" stroke-width="1.6" stroke-linecap="round"/>
              <circle cx="9" cy="7" r="2.2" fill="#f5f3f5" stroke="#3d4a63" stroke-width="1.5"/>
              <circle cx="15" cy="12" r="2.2" fill="#f5f3f5" stroke="#3d4a63" stroke-width="1.5"/>
              <circle cx="8" cy="17" r="2.2" fill="#f5f3f5" stroke="#3d4a63" stroke-width="1.5"/>)";
  case Glyph::View:
    return R"(<path d="M2.5 12s3.5-6 9.5-6 9.5 6 9.5 6-3.5 6-9.5 6-9.5-6-9.5-6z" fill="#ffffff" stroke="#3d4a63" stroke-width="1.5"/>
              <circle cx="12" cy="12" r="3" fill="#5b6b8c"/>)";
  case Glyph::New:
    return R"(<path d="M6 3h8l4 4v14H6z" fill="#ffffff" stroke="#3d4a63" stroke-width="1.5" stroke-linejoin="round"/>
              <path d="M14 3v4h4" fill="none" stroke="#3d4a63" stroke-width="1.5"/>)";
  case Glyph::Remove:
    return R"(<path d="M7 7l10 10M17 7L7 17" stroke="#a33b3b" stroke-width="2.4" stroke-linecap="round"/>)";
  case Glyph::Up:
    return R"(<path d="M12 5l6 7h-4v7h-4v-7H6z" fill="#c9d2e6" stroke="#3d4a63" stroke-width="1.5" stroke-linejoin="round"/>)";
  case Glyph::Down:
    return R"(<path d="M12 19l6-7h-4V5h-4v7H6z" fill="#c9d2e6" stroke="#3d4a63" stroke-width="1.5" stroke-linejoin="round"/>)";
  case Glyph::Pick:
    return R"(<path d="M15 4l5 5-2 2-1-1-7 7-3 1 1-3 7-7-1-1z" fill="#e6eaf3" stroke="#3d4a63" stroke-width="1.5" stroke-linejoin="round"/>
              <path d="M4 20l2-2" stroke="#3d4a63" stroke-width="1.5"/>)";
  case Glyph::Play:
    return R"(<path d="M8 5l11 7-11 7z" fill="#5b6b8c" stroke="#3d4a63" stroke-width="1.2" stroke-linejoin="round"/>)";
  case Glyph::Record:
    return R"(<rect x="3" y="5" width="18" height="14" rx="1.5" fill="none" stroke="#3d4a63" stroke-width="1.5" stroke-dasharray="3 2"/>
              <circle cx="12" cy="12" r="4" fill="#d21e1e"/>)";
  case Glyph::Stop:
    return R"(<rect x="6" y="6" width="12" height="12" rx="1.5" fill="#5b6b8c" stroke="#3d4a63" stroke-width="1.2"/>)";
  }
  // Reached only for a value outside the enumerators, such as one cast from an int. The empty body
  // draws nothing, so the icon holds five fully transparent pixmaps.
  return "";
}

} // namespace

QIcon glyphIcon(Glyph glyph) {
  const QByteArray svg = QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)") +
                         svgBody(glyph) + "</svg>";
  QSvgRenderer renderer(svg);
  QIcon icon;
  // Each size is rendered from the vector data, so the 48-pixel pixmap is sharp rather than a
  // scaled-up 16.
  for (int size : {16, 20, 24, 32, 48}) {
    QPixmap pm(size, size);
    // A new QPixmap holds undefined pixels, so the fill keeps the parts the shapes leave uncovered
    // see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // With no target rectangle the whole view box is scaled to the pixmap. At size 16 one unit is
    // 16/24, about 0.67 pixels, and at 48 it is 2 pixels.
    renderer.render(&p);
    // Painting is ended before the pixmap is handed to the icon, so the icon gets the finished
    // picture.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

} // namespace framora
