/*
 * Tests how a field's type-specific settings are written under the field's key and read back. Each
 * test first calls open() on the inherited fixture with an XML document (empty for a blank store)
 * and then drives config_ through WriteTypeConfig and ReadTypeConfig. Results are checked either
 * by comparing the texts produced by Describe or by reading the stored keys and attributes
 * directly. Every write lands under kSettings, so most checks list or read the children of that
 * key.
 */
#include "config/store/OrlConfig.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/config/store/ConfigObjectTest.h"
#include "tests/config/store/DescriptionText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Key of field F in table T; the tests write a field's settings to its TypeConfiguration child,
// kSettings.
const QString kField = QStringLiteral("DATABASE\\TABLES\\T\\Felder\\F");
const QString kSettings = kField + QStringLiteral("\\TypeConfiguration");

// The data type given here decides the class behind TypeConfig(), which SettingsOf then casts to.
std::unique_ptr<TOrlDataBaseField> FieldOf(TOrlDataType dataType) {
  auto field = std::make_unique<TOrlDataBaseField>();
  field->SetName(QStringLiteral("F"));
  field->SetDataType(dataType);
  return field;
}

// The reference dynamic_cast throws std::bad_cast when the field's settings are not of class
// Config, so a wrong type-to-class pairing fails the test loudly.
template <class Config>
Config& SettingsOf(TOrlDataBaseField& field) {
  return dynamic_cast<Config&>(field.TypeConfig());
}

// Settings are compared through this text form, so two fields match when every described value
// matches.
QString Describe(const TOrlDataBaseField& field) { return testsupport::DescribeTypeConfig(field.TypeConfig()); }

class OrlConfigTypeConfigTest : public testsupport::ConfigObjectTest {
 protected:
  // The settings a field of the type reads from the configuration as it is.
  std::unique_ptr<TOrlDataBaseField> read(TOrlDataType dataType) {
    auto field = FieldOf(dataType);
    config_.ReadTypeConfig(kField, *field);
    return field;
  }
  // Names come back in stored order, and the tests compare them as ordered lists.
  QStringList children(const QString& key) {
    QStringList names;
    config_.GetChildNames(key, names);
    return names;
  }
};

// Each row gives a fresh field non-default values, writes it, reads the same key into another
// fresh field and expects both descriptions to match.
TEST_F(OrlConfigTypeConfigTest, EveryDataTypeGroupComesBackAsItWasWritten) {
  struct Row {
    const char* name;
    TOrlDataType dataType;
    std::function<void(TOrlDataBaseField&)> set;
  };
  const Row rows[] = {
      {"Boolean", dtBoolean, [](TOrlDataBaseField& f) { SettingsOf<TBooleanTypeConfig>(f).BoolVisVariant = 3; }},
      {"price", dtPreis,
       [](TOrlDataBaseField& f) {
         auto& p = SettingsOf<TPriceTypeConfig>(f);
         p.PriceUseDefCurr = false;
         p.PriceLandCode = QStringLiteral("CH");
         p.PriceUseOsSettings = false;
         p.PricePreDecCount = 11;
         p.PriceDecCount = 4;
         p.PriceDecChar = QStringLiteral(".");
         p.PriceShowCurrSymbol = true;
         p.PriceAlignment = 1;
         p.PriceFontBold = true;
         p.PriceShowAltText = true;
       }},
      {"pictures in configured order", dtZusatzgrafik,
       [](TOrlDataBaseField& f) {
         auto& pic = SettingsOf<TPictureTypeConfig>(f);
         pic.UseConfigOrder = true;
         pic.AddPicture(QStringLiteral("a.png"), 2);
         pic.AddPicture(QStringLiteral("b.png"), 0);
       }},
      {"enumeration", dtAufzaehlung, [](TOrlDataBaseField& f) { SettingsOf<TEnumTypeConfig>(f).EnumListBox = true; }},
      {"set of enumeration values", dtAufzaehlungsliste,
       [](TOrlDataBaseField& f) {
         auto& s = SettingsOf<TSoEnumTypeConfig>(f);
         s.SetSeparator(QStringLiteral(" / "));
         s.SoEnumListBox = true;
       }},
      {"set of enumeration values on lines", dtAufzaehlungsliste,
       [](TOrlDataBaseField& f) { SettingsOf<TSoEnumTypeConfig>(f).SetIsLineBreak(true); }},
      {"formatted text", dtString,
       [](TOrlDataBaseField& f) {
         auto& s = SettingsOf<TFormatStringTypeConfig>(f);
         s.FormatStringDB = QStringLiteral("999-99");
         s.FormatStringDBRegex = QStringLiteral("\\d{3}-\\d{2}");
         s.FormatStringVisualMultiSprach.SetText(QStringLiteral("DE"), QStringLiteral("999 99"));
         s.SetCharsToRemove(QStringLiteral(" -"));
         TOrlMultiSprache vis;
         vis.SetText(QStringLiteral("EN"), QStringLiteral("#|#"));
         s.AddFormat(QStringLiteral("A#"), vis);
         s.AddFormat(QStringLiteral("B#"), vis);
       }},
  };
  // Every row writes to the same kField, so each read sees the settings the row just wrote.
  open("");
  for (const Row& row : rows) {
    // Tags any failure inside the loop with the row's name.
    SCOPED_TRACE(row.name);
    auto written = FieldOf(row.dataType);
    row.set(*written);
    config_.WriteTypeConfig(kField, *written);
    EXPECT_EQ(Describe(*read(row.dataType)), Describe(*written));
  }
}

