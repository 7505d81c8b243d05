// Draws the program's own pictures: the named pictures of the picture registry, the start
// screen's logo, the task dialog's shields and the flags of the languages. Run it when a picture changes and commit the PNGs
// it writes; the build only packs them as resources.
//
//   orl_draw_pictures <folder of NamedPictures.qrc>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&, double size)>;

// Base colours; the drawings take their shades from these through QColor::lighter and darker.
const QColor kInk(0x2B, 0x3A, 0x4A);
const QColor kBlue(0x1E, 0x6F, 0xC8);
const QColor kRed(0xC8, 0x2A, 0x2A);
const QColor kGreen(0x2E, 0x9B, 0x3C);

// Each picture starts fully transparent in premultiplied ARGB with antialiasing on; the painter is
// ended before the image is returned.
QImage paint(int width, int height, const std::function<void(QPainter&)>& draw) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  painter.end();
  return image;
}

// A square picture drawn on a 100-unit canvas.
QImage square(int size, const Drawing& draw) {
  return paint(size, size, [&](QPainter& p) {
    // Maps the 100-unit canvas onto size pixels, 0.16 for a 16-pixel picture, so every drawing
    // below uses 0..100 coordinates whatever the output size; the pixel size is still passed on.
    p.scale(size / 100.0, size / 100.0);
    draw(p, size);
  });
}

// A vertical gradient from a lighter to a darker shade between top and bottom, in canvas units;
// the defaults span the whole canvas.
QBrush shaded(const QColor& color, double top = 0, double bottom = 100) {
  QLinearGradient gradient(0, top, 0, bottom);
  gradient.setColorAt(0, color.lighter(135));
  gradient.setColorAt(1, color.darker(115));
  return gradient;
}

// The round backdrop of the error and info pictures: a 90-unit circle inset by 5 with a 4-unit
// outline in a darker shade.
void disc(QPainter& p, const QColor& color) {
  p.setPen(QPen(color.darker(140), 4));
  p.setBrush(shaded(color));
  p.drawEllipse(QRectF(5, 5, 90, 90));
}

// Two white diagonals inset equally from every corner with round caps; error and closeButton pass
// their own inset and width.
void cross(QPainter& p, double inset, double width) {
  p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(inset, inset), QPointF(100 - inset, 100 - inset));
  p.drawLine(QPointF(100 - inset, inset), QPointF(inset, 100 - inset));
}

void error(QPainter& p, double) {
  disc(p, kRed);
  cross(p, 32, 13);
}

void info(QPainter& p, double) {
  disc(p, kBlue);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(43, 19, 14, 14));
  // A round dot above a rounded bar, both white on the blue disc.
  p.drawRoundedRect(QRectF(43, 40, 14, 42), 4, 4);
}

