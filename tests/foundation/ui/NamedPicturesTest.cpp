/*
 * Tests the named picture registry. Built-in PNG pictures are found by name without regard to
 * case, and an unknown name gives the ImgError picture, or raises an Exception when the registry
 * lacks ImgError. A theme folder or a .rcc resource file beside the program replaces built-in
 * pictures but adds no new ones. Solid-colour PNGs made by pngOf let a test tell from the centre
 * pixel which picture it got. AddPicture, the fixed special pictures and FillPngImageList are
 * covered as well.
 */
#include "foundation/ui/NamedPictures.h"

#include "foundation/base/SysUtils.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

// A PNG of one colour, so that a test can tell which picture it got.
QByteArray pngOf(int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Decodes the PNG and reads its middle pixel, which equals the fill colour for pictures made by
// pngOf.
QColor centreOf(const QByteArray& png) {
  const QImage image = QImage::fromData(png, "PNG");
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

using NamedPicturesTest = testsupport::TempEnvironmentTest;

TEST_F(NamedPicturesTest, NamesCompareInUpperCaseAndUnknownNamesShowTheErrorPicture) {
  TNamedPictureList list(QString{});
  EXPECT_TRUE(list.PictureExists(QStringLiteral("imginfo_64")));
  const TNamedPicture* info = list.Find(QStringLiteral("IMGINFO_64"));
  ASSERT_NE(info, nullptr);
  // Find ignores case but keeps the spelling the picture was registered under.
  EXPECT_EQ(info->Name, QStringLiteral("imgInfo_64"));
  EXPECT_EQ(QImage::fromData(list.GetPictureBytes(QStringLiteral("imginfo_64"))).size(), QSize(64, 64));

  EXPECT_FALSE(list.PictureExists(QStringLiteral("imgNoSuchPicture")));
  EXPECT_EQ(list.GetPictureBytes(QStringLiteral("imgNoSuchPicture")), list.GetPictureBytes(QStringLiteral("ImgError")));
}

TEST_F(NamedPicturesTest, EveryPictureTheProgramAsksForIsBuiltIn) {
  TNamedPictureList list(QString{});
  for (const char* name : {"ImgInstaller_55", "ImgInfo_64", "ImgError", "ImgCloseBtn", "ImgLocalDrive_32",
                           "ImgCDROM_32", "ImgNetworkDrive_32", "ImgAcrobat_32"}) {
    const QByteArray png = list.GetPictureBytes(QString::fromLatin1(name));
    EXPECT_TRUE(list.PictureExists(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(QImage::fromData(png, "PNG").isNull()) << name;
  }
  // The logo and the shields have fixed sizes: the shield is 32 pixels with true and 16 with
  // false.
  EXPECT_EQ(GetCILogoPicture().size(), QSize(800, 600));
  EXPECT_EQ(TaskDialogShieldPicture(true).size(), QSize(32, 32));
  EXPECT_EQ(TaskDialogShieldPicture(false).size(), QSize(16, 16));
}

TEST_F(NamedPicturesTest, AThemeFolderReplacesPicturesWhateverTheCaseOfItsFileNames) {
  const QString theme = makeDir(QStringLiteral("program/installtheme"));
  // The upper-case file name IMGOK.PNG still replaces the built-in imgOK.
  writeFile(QStringLiteral("program/installtheme/IMGOK.PNG"), pngOf(16, Qt::magenta));
  writeFile(QStringLiteral("program/installtheme/imgBrandNew.png"), pngOf(16, Qt::cyan));
  TNamedPictureList list(theme);
  EXPECT_EQ(centreOf(list.GetPictureBytes(QStringLiteral("imgOK"))), QColor(Qt::magenta));
  EXPECT_NE(centreOf(list.GetPictureBytes(QStringLiteral("imgError"))), QColor(Qt::magenta));
  // A theme replaces the program's pictures; it adds none.
  EXPECT_FALSE(list.PictureExists(QStringLiteral("imgBrandNew")));
}

TEST_F(NamedPicturesTest, AThemeResourceFileReplacesPictures) {
  makeDir(QStringLiteral("program"));
  const QString base = root() + QStringLiteral("/program/installtheme");
  // The list is given the path without an extension and finds the .rcc file of that name next to
  // it.
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORL_TEST_THEME_RCC), base + QStringLiteral(".rcc")));
  TNamedPictureList list(base);
  // ImgOk from the resource file is expected to have QColor(0, 128, 0) at its centre, while
  // imgInfo keeps its built-in picture.
  EXPECT_EQ(centreOf(list.GetPictureBytes(QStringLiteral("ImgOk"))), QColor(0, 128, 0));
  EXPECT_NE(centreOf(list.GetPictureBytes(QStringLiteral("imgInfo"))), QColor(0, 128, 0));
}

TEST_F(NamedPicturesTest, AMissingThemeIsIgnored) {
  // A theme path that does not exist leaves the built-in pictures in place.
  TNamedPictureList list(root() + QStringLiteral("/nothing/theme"));
  EXPECT_TRUE(list.PictureExists(QStringLiteral("imgOK")));
}

TEST_F(NamedPicturesTest, WithoutTheErrorPictureAnUnknownNameRaises) {
  TNamedPictureList list(QString{});
  list.AddPicture(QStringLiteral("imgOnly"), pngOf(8, Qt::red));  // the registry is no longer empty
  EXPECT_TRUE(list.PictureExists(QStringLiteral("IMGONLY")));
  try {
    list.GetPictureBytes(QStringLiteral("imgMissing"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message names the missing picture as it was asked for.
    EXPECT_EQ(e.Message(), QStringLiteral("TNamedPictureList.GetPicture: imgMissing can not find any Pictures"));
  }
}

TEST_F(NamedPicturesTest, AddPictureKeepsTheFirstNameAndTakesOnlyPngBytes) {
  TNamedPictureList list(QString{});
  // Bytes that are not PNG are refused, and a later PNG under any case of the name replaces the
  // picture. The first spelling stays as the name, so Count stays 1.
  list.AddPicture(QStringLiteral("imgMixed"), pngOf(8, Qt::red));
  list.AddPicture(QStringLiteral("IMGMIXED"), QByteArray("BM not a png"));
  list.AddPicture(QStringLiteral("imgmixed"), pngOf(8, Qt::blue));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Find(QStringLiteral("imgMixed"))->Name, QStringLiteral("imgMixed"));
  EXPECT_EQ(centreOf(list.Find(QStringLiteral("imgMixed"))->Png), QColor(Qt::blue));
}

TEST_F(NamedPicturesTest, AnImageListTakesTheLargestSize) {
  TPngImageList list;
  FillPngImageList(list, {QStringLiteral("imgOK"), QStringLiteral("imgCDROM_32")});
  // The cell size is that of the largest picture, 32 by 32. The smaller imgOK is centred in its
  // cell, leaving the corners transparent.
  EXPECT_EQ(list.Width, 32);
  EXPECT_EQ(list.Height, 32);
  ASSERT_EQ(list.Images.size(), 2);
  EXPECT_EQ(list.Images.at(0).size(), QSize(32, 32));
  // The small picture sits in the middle of its cell.
  const QImage first = list.Images.at(0).toImage();
  EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);
  EXPECT_GT(first.pixelColor(16, 16).alpha(), 0);
}

}  // namespace
