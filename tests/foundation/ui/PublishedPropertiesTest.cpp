/*
 * Checks the by-name property helpers against toolkit widgets and against a widget with its own
 * properties. Names match regardless of case. Each setter acts only when the property exists and
 * is of its kind, and GetOrdPropByName answers -1 otherwise and for a null object. The name Color
 * maps onto a widget's palette where the widget has a fitting colour role, and system colour
 * constants survive a get followed by a set.
 */
#include "foundation/ui/PublishedProperties.h"

#include "foundation/base/_4string.h"
#include "foundation/ui/_4Theming.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

// A control of the system's own with design-named properties.
class OwnControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Color MEMBER color)
  Q_PROPERTY(bool UseSystemMenu MEMBER useSystemMenu)
  Q_PROPERTY(QByteArray AnsiText MEMBER ansiText)
  Q_PROPERTY(Qt::Alignment Alignment MEMBER alignment)

 public:
  // Each field is exposed through a MEMBER property, so the helpers reach it without a getter or
  // setter; Q_OBJECT is why the file includes its own moc output at the end.
  int color = clWindow;
  bool useSystemMenu = false;
  QByteArray ansiText;
  Qt::Alignment alignment = Qt::AlignLeft;
};

TEST(PublishedProperties, NamesAreFoundWithoutRegardToCase) {
  QLineEdit edit;
  SetStrPropByName(&edit, QStringLiteral("TEXT"), QStringLiteral("Ωμέγα ✓"));
  EXPECT_EQ(edit.text(), QStringLiteral("Ωμέγα ✓"));  // no code page in between
  SetOrdPropByName(&edit, QStringLiteral("maxlength"), 12);
  EXPECT_EQ(edit.maxLength(), 12);
  // The value is read back under a third spelling of the name.
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("MaxLength")), 12);
  SetBoolPropByName(&edit, QStringLiteral("ReadOnly"), true);
  EXPECT_TRUE(edit.isReadOnly());
  // A Boolean property reads as the ordinal 1.
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("readOnly")), 1);
}

TEST(PublishedProperties, MissingPropertiesAndOtherKindsAreLeftAlone) {
  QLineEdit edit(QStringLiteral("kept"));
  SetStrPropByName(&edit, QStringLiteral("NoSuchProperty"), QStringLiteral("x"));
  // A string does not reach an integer property, and 32767 is the line edit's untouched default
  // maximum.
  SetStrPropByName(&edit, QStringLiteral("MaxLength"), QStringLiteral("5"));
  EXPECT_EQ(edit.maxLength(), 32767);
  SetOrdPropByName(&edit, QStringLiteral("Text"), 5);
  EXPECT_EQ(edit.text(), QStringLiteral("kept"));
  // An ordinal read of a string property gives -1, the same answer as for a name that does not
  // exist.
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("Text")), -1);
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("NoSuchProperty")), -1);
  SetBoolPropByName(&edit, QStringLiteral("MaxLength"), true);  // an integer takes no Boolean
  EXPECT_EQ(edit.maxLength(), 32767);

  // Each setter ignores a null object, and the getter answers -1 for it.
  SetStrPropByName(nullptr, QStringLiteral("Text"), QStringLiteral("x"));
  SetOrdPropByName(nullptr, QStringLiteral("Color"), 1);
  SetBoolPropByName(nullptr, QStringLiteral("Enabled"), true);
  EXPECT_EQ(GetOrdPropByName(nullptr, QStringLiteral("Color")), -1);
}

TEST(PublishedProperties, EnumerationsAndOwnPropertiesWork) {
  QSlider slider;
  // An enumeration property takes and gives back its plain integer value.
  SetOrdPropByName(&slider, QStringLiteral("Orientation"), Qt::Vertical);
  EXPECT_EQ(slider.orientation(), Qt::Vertical);
  EXPECT_EQ(GetOrdPropByName(&slider, QStringLiteral("orientation")), int(Qt::Vertical));

  OwnControl own;
  EXPECT_EQ(GetOrdPropByName(&own, QStringLiteral("color")), clWindow);
  SetOrdPropByName(&own, QStringLiteral("Color"), 0x0000FF);
  EXPECT_EQ(own.color, 0x0000FF);
  SetBoolPropByName(&own, QStringLiteral("usesystemmenu"), true);
  EXPECT_TRUE(own.useSystemMenu);
  SetStrPropByName(&own, QStringLiteral("AnsiText"), QStringLiteral("Grüße €"));
  // A QByteArray property receives the text converted to code page 1252, unlike the QString Text
  // property of the line edit.
  EXPECT_EQ(own.ansiText, WideToCp1252(QStringLiteral("Grüße €")));
  SetOrdPropByName(&own, QStringLiteral("Alignment"), int(Qt::AlignRight));
  EXPECT_EQ(own.alignment, Qt::AlignRight);
}

TEST(PublishedProperties, ColorOfToolkitWidgetsIsTheirPalette) {
  // The system colours are snapshotted first, so the palette colours compared below come from one
  // fixed table.
  SnapshotSysColors();
  QLineEdit edit;
  QLabel label;
  QCheckBox check;
  QPushButton button;
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("Color")), clWindow);
  EXPECT_EQ(GetOrdPropByName(&label, QStringLiteral("Color")), clBtnFace);
  EXPECT_EQ(GetOrdPropByName(&check, QStringLiteral("Color")), clBtnFace);
  // QPushButton has no Color mapping, so it reads as -1 and a later set is ignored.
  EXPECT_EQ(GetOrdPropByName(&button, QStringLiteral("Color")), -1);

  // A system colour survives a get and set, and paints the table's colour.
  SetOrdPropByName(&edit, QStringLiteral("Color"), GetOrdPropByName(&edit, QStringLiteral("Color")));
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("Color")), clWindow);
  EXPECT_EQ(edit.palette().color(QPalette::Base), ColorFromBgr(SysColor(COLOR_WINDOW)));
  SetOrdPropByName(&edit, QStringLiteral("Color"), 0x0000FF);  // red in 0x00BBGGRR
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("Color")), 0x0000FF);
  EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::red));
  SetOrdPropByName(&label, QStringLiteral("Color"), clInfoBk);
  EXPECT_EQ(label.palette().color(QPalette::Window), ColorFromBgr(SysColor(COLOR_INFOBK)));
  SetOrdPropByName(&button, QStringLiteral("Color"), 0x0000FF);
  EXPECT_EQ(GetOrdPropByName(&button, QStringLiteral("Color")), -1);
}

}  // namespace

#include "PublishedPropertiesTest.moc"