void ok(QPainter& p, double) {
  // An open path stroked thick with round caps and joins, so the tick has no filled area.
  p.setPen(QPen(kGreen.darker(120), 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath tick;
  tick.moveTo(14, 54);
  tick.lineTo(40, 80);
  tick.lineTo(88, 22);
  p.drawPath(tick);
}

void closeButton(QPainter& p, double) {
  p.setPen(QPen(kRed.darker(150), 3));
  p.setBrush(shaded(kRed));
  p.drawRoundedRect(QRectF(6, 6, 88, 88), 18, 18);
  cross(p, 30, 11);
}

void installer(QPainter& p, double) {
  // An open carton with an arrow going into it.
  const QColor carton(0xC9, 0x93, 0x4E);
  p.setPen(QPen(carton.darker(160), 2.5));
  p.setBrush(shaded(carton, 45, 95));
  // The carton front narrows towards the bottom; the two flaps after it meet at the middle of its
  // top edge.
  p.drawPolygon(QPolygonF({QPointF(12, 50), QPointF(88, 50), QPointF(82, 94), QPointF(18, 94)}));
  p.setBrush(carton.lighter(120));
  p.drawPolygon(QPolygonF({QPointF(12, 50), QPointF(2, 38), QPointF(40, 38), QPointF(50, 50)}));
  p.drawPolygon(QPolygonF({QPointF(88, 50), QPointF(98, 38), QPointF(60, 38), QPointF(50, 50)}));
  p.setPen(QPen(kBlue.darker(150), 2.5));
  p.setBrush(shaded(kBlue, 2, 70));
  // The arrow's shaft runs from the top to y 36, then its head widens to 26..74 and points down to
  // y 66, inside the carton.
  p.drawPolygon(QPolygonF({QPointF(40, 2), QPointF(60, 2), QPointF(60, 36), QPointF(74, 36), QPointF(50, 66),
                           QPointF(26, 36), QPointF(40, 36)}));
}

// Shared by both drive pictures: a rounded body with a line across its lower half, shaded over the
// body's own height.
void driveBody(QPainter& p, const QColor& color) {
  p.setPen(QPen(color.darker(170), 3));
  p.setBrush(shaded(color, 30, 80));
  p.drawRoundedRect(QRectF(6, 32, 88, 44), 8, 8);
  p.setPen(QPen(color.darker(130), 2));
  p.drawLine(QPointF(12, 62), QPointF(70, 62));
}

void localDrive(QPainter& p, double) {
  driveBody(p, QColor(0x9A, 0xA4, 0xAE));
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen.lighter(130));
  // A small light near the right end of the body.
  p.drawEllipse(QRectF(76, 56, 10, 10));
}

void cdrom(QPainter& p, double) {
  // The focal point sits up and left of the centre, so the shine falls off unevenly.
  QRadialGradient shine(50, 50, 46, 35, 35);
  shine.setColorAt(0, QColor(0xF4, 0xF6, 0xFA));
  shine.setColorAt(0.55, QColor(0xBF, 0xD3, 0xEC));
  shine.setColorAt(0.8, QColor(0xE6, 0xD2, 0xF0));
  shine.setColorAt(1, QColor(0xA8, 0xB4, 0xC4));
  p.setPen(QPen(QColor(0x6C, 0x78, 0x88), 3));
  p.setBrush(shine);
  p.drawEllipse(QRectF(4, 4, 92, 92));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(36, 36, 28, 28));
  p.setBrush(Qt::transparent);
  // Clear composition punches a transparent hole through everything drawn so far; it stays set,
  // but nothing more is drawn in this picture.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.drawEllipse(QRectF(43, 43, 14, 14));
}

void networkDrive(QPainter& p, double) {
  // save and restore confine the upward shift to the body, so cable and plug below use unshifted
  // coordinates.
  p.save();
  p.translate(0, -14);
  driveBody(p, QColor(0x9A, 0xA4, 0xAE));
  p.restore();
  p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(50, 62), QPointF(50, 84));
  p.drawLine(QPointF(14, 86), QPointF(86, 86));
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRect(QRectF(40, 78, 20, 14));
}

// The outline cuts the top-right corner from (64,4) to (84,24), and the polyline draws the fold's
// edges.
void documentSheet(QPainter& p) {
  p.setPen(QPen(QColor(0x70, 0x78, 0x80), 3));
  p.setBrush(Qt::white);
  QPainterPath sheet;
  sheet.moveTo(16, 4);
  sheet.lineTo(64, 4);
  sheet.lineTo(84, 24);
  sheet.lineTo(84, 96);
  sheet.lineTo(16, 96);
  sheet.closeSubpath();
  p.drawPath(sheet);
  p.drawPolyline(QPolygonF({QPointF(64, 4), QPointF(64, 24), QPointF(84, 24)}));
}

void portableDocument(QPainter& p, double) {
  documentSheet(p);
  p.setPen(QPen(QColor(0xB0, 0xB6, 0xBC), 3));
  // Three grey text lines at y 36, 46 and 56.
  for (int y = 36; y <= 56; y += 10) p.drawLine(QPointF(26, y), QPointF(74, y));
  p.setPen(Qt::NoPen);
  p.setBrush(shaded(kRed, 64, 90));
  // A red band over the sheet's lower left with a white line across it.
  p.drawRoundedRect(QRectF(8, 64, 64, 26), 4, 4);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(18, 77), QPointF(62, 77));
}

