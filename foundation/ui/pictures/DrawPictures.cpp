// Draws the program's own pictures: the named pictures of the picture registry, the start
// screen's logo and the task dialog's shields. Run it when a picture changes and commit the PNGs
// it writes; the build only packs them as resources.
//
//   orl_draw_pictures <folder of NamedPictures.qrc>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&, double size)>;

const QColor kInk(0x2B, 0x3A, 0x4A);
const QColor kBlue(0x1E, 0x6F, 0xC8);
const QColor kRed(0xC8, 0x2A, 0x2A);
const QColor kGreen(0x2E, 0x9B, 0x3C);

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
    p.scale(size / 100.0, size / 100.0);
    draw(p, size);
  });
}

QBrush shaded(const QColor& color, double top = 0, double bottom = 100) {
  QLinearGradient gradient(0, top, 0, bottom);
  gradient.setColorAt(0, color.lighter(135));
  gradient.setColorAt(1, color.darker(115));
  return gradient;
}

void disc(QPainter& p, const QColor& color) {
  p.setPen(QPen(color.darker(140), 4));
  p.setBrush(shaded(color));
  p.drawEllipse(QRectF(5, 5, 90, 90));
}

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
  p.drawRoundedRect(QRectF(43, 40, 14, 42), 4, 4);
}

void ok(QPainter& p, double) {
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
  p.drawPolygon(QPolygonF({QPointF(12, 50), QPointF(88, 50), QPointF(82, 94), QPointF(18, 94)}));
  p.setBrush(carton.lighter(120));
  p.drawPolygon(QPolygonF({QPointF(12, 50), QPointF(2, 38), QPointF(40, 38), QPointF(50, 50)}));
  p.drawPolygon(QPolygonF({QPointF(88, 50), QPointF(98, 38), QPointF(60, 38), QPointF(50, 50)}));
  p.setPen(QPen(kBlue.darker(150), 2.5));
  p.setBrush(shaded(kBlue, 2, 70));
  p.drawPolygon(QPolygonF({QPointF(40, 2), QPointF(60, 2), QPointF(60, 36), QPointF(74, 36), QPointF(50, 66),
                           QPointF(26, 36), QPointF(40, 36)}));
}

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
  p.drawEllipse(QRectF(76, 56, 10, 10));
}

void cdrom(QPainter& p, double) {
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
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.drawEllipse(QRectF(43, 43, 14, 14));
}

void networkDrive(QPainter& p, double) {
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
  for (int y = 36; y <= 56; y += 10) p.drawLine(QPointF(26, y), QPointF(74, y));
  p.setPen(Qt::NoPen);
  p.setBrush(shaded(kRed, 64, 90));
  p.drawRoundedRect(QRectF(8, 64, 64, 26), 4, 4);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(18, 77), QPointF(62, 77));
}

void shield(QPainter& p, double) {
  QPainterPath outline;
  outline.moveTo(50, 4);
  outline.cubicTo(66, 14, 80, 16, 92, 16);
  outline.cubicTo(92, 60, 78, 82, 50, 96);
  outline.cubicTo(22, 82, 8, 60, 8, 16);
  outline.cubicTo(20, 16, 34, 14, 50, 4);
  p.setPen(QPen(kInk, 4));
  p.setBrush(shaded(kBlue));
  p.drawPath(outline);
  // The lower right and upper left quarters in gold, as security shields show them.
  p.save();
  p.setClipPath(outline);
  p.setPen(Qt::NoPen);
  p.setBrush(shaded(QColor(0xE8, 0xB8, 0x2E)));
  p.drawRect(QRectF(8, 4, 42, 46));
  p.drawRect(QRectF(50, 50, 42, 46));
  p.restore();
  p.setPen(QPen(kInk, 4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
}

QImage logo() {
  return paint(800, 600, [](QPainter& p) {
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(0x0E, 0x2A, 0x4C));
    sky.setColorAt(1, QColor(0x2C, 0x6E, 0xA8));
    p.fillRect(QRect(0, 0, 800, 600), sky);
    // Soft bands across the picture, the house style of the start screen.
    for (int i = 0; i < 6; ++i) {
      QPainterPath band;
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
      p.drawRoundedRect(QRectF(70, -14, 60, 28), 10, 10);
      p.restore();
    }
    p.setPen(QPen(QColor(255, 255, 255, 120), 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 52, 52);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: orl_draw_pictures <folder of NamedPictures.qrc>\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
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
    root.mkpath(QFileInfo(path).path());
    if (!square(picture.size, picture.draw).save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  root.mkpath(QStringLiteral("logo"));
  if (!logo().save(root.filePath(QStringLiteral("logo/ImageCILogo.png")))) return 1;
  return 0;
}