// An empty store gives "DE"; once the user's currency country USER\Preis\aktlkz is set, a read
// with no stored land code takes it.
TEST_F(OrlConfigTypeConfigTest, APriceWithoutLandCodeTakesTheUsersCurrencyCountry) {
  open("");
  EXPECT_EQ(SettingsOf<TPriceTypeConfig>(*read(dtPreis)).PriceLandCode, QStringLiteral("DE"));
  config_.WriteString(QStringLiteral("USER\\Preis\\aktlkz"), QStringLiteral("AT"));
  auto price = read(dtPreis);
  EXPECT_EQ(SettingsOf<TPriceTypeConfig>(*price).PriceLandCode, QStringLiteral("AT"));
  EXPECT_EQ(Describe(*price), QStringLiteral("1 AT 1 8 2 , 0 2 0 0"));  // the stored defaults
}

// A stored value drops one bar at each end, while text without bars is kept as it is.
TEST_F(OrlConfigTypeConfigTest, TheCharactersToRemoveAreStoredBetweenBars) {
  struct Row {
    const char* name;
    const char* stored;  // nullptr: no key
    const char* expected;
  };
  const Row rows[] = {
      {"between bars", "|-. |", "-. "},
      {"no key", nullptr, ""},
      {"without bars", "-.", "-."},
      {"a bar inside", "|a|b|", "a|b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The stored text follows the element's leading "s", like the other string values in these
    // documents; a row without a stored value opens an empty store.
    open(row.stored ? "<DATABASE><TABLES><T><Felder><F><TypeConfiguration><CharsToRemoveAtVisToDBConversion>s" +
                          QByteArray(row.stored) + "</CharsToRemoveAtVisToDBConversion></TypeConfiguration></F></Felder></T>"
                          "</TABLES></DATABASE>"
                    : QByteArray());
    EXPECT_EQ(SettingsOf<TFormatStringTypeConfig>(*read(dtString)).CharsToRemoveAtVisToDBConversion(), S(row.expected));
  }
  // Writing wraps the text in bars, so " x " is stored as "| x |" and its outer blanks survive.
  auto field = FieldOf(dtString);
  SettingsOf<TFormatStringTypeConfig>(*field).SetCharsToRemove(QStringLiteral(" x "));
  config_.WriteTypeConfig(kField, *field);
  EXPECT_EQ(config_.ReadString(kSettings + QStringLiteral("\\CharsToRemoveAtVisToDBConversion"), QString()),
            QStringLiteral("| x |"));
}

// Pic0, Pic5 and MyPicture contain "Pic" and are read as pictures, but lowercase pic1 is not. Pic5
// has no OrderPosition and reads as -1, and pictures keep document order (a@1 before d@0) rather
// than being sorted by position.
TEST_F(OrlConfigTypeConfigTest, EveryChildNamedWithPicIsAPicture) {
  open("<DATABASE><TABLES><T><Felder><F><TypeConfiguration><UseConfigOrder>bTrue</UseConfigOrder>"
       "<Pic0 OrderPosition=\"1\">sa</Pic0><pic1 OrderPosition=\"2\">sb</pic1><Pic5>sc</Pic5>"
       "<MyPicture OrderPosition=\"0\">sd</MyPicture></TypeConfiguration></F></Felder></T></TABLES></DATABASE>");
  EXPECT_EQ(Describe(*read(dtZusatzgrafik)), QStringLiteral("1 a@1 c@-1 d@0"));
}

// Without UseConfigOrder only that flag is written; with it, b at position -1 is skipped.
TEST_F(OrlConfigTypeConfigTest, OnlyPicturesWithAPositionInAConfiguredOrderAreStored) {
  open("");
  auto field = FieldOf(dtZusatzgrafik);
  auto& pictures = SettingsOf<TPictureTypeConfig>(*field);
  pictures.AddPicture(QStringLiteral("a"), 0);
  pictures.AddPicture(QStringLiteral("b"), -1);
  pictures.AddPicture(QStringLiteral("c"), 1);
  config_.WriteTypeConfig(kField, *field);
  EXPECT_EQ(children(kSettings), QStringList{QStringLiteral("UseConfigOrder")});

  pictures.UseConfigOrder = true;
  config_.WriteTypeConfig(kField, *field);
  // Keys are named by the picture's index in the list: a is index 0 and c is index 2, so they
  // become Pic0 and Pic2 with no Pic1.
  EXPECT_EQ(children(kSettings), (QStringList{QStringLiteral("UseConfigOrder"), QStringLiteral("Pic0"), QStringLiteral("Pic2")}));
  // Pic2 keeps c's position 1 as its OrderPosition attribute.
  EXPECT_EQ(config_.ReadAttributeInt(kSettings + QStringLiteral("\\Pic2"), QStringLiteral("OrderPosition"), -1), 1);
}

// TABLES stores the separator ";" together with IsLineBreak, and TABLES2 stores only the list-box
// flag.
TEST_F(OrlConfigTypeConfigTest, ASetOnLinesIsStoredWithABlankAndReadWithoutSeparator) {
  open("<DATABASE><TABLES><T><Felder><F><TypeConfiguration>"
       "<SoEnumSeparator Value=\";\" IsLineBreak=\"1\">s</SoEnumSeparator></TypeConfiguration></F></Felder></T></TABLES>"
       "<TABLES2><T><Felder><F><TypeConfiguration><SoEnumListBox>bTrue</SoEnumListBox></TypeConfiguration></F>"
       "</Felder></T></TABLES2></DATABASE>");
  auto field = read(dtAufzaehlungsliste);
  // The stored ";" is not used because IsLineBreak is set.
  EXPECT_EQ(Describe(*field), QStringLiteral("[] 1 0"));

  config_.WriteTypeConfig(kField, *field);
  const QString separator = kSettings + QStringLiteral("\\SoEnumSeparator");
  // A set on lines is written with a single blank as its separator value.
  EXPECT_EQ(config_.ReadAttribute(separator, QStringLiteral("Value")), QStringLiteral(" "));
  EXPECT_EQ(config_.ReadAttribute(separator, QStringLiteral("IsLineBreak")), QStringLiteral("1"));
  SettingsOf<TSoEnumTypeConfig>(*field).SetIsLineBreak(false);
  config_.WriteTypeConfig(kField, *field);
  EXPECT_EQ(config_.ReadAttribute(separator, QStringLiteral("IsLineBreak")), QStringLiteral("0"));

  // Without a stored separator the set has none, not the class's ", ".
  auto unstored = FieldOf(dtAufzaehlungsliste);
  config_.ReadTypeConfig(QStringLiteral("DATABASE\\TABLES2\\T\\Felder\\F"), *unstored);
  EXPECT_EQ(Describe(*unstored), QStringLiteral("[] 0 1"));
}

// The store starts with an unrelated child, Old, under the field's TypeConfiguration.
TEST_F(OrlConfigTypeConfigTest, UnusedTextFormatsLeaveNoKeysAndReadingReplacesFormats) {
  open("<DATABASE><TABLES><T><Felder><F><TypeConfiguration><Old>sx</Old></TypeConfiguration></F></Felder></T>"
       "</TABLES></DATABASE>");
  auto field = FieldOf(dtString);
  // A field with only default formats leaves no TypeConfiguration key at all, and the earlier Old
  // child goes with it.
  config_.WriteTypeConfig(kField, *field);
  EXPECT_FALSE(config_.KeyExists(kSettings));

  auto& formats = SettingsOf<TFormatStringTypeConfig>(*field);
  TOrlMultiSprache vis;
  vis.SetText(QStringLiteral("DE"), QStringLiteral("first"));
  formats.AddFormat(QStringLiteral("1"), vis);
  vis.SetText(QStringLiteral("DE"), QStringLiteral("second"));
  formats.AddFormat(QStringLiteral("2"), vis);
  config_.WriteTypeConfig(kField, *field);
  // The two format pairs are stored in added order as Format0 and Format1 under
  // FormatStringsRegEx.
  EXPECT_EQ(children(kSettings + QStringLiteral("\\FormatStringsRegEx")),
            (QStringList{QStringLiteral("Format0"), QStringLiteral("Format1")}));
  // Read into the field that holds the two pairs already: they are not doubled.
  config_.ReadTypeConfig(kField, *field);
  EXPECT_EQ(Describe(*field), QStringLiteral("  {} [] 1:{DE=first} 2:{DE=second}"));
}

// Date settings come from VIEWER: the OS flag is false and only EN has a stored mask.
TEST_F(OrlConfigTypeConfigTest, DateFieldsShowTheViewersDateSettingsAndStoreNone) {
  open("<VIEWER><LANGUAGES>lsDE|sEN</LANGUAGES><DateUseOsSettings>bFalse</DateUseOsSettings>"
       "<DateMultiSprachMask><EN>sMM/dd/yyyy</EN></DateMultiSprachMask></VIEWER>");
  for (TOrlDataType dataType : {dtDatum, dtDatumMitUhrzeit}) {
    auto field = read(dataType);
    auto& date = SettingsOf<TDateTypeConfig>(*field);
    EXPECT_FALSE(date.DateUseOsSettings);
    // DE has no stored mask and gets dd"."MM"."yyyy, while EN keeps the viewer's mask.
    EXPECT_EQ(testsupport::DescribeTexts(date.DateMultiSprachMask), S("DE=dd\".\"MM\".\"yyyy,EN=MM/dd/yyyy"));
    config_.WriteTypeConfig(kField, *field);
    // Writing a date field stores nothing under its TypeConfiguration key.
    EXPECT_FALSE(config_.KeyExists(kSettings));
  }
}

}  // namespace