void shield(QPainter& p, double) {
  QPainterPath outline;
  outline.moveTo(50, 4);
  outline.cubicTo(66, 14, 80, 16, 92, 16);
  // Four curves from the top point: out to the right shoulder, down to the bottom point, up to the
  // left shoulder and back.
  outline.cubicTo(92, 60, 78, 82, 50, 96);
  outline.cubicTo(22, 82, 8, 60, 8, 16);
  outline.cubicTo(20, 16, 34, 14, 50, 4);
  p.setPen(QPen(kInk, 4));
  p.setBrush(shaded(kBlue));
  p.drawPath(outline);
  // The lower right and upper left quarters in gold, as security shields show them.
  p.save();
  // The clip keeps the gold quarters inside the outline; stroking the outline again after the
  // restore keeps the gold off its edge.
  p.setClipPath(outline);
  p.setPen(Qt::NoPen);
  p.setBrush(shaded(QColor(0xE8, 0xB8, 0x2E)));
  // The two quarters split at x 50 and y 50.
  p.drawRect(QRectF(8, 4, 42, 46));
  p.drawRect(QRectF(50, 50, 42, 46));
  p.restore();
  p.setPen(QPen(kInk, 4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
}

QImage logo() {
  // 800 x 600 pixels drawn in pixel coordinates, without the 100-unit scale.
  return paint(800, 600, [](QPainter& p) {
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(0x0E, 0x2A, 0x4C));
    sky.setColorAt(1, QColor(0x2C, 0x6E, 0xA8));
    p.fillRect(QRect(0, 0, 800, 600), sky);
    // Soft bands across the picture, the house style of the start screen.
    for (int i = 0; i < 6; ++i) {
      QPainterPath band;
      // Six bands start 38 pixels apart from y 330 and each fills down to the bottom, so overlaps
      // add up; alpha rises from 16 to 36.
      const double y = 330 + i * 38;
      band.moveTo(0, y);
      band.cubicTo(220, y - 90 + i * 8, 520, y + 70 - i * 6, 800, y - 40);
      band.lineTo(800, 600);
      band.lineTo(0, 600);
      band.closeSubpath();
      p.fillPath(band, QColor(255, 255, 255, 16 + i * 4));
    }
    // A ring of interlocking parts: the catalogue's subject.
    p.translate(560, 200);
    for (int i = 0; i < 12; ++i) {
      p.save();
      p.rotate(i * 30);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 38 + (i % 3) * 20));
      // Each part lies 70 to 130 pixels from the centre along its rotated x axis.
      p.drawRoundedRect(QRectF(70, -14, 60, 28), 10, 10);
      p.restore();
    }
    p.setPen(QPen(QColor(255, 255, 255, 120), 6));
    p.setBrush(Qt::NoBrush);
    // A ring of radius 52, inside the parts' inner edge at 70.
    p.drawEllipse(QPointF(0, 0), 52, 52);
  });
}


// ---- Flags of the languages: 64 x 40, drawn on a 64 x 40 canvas -------------------------------

using Colors = std::initializer_list<QColor>;

// Equal bands over the 40-pixel height, each drawn half a pixel taller so antialiased edges leave
// no seam; three colours give bands 13.33 high.
void horizontal(QPainter& p, Colors colors) {
  const double h = 40.0 / double(colors.size());
  double y = 0;
  for (const QColor& c : colors) {
    p.fillRect(QRectF(0, y, 64, h + 0.5), c);
    y += h;
  }
}

// The same split over the 64-pixel width.
void vertical(QPainter& p, Colors colors) {
  const double w = 64.0 / double(colors.size());
  double x = 0;
  for (const QColor& c : colors) {
    p.fillRect(QRectF(x, 0, w + 0.5, 40), c);
    x += w;
  }
}

