/*
 * Keeps one list of named PNG pictures, filled once from the pictures compiled into the program; a
 * same-named PNG from a theme folder or theme resource file replaces each one. Every lookup calls
 * LoadNamedPictures first, so the first lookup fills the list, and an unknown name falls back to
 * "ImgError". The free functions reach the list through NamedPictureList and turn its bytes into
 * pixmaps, images or image lists of one size. Logos, shields and flags are read straight from the
 * built-in resources.
 */
#include "foundation/ui/NamedPictures.h"

#include "foundation/base/SysUtils.h"
#include "foundation/system/_4Files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QResource>

#include <algorithm>

// The pictures live in a static library, whose resource initialiser the linker would drop; the
// registration must be called from the global namespace.
static void initNamedPictureResources() {
  // The static initialiser runs the registration once, however often this function is called.
  static const bool done = [] {
    Q_INIT_RESOURCE(NamedPictures);
    return true;
  }();
  Q_UNUSED(done);
}

namespace {

const QString kBuiltInFolder = QStringLiteral(":/orl/pictures/named");
const QString kThemeResourceRoot = QStringLiteral("/orl/theme");
const QString kErrorPicture = QStringLiteral("ImgError");

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares the start of the bytes with the eight-byte PNG file signature.
bool isPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }

// The file in the folder whose name is "<name>.png" without regard to case; empty when none.
QString findPng(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return {};
  const QString wanted = (name + QStringLiteral(".png")).toUpper();
  const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Readable);
  // The first entry in directory order whose upper-cased name matches wins, so "ImgOk.PNG" answers
  // the name "imgok".
  for (const QString& entry : entries)
    if (entry.toUpper() == wanted) return QDir(folder).filePath(entry);
  return {};
}

QPixmap pixmapOf(const QByteArray& png) {
  QPixmap pixmap;
  pixmap.loadFromData(png, "PNG");
  return pixmap;
}

}  // namespace

TNamedPictureList::TNamedPictureList(QString themeBase) : themeBase_(std::move(themeBase)) {}

TNamedPictureList::~TNamedPictureList() {
  if (themeResourceRegistered_)
    QResource::unregisterResource(themeBase_ + QStringLiteral(".rcc"), kThemeResourceRoot);
}

QString TNamedPictureList::DefaultThemeBase() {
  return WideChangeFileExt(GetExeName(), QString()) + QStringLiteral("theme");
}

TNamedPicture* TNamedPictureList::entry(const QString& name) const {
  const QString upper = name.toUpper();
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const std::unique_ptr<TNamedPicture>& item) { return item->UpperName == upper; });
  return it == items_.end() ? nullptr : it->get();
}

void TNamedPictureList::AddPicture(const QString& name, const QByteArray& picture) {
  TNamedPicture* item = entry(name);
  if (item == nullptr) {
    auto added = std::make_unique<TNamedPicture>();
    added->UpperName = name.toUpper();
    added->Name = name;
    item = added.get();
    items_.push_back(std::move(added));
  }
  // Bytes that are not a PNG are dropped: a new entry then stays empty, and an existing one keeps
  // its bytes. A repeated name keeps its first spelling in Name.
  if (isPng(picture)) item->Png = picture;
}

const TNamedPicture* TNamedPictureList::Find(const QString& name) const { return entry(name); }

QByteArray TNamedPictureList::themePicture(const QString& name) {
  if (themeBase_.isEmpty()) return {};
  if (themeRoot_.isEmpty()) {
    if (QFileInfo(themeBase_).isDir()) {
      themeRoot_ = themeBase_;
    } else if (QFileInfo(themeBase_ + QStringLiteral(".rcc")).isFile() &&
               QResource::registerResource(themeBase_ + QStringLiteral(".rcc"), kThemeResourceRoot)) {
      themeResourceRegistered_ = true;
      themeRoot_ = QLatin1Char(':') + kThemeResourceRoot;
    } else {
      // themeRoot_ stays empty here, so the next call looks for the theme again.
      return {};  // a missing or unreadable theme is no error
    }
  }
  const QString path = findPng(themeRoot_, name);
  return path.isEmpty() ? QByteArray() : readFile(path);
}

