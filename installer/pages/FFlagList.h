#pragma once
// The flag pictures of the languages: one 64 x 40 picture for each of the 36 languages of the
// language table, and a globe for any other code. The start screen and the viewer-language page
// show the flag of the chosen language.

#include <QImage>
#include <QList>
#include <QString>

class TFormFlagList {
 public:
  static constexpr int kFlagWidth = 64;
  static constexpr int kFlagHeight = 40;
  // The codes in the order of the pictures; the picture after them is the fallback.
  static const QStringList& Codes();
  static constexpr int kFallbackIndex = 36;

  // The store of the process, made on first use.
  static TFormFlagList& Instance();

  // The index of the code's picture, letter case ignored; kFallbackIndex for an unknown code.
  static int GetFlagIndex(const QString& code);
  int Count() const { return int(ImgList.size()); }
  const QImage& Picture(int index) const { return ImgList.at(index); }

  QList<QImage> ImgList;

 private:
  TFormFlagList();
};

// The flag of the language code (the fallback picture for an unknown code).
void GetFlagPicture(const QString& code, QImage& picture);