// A cross shifted towards the hoist, as the northern countries fly it.
void nordic(QPainter& p, const QColor& field, const QColor& cross, const QColor& inner = QColor()) {
  // Arms 10 wide, the upright at x 18..28 and the bar at y 15..25; a valid inner colour adds a
  // 5-wide cross centred in them, and the default invalid QColor leaves it out.
  p.fillRect(QRectF(0, 0, 64, 40), field);
  p.fillRect(QRectF(18, 0, 10, 40), cross);
  p.fillRect(QRectF(0, 15, 64, 10), cross);
  if (inner.isValid()) {
    p.fillRect(QRectF(20.5, 0, 5, 40), inner);
    p.fillRect(QRectF(0, 17.5, 64, 5), inner);
  }
}

// Alternates outer and inner radius over 2*points vertices 180/points degrees apart, from rotation
// degrees; -90 points straight up since y grows downwards. Five points give ten vertices 36
// degrees apart.
QPainterPath star(QPointF centre, double outer, double inner, int points, double rotation = -90) {
  QPainterPath path;
  for (int i = 0; i < points * 2; ++i) {
    const double angle = (rotation + i * 180.0 / points) * M_PI / 180.0;
    const double r = (i % 2 == 0) ? outer : inner;
    const QPointF point(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
    if (i == 0) path.moveTo(point);
    else path.lineTo(point);
  }
  path.closeSubpath();
  return path;
}

// An overload of the backdrop disc above: a filled circle of given centre and radius, without an
// outline.
void disc(QPainter& p, QPointF centre, double radius, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(centre, radius, radius);
}

// Straight sides down to 55% of the box height, then two quadratic curves meeting at the bottom
// centre.
void crest(QPainter& p, QRectF box, const QColor& field, const QColor& border) {
  QPainterPath path;
  path.moveTo(box.topLeft());
  path.lineTo(box.topRight());
  path.lineTo(box.right(), box.top() + box.height() * 0.55);
  path.quadTo(box.right(), box.bottom(), box.center().x(), box.bottom());
  path.quadTo(box.left(), box.bottom(), box.left(), box.top() + box.height() * 0.55);
  path.closeSubpath();
  p.setPen(QPen(border, 1));
  p.setBrush(field);
  p.drawPath(path);
}

// A language code and its drawing on the 64 x 40 canvas; an empty drawing takes another entry's in
// writeFlags.
struct FlagDrawing {
  const char* code;
  std::function<void(QPainter&)> draw;
};

QList<FlagDrawing> flagDrawings() {
  // The lambdas capture these by value, so they stay valid after this function returns.
  const QColor red(0xD2, 0x20, 0x2A), white(Qt::white), blue(0x1A, 0x3F, 0x9A), black(0x10, 0x10, 0x10);
  const QColor gold(0xFF, 0xCC, 0x00), green(0x1A, 0x8A, 0x3A), sky(0x2E, 0x7D, 0xD2);
  return {
      {"DE", [=](QPainter& p) { horizontal(p, {black, red, gold}); }},
      {"EN", [=](QPainter& p) {
         p.fillRect(QRectF(0, 0, 64, 40), QColor(0x1A, 0x2E, 0x7A));
         // Wide white diagonals with narrower red ones on top, then a white cross 12 wide holding
         // a red cross 7 wide.
         p.setPen(QPen(white, 8));
         p.drawLine(QPointF(0, 0), QPointF(64, 40));
         p.drawLine(QPointF(64, 0), QPointF(0, 40));
         p.setPen(QPen(red, 3));
         p.drawLine(QPointF(0, 0), QPointF(64, 40));
         p.drawLine(QPointF(64, 0), QPointF(0, 40));
         p.fillRect(QRectF(26, 0, 12, 40), white);
         p.fillRect(QRectF(0, 14, 64, 12), white);
         p.fillRect(QRectF(28.5, 0, 7, 40), red);
         p.fillRect(QRectF(0, 16.5, 64, 7), red);
       }},
      {"FR", [=](QPainter& p) { vertical(p, {blue, white, red}); }},
      {"ES", [=](QPainter& p) {
         horizontal(p, {red, gold, gold, red});
         crest(p, QRectF(14, 14, 9, 12), red, gold.darker(130));
       }},
      {"IT", [=](QPainter& p) { vertical(p, {green, white, red}); }},
      {"PT", [=](QPainter& p) {
         p.fillRect(QRectF(0, 0, 26, 40), QColor(0x00, 0x66, 0x33));
         p.fillRect(QRectF(26, 0, 38, 40), red);
         disc(p, QPointF(26, 20), 8, gold);
         crest(p, QRectF(22.5, 15, 7, 9), white, red);
       }},
      {"PB", [=](QPainter& p) {
         p.fillRect(QRectF(0, 0, 64, 40), QColor(0x00, 0x9C, 0x3B));
         QPainterPath rhombus;
         rhombus.moveTo(32, 4);
         rhombus.lineTo(59, 20);
         rhombus.lineTo(32, 36);
         rhombus.lineTo(5, 20);
         rhombus.closeSubpath();
         p.fillPath(rhombus, gold);
         disc(p, QPointF(32, 20), 9, QColor(0x00, 0x27, 0x76));
         p.setPen(QPen(white, 1.5));
         // Angles in sixteenths of a degree: an arc from 20 to 160 degrees across the disc.
         p.drawArc(QRectF(22, 15, 20, 14), 20 * 16, 140 * 16);
       }},
      {"NL", [=](QPainter& p) { horizontal(p, {QColor(0xAE, 0x1C, 0x28), white, QColor(0x21, 0x46, 0x8B)}); }},
      {"DA", [=](QPainter& p) { nordic(p, QColor(0xC8, 0x10, 0x2E), white); }},
      {"FI", [=](QPainter& p) { nordic(p, white, QColor(0x00, 0x35, 0x80)); }},
      {"NO", [=](QPainter& p) { nordic(p, QColor(0xBA, 0x0C, 0x2F), white, QColor(0x00, 0x20, 0x5B)); }},
      {"SV", [=](QPainter& p) { nordic(p, QColor(0x00, 0x6A, 0xA7), QColor(0xFE, 0xCC, 0x00)); }},
      {"US", [=](QPainter& p) {
         // Thirteen alternating stripes of 40/13 pixels, overdrawn by 0.3 against seams; the
         // canton spans seven stripes and 28 pixels and holds a 4 x 5 grid of dots.
         for (int i = 0; i < 13; ++i) p.fillRect(QRectF(0, i * 40.0 / 13, 64, 40.0 / 13 + 0.3), i % 2 == 0 ? red : white);
         p.fillRect(QRectF(0, 0, 28, 40.0 * 7 / 13), QColor(0x3C, 0x3B, 0x6E));
         for (int row = 0; row < 4; ++row)
           for (int col = 0; col < 5; ++col) disc(p, QPointF(3.5 + col * 5.2, 3 + row * 5.4), 0.9, white);
       }},
      {"EL", [=](QPainter& p) {
         const QColor greek(0x0D, 0x5E, 0xAF);
         for (int i = 0; i < 9; ++i) p.fillRect(QRectF(0, i * 40.0 / 9, 64, 40.0 / 9 + 0.3), i % 2 == 0 ? greek : white);
         // The square of 22.2 covers five of the nine stripes and holds a white cross.
         p.fillRect(QRectF(0, 0, 22.2, 22.2), greek);
         p.fillRect(QRectF(8.9, 0, 4.4, 22.2), white);
         p.fillRect(QRectF(0, 8.9, 22.2, 4.4), white);
       }},
      {"BG", [=](QPainter& p) { horizontal(p, {white, QColor(0x00, 0x96, 0x6E), red}); }},
      {"ET", [=](QPainter& p) { horizontal(p, {QColor(0x00, 0x72, 0xCE), black, white}); }},
      {"HR", [=](QPainter& p) {
         horizontal(p, {red, white, QColor(0x17, 0x17, 0x96)});
         crest(p, QRectF(26, 9, 12, 16), white, red);
         // A 4 x 4 checker of 3-pixel squares over the crest, red where row plus column is even.
         for (int row = 0; row < 4; ++row)
           for (int col = 0; col < 4; ++col)
             if ((row + col) % 2 == 0) p.fillRect(QRectF(26 + col * 3, 9 + row * 3, 3, 3), red);
       }},
      {"LV", [=](QPainter& p) {
         const QColor carmine(0x9E, 0x30, 0x39);
         p.fillRect(QRectF(0, 0, 64, 40), carmine);
         p.fillRect(QRectF(0, 16, 64, 8), white);
       }},
      {"LT", [=](QPainter& p) { horizontal(p, {QColor(0xFD, 0xB9, 0x13), QColor(0x00, 0x6A, 0x44), QColor(0xC1, 0x27, 0x2D)}); }},
      {"PL", [=](QPainter& p) { horizontal(p, {white, QColor(0xDC, 0x14, 0x3C)}); }},
      {"RO", [=](QPainter& p) { vertical(p, {QColor(0x00, 0x2B, 0x7F), QColor(0xFC, 0xD1, 0x16), QColor(0xCE, 0x11, 0x26)}); }},
      {"RU", [=](QPainter& p) { horizontal(p, {white, QColor(0x00, 0x39, 0xA6), QColor(0xD5, 0x2B, 0x1E)}); }},
      {"SK", [=](QPainter& p) {
         horizontal(p, {white, QColor(0x0B, 0x4E, 0xA2), QColor(0xEE, 0x1C, 0x25)});
         crest(p, QRectF(13, 8, 15, 22), QColor(0xEE, 0x1C, 0x25), white);
         p.fillRect(QRectF(19.5, 11, 2, 13), white);
         p.fillRect(QRectF(16, 14, 9, 2), white);
         p.fillRect(QRectF(17, 18, 7, 2), white);
       }},
      {"SL", [=](QPainter& p) {
         horizontal(p, {white, QColor(0x00, 0x5D, 0xA4), QColor(0xED, 0x1C, 0x24)});
         crest(p, QRectF(12, 6, 12, 15), QColor(0x00, 0x5D, 0xA4), red);
         QPainterPath mountain;
         mountain.moveTo(13, 17);
         mountain.lineTo(18, 11);
         mountain.lineTo(23, 17);
         mountain.closeSubpath();
         p.fillPath(mountain, white);
       }},
      {"CS", [=](QPainter& p) {
         horizontal(p, {white, QColor(0xD7, 0x14, 0x1A)});
         QPainterPath wedge;
         wedge.moveTo(0, 0);
         wedge.lineTo(32, 20);
         wedge.lineTo(0, 40);
         wedge.closeSubpath();
         p.fillPath(wedge, QColor(0x11, 0x45, 0x7E));
       }},
      {"TR", [=](QPainter& p) {
         const QColor turkish(0xE3, 0x0A, 0x17);
         p.fillRect(QRectF(0, 0, 64, 40), turkish);
         disc(p, QPointF(24, 20), 10, white);
         // A smaller disc in the field colour, shifted right, cuts a crescent from the white one;
         // rotation 180 turns the star's first point to the left.
         disc(p, QPointF(26.5, 20), 8, turkish);
         p.fillPath(star(QPointF(37, 20), 5, 2, 5, 180), white);
       }},
      {"HU", [=](QPainter& p) { horizontal(p, {QColor(0xCD, 0x2A, 0x3E), white, QColor(0x43, 0x6F, 0x4D)}); }},
      {"SR", [=](QPainter& p) {
         horizontal(p, {QColor(0xC6, 0x36, 0x3C), QColor(0x0C, 0x40, 0x76), white});
         crest(p, QRectF(14, 9, 11, 15), QColor(0xC6, 0x36, 0x3C), gold);
         p.fillRect(QRectF(18.8, 11, 1.6, 11), white);
         p.fillRect(QRectF(15.5, 15, 8, 1.6), white);
       }},
      {"UK", [=](QPainter& p) { horizontal(p, {QColor(0x00, 0x57, 0xB7), QColor(0xFF, 0xD7, 0x00)}); }},
      {"AR", [=](QPainter& p) {
         p.fillRect(QRectF(0, 0, 64, 40), QColor(0x00, 0x6C, 0x35));
         p.setPen(QPen(white, 2.5, Qt::SolidLine, Qt::RoundCap));
         QPainterPath script;
         script.moveTo(16, 16);
         script.cubicTo(22, 12, 26, 20, 32, 15);
         script.cubicTo(38, 11, 42, 19, 48, 15);
         p.drawPath(script);
         p.drawLine(QPointF(18, 27), QPointF(46, 27));
       }},
      {"HE", [=](QPainter& p) {
         const QColor israeli(0x00, 0x38, 0xB8);
         p.fillRect(QRectF(0, 0, 64, 40), white);
         p.fillRect(QRectF(0, 4, 64, 5), israeli);
         p.fillRect(QRectF(0, 31, 64, 5), israeli);
         p.setPen(QPen(israeli, 1.6));
         p.setBrush(Qt::NoBrush);
         QPolygonF up, down;
         // Two triangles of radius 8 around (32,20), corners 120 degrees apart, one starting at
         // -90 degrees (up) and one at 90 (down).
         for (int i = 0; i < 3; ++i) {
           const double a = (-90 + i * 120) * M_PI / 180.0, b = (90 + i * 120) * M_PI / 180.0;
           up << QPointF(32 + 8 * std::cos(a), 20 + 8 * std::sin(a));
           down << QPointF(32 + 8 * std::cos(b), 20 + 8 * std::sin(b));
         }
         p.drawPolygon(up);
         p.drawPolygon(down);
       }},
      {"IW", {}},
      {"JA", [=](QPainter& p) {
         p.fillRect(QRectF(0, 0, 64, 40), white);
         disc(p, QPointF(32, 20), 12, QColor(0xBC, 0x00, 0x2D));
       }},
      {"KO", [=](QPainter& p) {
         p.fillRect(QRectF(0, 0, 64, 40), white);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(0xCD, 0x2E, 0x3A));
         // Two halves of the same box, 0..180 degrees on top and 180..360 below, then two smaller
         // discs on the middle line.
         p.drawPie(QRectF(22, 10, 20, 20), 0, 180 * 16);
         p.setBrush(QColor(0x00, 0x47, 0xA0));
         p.drawPie(QRectF(22, 10, 20, 20), 180 * 16, 180 * 16);
         disc(p, QPointF(27, 20), 5, QColor(0xCD, 0x2E, 0x3A));
         disc(p, QPointF(37, 20), 5, QColor(0x00, 0x47, 0xA0));
         p.setPen(QPen(black, 1.6));
         const QPointF corners[] = {{10, 8}, {54, 8}, {10, 32}, {54, 32}};
         for (const QPointF& c : corners)
           for (int i = -1; i <= 1; ++i) p.drawLine(QPointF(c.x() - 5, c.y() + i * 2.6), QPointF(c.x() + 5, c.y() + i * 2.6));
       }},
      {"ZH", [=](QPainter& p) {
         p.fillRect(QRectF(0, 0, 64, 40), QColor(0xDE, 0x29, 0x10));
         const QColor yellow(0xFF, 0xDE, 0x00);
         p.fillPath(star(QPointF(11, 11), 6, 2.4, 5), yellow);
         const QPointF small[] = {{21, 4}, {25, 8}, {25, 14}, {21, 18}};
         // Four small stars beside the large one.
         for (const QPointF& c : small) p.fillPath(star(c, 2, 0.8, 5), yellow);
       }},
      {"FA", [=](QPainter& p) {
         horizontal(p, {QColor(0x23, 0x9F, 0x40), white, QColor(0xDA, 0x00, 0x00)});
         // A red disc with a white one inside leaves a ring.
         disc(p, QPointF(32, 20), 3.5, QColor(0xDA, 0x00, 0x00));
         disc(p, QPointF(32, 20), 2, white);
       }},
  };
}