void TNamedPictureList::LoadNamedPictures() {
  // Any non-empty list counts as loaded, so pictures added before the first lookup stop the
  // built-in ones from loading.
  if (!items_.empty()) return;
  initNamedPictureResources();
  const QStringList entries = QDir(kBuiltInFolder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  for (const QString& entry : entries) {
    const QString name = QFileInfo(entry).completeBaseName();
    QByteArray bytes = themePicture(name);
    // Any non-empty theme file takes precedence over the built-in picture; if that file is not a
    // PNG, AddPicture leaves the entry without bytes.
    if (bytes.isEmpty()) bytes = readFile(QDir(kBuiltInFolder).filePath(entry));
    AddPicture(name, bytes);
  }
}

QByteArray TNamedPictureList::GetPictureBytes(const QString& name) {
  LoadNamedPictures();
  if (const TNamedPicture* found = Find(name)) return found->Png;
  if (const TNamedPicture* error = Find(kErrorPicture)) return error->Png;
  throw Exception(QStringLiteral("TNamedPictureList.GetPicture: ") + name + QStringLiteral(" can not find any Pictures"));
}

bool TNamedPictureList::PictureExists(const QString& name) {
  LoadNamedPictures();
  return Find(name) != nullptr;
}

TNamedPictureList& NamedPictureList() {
  // The one registry of the program; filled on first use, freed at the end of the program.
  static TNamedPictureList list;
  return list;
}

void GetPicture(const QString& name, QPixmap& picture) { picture = pixmapOf(NamedPictureList().GetPictureBytes(name)); }

void GetPicturePng(const QString& name, QImage& picture) {
  picture = QImage::fromData(NamedPictureList().GetPictureBytes(name), "PNG");
}

bool PictureExists(const QString& name) { return NamedPictureList().PictureExists(name); }

void FillPngImageList(TPngImageList& list, const QStringList& names) {
  list.Clear();
  QList<QPixmap> pictures;
  for (const QString& name : names) {
    QPixmap picture;
    GetPicture(name, picture);
    // The first pass finds the largest width and height; the second draws each picture centred on
    // a transparent cell of that size. For pictures of 16 x 16 and 24 x 20, both cells are 24 x 20
    // and the small picture sits at (4, 2). With no names, the list stays 1 x 1 and empty.
    list.Width = std::max(list.Width, picture.width());
    list.Height = std::max(list.Height, picture.height());
    pictures << picture;
  }
  for (const QPixmap& picture : pictures) {
    QPixmap cell(list.Width, list.Height);
    cell.fill(Qt::transparent);
    QPainter painter(&cell);
    painter.drawPixmap((list.Width - picture.width()) / 2, (list.Height - picture.height()) / 2, picture);
    painter.end();
    list.Images << cell;
  }
}

QPixmap GetCILogoPicture() {
  initNamedPictureResources();
  return QPixmap(QStringLiteral(":/orl/pictures/logo/ImageCILogo.png"));
}

QPixmap TaskDialogShieldPicture(bool large) {
  initNamedPictureResources();
  return QPixmap(large ? QStringLiteral(":/orl/pictures/taskdialog/ShieldBig.png")
                       : QStringLiteral(":/orl/pictures/taskdialog/ShieldSmall.png"));
}

QImage LanguageFlagPicture(const QString& code) {
  initNamedPictureResources();
  // Only ASCII letters are accepted, so the code cannot reach other resource paths; "de" looks up
  // flag_DE.png.
  if (code.isEmpty() || !std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c.isLetter() && c.unicode() < 128; })) return {};
  return QImage(QStringLiteral(":/orl/pictures/flags/flag_%1.png").arg(code.toUpper()));
}
