#pragma once
// The program-wide registry of named pictures: every picture a window shows (icons of buttons and
// pages, the symbols of dialogs, logos) is looked up here by name.
//
// The registry is filled on the first lookup from the pictures built into the program. A theme
// next to the program may replace any of them: a folder "<program without extension>theme" or a
// resource file "<program without extension>theme.rcc" holding "<name>.png", names matched without
// regard to case. A name the registry does not know shows the picture "ImgError".

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TNamedPicture {
 public:
  QByteArray Png;     // the PNG bytes; empty when the picture was no PNG
  QString UpperName;  // the key
  QString Name;       // as first given
};

class TNamedPictureList {
 public:
  // themeBase: the theme's folder, or its resource file without ".rcc" ("/opt/app/installtheme");
  // empty for no theme.
  explicit TNamedPictureList(QString themeBase = DefaultThemeBase());
  ~TNamedPictureList();
  TNamedPictureList(const TNamedPictureList&) = delete;
  TNamedPictureList& operator=(const TNamedPictureList&) = delete;

  // "<program's full file name without extension>theme".
  static QString DefaultThemeBase();

  // Adds an entry unless the name (in upper case) is there already; PNG bytes replace the
  // entry's bytes, anything else leaves the entry without bytes.
  void AddPicture(const QString& name, const QByteArray& picture);
  // The entry of that name, compared in upper case; nullptr when missing.
  const TNamedPicture* Find(const QString& name) const;
  int Count() const { return int(items_.size()); }

  // Fills the registry from the built-in pictures (the theme's where it has one) while it is
  // empty; later calls do nothing, so later theme changes are not seen.
  void LoadNamedPictures();
  // The picture's PNG bytes; "ImgError" for an unknown name. Raises Exception
  // "TNamedPictureList.GetPicture: <name> can not find any Pictures" when that is missing too.
  QByteArray GetPictureBytes(const QString& name);
  bool PictureExists(const QString& name);

 private:
  TNamedPicture* entry(const QString& name) const;
  QByteArray themePicture(const QString& name);

  QString themeBase_;
  QString themeRoot_;  // the theme's folder, or the mapped root of its resource file
  bool themeResourceRegistered_ = false;
  std::vector<std::unique_ptr<TNamedPicture>> items_;
};

// The program's registry.
TNamedPictureList& NamedPictureList();

// The picture of that name (see TNamedPictureList::GetPictureBytes).
void GetPicture(const QString& name, QPixmap& picture);
void GetPicturePng(const QString& name, QImage& picture);
bool PictureExists(const QString& name);

// A list of pictures of one size, as tool bars and list views draw them.
struct TPngImageList {
  int Width = 1;
  int Height = 1;
  QList<QPixmap> Images;  // each Width x Height, the picture centred on it
  void Clear() {
    Images.clear();
    Width = Height = 1;
  }
};
// Clears the list, sizes it to the largest width and the largest height of the named pictures
// and adds them in the order given.
void FillPngImageList(TPngImageList& list, const QStringList& names);

// The start screen's logo picture.
QPixmap GetCILogoPicture();

// The built-in flag of a language code ("DE"), 64 x 40; the globe of an unknown language is "XX".
// A null picture for a code without one.
QImage LanguageFlagPicture(const QString& code);

// The pictures the task dialog draws for the shield icon: 32 and 16 pixels.
QPixmap TaskDialogShieldPicture(bool large);