// The picture of a language without a flag of its own: a globe.
void unknownFlag(QPainter& p) {
  // Written as flag_XX.png: a globe of circle, meridian ellipse and four lines.
  p.fillRect(QRectF(0, 0, 64, 40), QColor(0xB8, 0xC2, 0xCC));
  p.setPen(QPen(QColor(0x4A, 0x5A, 0x6A), 1.6));
  p.setBrush(QColor(0xE8, 0xEE, 0xF4));
  p.drawEllipse(QPointF(32, 20), 14, 14);
  p.drawEllipse(QPointF(32, 20), 6, 14);
  p.drawLine(QPointF(18, 20), QPointF(46, 20));
  p.drawLine(QPointF(32, 6), QPointF(32, 34));
  p.drawLine(QPointF(20, 13), QPointF(44, 13));
  p.drawLine(QPointF(20, 27), QPointF(44, 27));
}

// Every flag, with a thin frame so that white flags stand out from a white page.
bool writeFlags(const QDir& root) {
  root.mkpath(QStringLiteral("flags"));
  // In the loop that follows, each entry without a drawing takes the HE drawing; in this list only
  // IW.
  QList<FlagDrawing> drawings = flagDrawings();
  // The two codes of Hebrew share one flag.
  for (FlagDrawing& drawing : drawings)
    if (!drawing.draw)
      for (const FlagDrawing& other : drawings)
        if (QLatin1String(other.code) == QLatin1String("HE")) drawing.draw = other.draw;
  drawings.append({"XX", unknownFlag});
  for (const FlagDrawing& drawing : drawings) {
    const QImage image = paint(64, 40, [&](QPainter& p) {
      // save and restore keep each flag's pen, brush and transforms from reaching the frame drawn
      // next.
      p.save();
      drawing.draw(p);
      p.restore();
      p.setPen(QPen(QColor(0, 0, 0, 70), 1));
      p.setBrush(Qt::NoBrush);
      // Half-pixel offsets make the 1-pixel frame cover whole edge pixels; alpha 70 keeps it
      // faint.
      p.drawRect(QRectF(0.5, 0.5, 63, 39));
    });
    // Code DE goes to flags/flag_DE.png.
    const QString path = root.filePath(QStringLiteral("flags/flag_%1.png").arg(QLatin1String(drawing.code)));
    if (!image.save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      // The first file that cannot be written ends the run.
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Set only when no platform is chosen, so one given in the environment wins and the tool
  // otherwise runs without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  // Checked after QGuiApplication has taken its own options, such as -platform, out of argc and
  // argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: orl_draw_pictures <folder of NamedPictures.qrc>\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  // Output path below the folder, pixel size and drawing; info, portableDocument and shield are
  // each drawn at two sizes.
  const struct {
    const char* file;
    int size;
    Drawing draw;
  } pictures[] = {
      {"named/imgError.png", 16, error},
      {"named/imgOK.png", 16, ok},
      {"named/imgInfo.png", 16, info},
      {"named/imgInfo_64.png", 64, info},
      {"named/imgCloseBtn.png", 24, closeButton},
      {"named/imgInstaller_55.png", 55, installer},
      {"named/imgLocalDrive_32.png", 32, localDrive},
      {"named/imgCDROM_32.png", 32, cdrom},
      {"named/imgNetworkDrive_32.png", 32, networkDrive},
      {"named/imgAcrobat_32.png", 32, portableDocument},
      {"named/imgPDF.png", 16, portableDocument},
      {"taskdialog/ShieldBig.png", 32, shield},
      {"taskdialog/ShieldSmall.png", 16, shield},
  };
  for (const auto& picture : pictures) {
    const QString path = root.filePath(QString::fromLatin1(picture.file));
    // Creates named/ or taskdialog/ as needed; the .png suffix chooses the format.
    root.mkpath(QFileInfo(path).path());
    if (!square(picture.size, picture.draw).save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  root.mkpath(QStringLiteral("logo"));
  // A failed logo write exits with 1 and no message; writeFlags prints its own.
  if (!logo().save(root.filePath(QStringLiteral("logo/ImageCILogo.png")))) return 1;
  if (!writeFlags(root)) return 1;
  return 0;
}
