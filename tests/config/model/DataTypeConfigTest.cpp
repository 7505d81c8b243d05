/*
 * Tests the setting objects kept per data type: their defaults, the picture list, the separator
 * choice of the set-of-values settings and the format-string settings. Assign is the path most
 * tests go through. It copies only when source and target have the same class, and it checks that
 * class even when the source is passed as a base reference. It also copies owned lists and
 * multilingual texts deeply, so later changes to the source never reach the copy. The
 * format-string tests add when the settings count as used, what Clear keeps, and which empty texts
 * AddFormat and Assign drop.
 */
#include "config/model/DataTypeConfig.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TTypeConfig, NewObjectsHaveTheirDefaults) {
  const TPriceTypeConfig price;
  EXPECT_TRUE(price.PriceUseDefCurr);
  EXPECT_EQ(price.PriceLandCode, QString());
  EXPECT_TRUE(price.PriceUseOsSettings);
  EXPECT_EQ(price.PricePreDecCount, 8);
  EXPECT_EQ(price.PriceDecCount, 2);
  EXPECT_EQ(price.PriceDecChar, S(","));
  EXPECT_TRUE(price.PriceShowCurrSymbol);
  EXPECT_EQ(price.PriceAlignment, 2);
  EXPECT_FALSE(price.PriceFontBold);
  EXPECT_FALSE(price.PriceShowAltText);

  EXPECT_EQ(TBooleanTypeConfig().BoolVisVariant, 0);
  EXPECT_FALSE(TEnumTypeConfig().EnumListBox);
  const TSoEnumTypeConfig soEnum;
  // Without a line break the separator is the comma-and-blank default.
  EXPECT_EQ(soEnum.SoEnumSeparator(), S(", "));
  EXPECT_FALSE(soEnum.IsLineBreak());
  EXPECT_FALSE(soEnum.SoEnumListBox);
  const TDateTypeConfig date;
  EXPECT_TRUE(date.DateUseOsSettings);
  EXPECT_EQ(date.DateMultiSprachMask.Count(), 0);
  const TPictureTypeConfig picture;
  EXPECT_FALSE(picture.UseConfigOrder);
  EXPECT_EQ(picture.Pictures.Count(), 0);
  TPicConfigs pictures;
  // AddNew returns the entry it added, and a new entry's order position starts at -1.
  EXPECT_EQ(pictures.AddNew()->OrderPosition, -1);
}

TEST(TTypeConfig, AssignCopiesOnlyBetweenObjectsOfTheSameClass) {
  TPriceTypeConfig price;
  price.PriceDecCount = 4;
  TBooleanTypeConfig boolean;
  boolean.BoolVisVariant = 3;
  // Assign does not copy in either direction between a price and a boolean setting; each target
  // keeps its own value.
  price.Assign(boolean);
  EXPECT_EQ(price.PriceDecCount, 4);
  boolean.Assign(price);
  EXPECT_EQ(boolean.BoolVisVariant, 3);

  TDateTypeConfig date;
  date.DateUseOsSettings = false;
  // A plain TTypeConfig source is not a date setting either, so the date setting keeps its false.
  date.Assign(TTypeConfig());
  EXPECT_FALSE(date.DateUseOsSettings);

  TPriceTypeConfig source;
  source.PriceLandCode = S("DE");
  source.PriceDecChar = S(".");
  source.PriceAlignment = 0;
  source.PriceShowAltText = true;
  const TTypeConfig& asBase = source;
  // Assign through a base reference still copies every price field, since it checks the object's
  // actual class. For example, PriceDecCount returns to the source's 2, replacing the 4 set
  // earlier.
  price.Assign(asBase);
  EXPECT_EQ(price.PriceLandCode, S("DE"));
  EXPECT_EQ(price.PriceDecChar, S("."));
  EXPECT_EQ(price.PriceDecCount, 2);
  EXPECT_EQ(price.PriceAlignment, 0);
  EXPECT_TRUE(price.PriceShowAltText);
}

TEST(TTypeConfig, AssignCopiesOwnedObjectsDeeply) {
  TPictureTypeConfig pictures;
  pictures.UseConfigOrder = true;
  pictures.AddPicture(S("a.png"), 2);
  pictures.AddPicture(S("b.png"), -1);
  TPictureTypeConfig picturesCopy;
  picturesCopy.AddPicture(S("old.png"), 0);
  // The target's old entry is dropped and both source entries are copied with their order
  // positions. Changing the source afterwards proves that the copy owns its own entries.
  picturesCopy.Assign(pictures);
  pictures.Pictures.GetItem(0)->Value = S("changed");
  ASSERT_EQ(picturesCopy.Pictures.Count(), 2);
  EXPECT_TRUE(picturesCopy.UseConfigOrder);
  EXPECT_EQ(picturesCopy.Pictures.GetItem(0)->Value, S("a.png"));
  EXPECT_EQ(picturesCopy.Pictures.GetItem(0)->OrderPosition, 2);
  EXPECT_EQ(picturesCopy.Pictures.GetItem(1)->OrderPosition, -1);
  // Assigning a list to itself keeps its two entries instead of clearing them first.
  picturesCopy.Pictures.Assign(picturesCopy.Pictures);
  EXPECT_EQ(picturesCopy.Pictures.Count(), 2);

  TDateTypeConfig date;
  date.DateMultiSprachMask.SetText(S("DE"), S("dd.MM.yyyy"));
  date.DateMultiSprachTimeMask.SetText(S("EN"), S("HH:mm"));
  TDateTypeConfig dateCopy;
  // Both the date mask and the time mask are copied; the change to the source's German mask after
  // the copy does not reach it.
  dateCopy.Assign(date);
  date.DateMultiSprachMask.SetText(S("DE"), S("changed"));
  EXPECT_EQ(dateCopy.DateMultiSprachMask.GetText(S("DE")), S("dd.MM.yyyy"));
  EXPECT_EQ(dateCopy.DateMultiSprachTimeMask.GetText(S("EN")), S("HH:mm"));
}

TEST(TPicConfigs, GivesNoEntryOutsideTheList) {
  TPicConfigs pictures;
  // Add returns the new entry's index, 0 for the first one. GetItem gives null for any index
  // outside 0 to Count-1 instead of raising.
  EXPECT_EQ(pictures.Add(S("x.png"), 1), 0);
  EXPECT_NE(pictures.GetItem(0), nullptr);
  EXPECT_EQ(pictures.GetItem(1), nullptr);
  EXPECT_EQ(pictures.GetItem(-1), nullptr);
  pictures.Clear();
  EXPECT_EQ(pictures.Count(), 0);
}

TEST(TSoEnumTypeConfig, LineBreaksEmptyTheSeparatorAndChooseTheBreakText) {
  struct Case {
    const char* name;
    bool lineBreak;
    bool asBlank;
    bool asHtml;
    const char* expected;
  };
  // Without a line break the stored separator wins, whatever the flags. With a line break the
  // blank flag is checked before the HTML flag, so both set give a blank, and neither set gives CR
  // LF.
  const Case cases[] = {
      {"SeparatorWhateverTheFlags", false, true, true, ", "},
      {"Separator", false, false, false, ", "},
      {"BreakAsBlank", true, true, false, " "},
      {"BlankWinsOverHtml", true, true, true, " "},
      {"BreakAsHtml", true, false, true, "<br>"},
      {"BreakAsCrLf", true, false, false, "\r\n"},
  };
  for (const Case& c : cases) {
    TSoEnumTypeConfig config;
    config.SetIsLineBreak(c.lineBreak);
    EXPECT_EQ(config.GetSeparator(c.asBlank, c.asHtml), S(c.expected)) << c.name;
  }

  TSoEnumTypeConfig config;
  config.SetIsLineBreak(true);
  // While line breaks are on, the stored separator reads empty, and SetSeparator does not change
  // that.
  EXPECT_EQ(config.SoEnumSeparator(), QString());
  config.SetSeparator(S(";"));
  EXPECT_EQ(config.SoEnumSeparator(), QString());
  config.SetIsLineBreak(false);
  // With line breaks off, the separator is set again and is returned as it is, even when HTML is
  // asked for.
  config.SetSeparator(S(";"));
  EXPECT_EQ(config.GetSeparator(false, true), S(";"));

  TSoEnumTypeConfig copy;
  config.SetIsLineBreak(true);
  config.SoEnumListBox = true;
  // The copy takes over the line-break state, which also leaves its separator empty, as well as
  // the list-box flag.
  copy.Assign(config);
  EXPECT_TRUE(copy.IsLineBreak());
  EXPECT_EQ(copy.SoEnumSeparator(), QString());
  EXPECT_TRUE(copy.SoEnumListBox);
}

// Sets each code and text pair on the multilingual text and returns that text, so a test can fill
// it in one call.
TOrlMultiSprache& Texts(TOrlMultiSprache& text,
                        std::initializer_list<std::pair<const char*, const char*>> pairs) {
  for (const auto& [code, value] : pairs) text.SetText(S(code), S(value));
  return text;
}

TEST(TFormatStringTypeConfig, AddFormatCopiesTheIdAndTheNonEmptyTexts) {
  TOrlMultiSprache display;
  display.SetId(S("7"));
  Texts(display, {{"DE", "##-##"}, {"EN", ""}});
  TFormatStringTypeConfig config;
  // AddFormat keeps its own copy of the display text. The change after the call does not reach it,
  // and the empty English text is left out, so only DE is listed.
  config.AddFormat(S("9999"), display);
  display.SetText(S("DE"), S("changed"));
  ASSERT_EQ(config.FormatCount(), 1);
  EXPECT_EQ(config.GetFormatInDB(0), S("9999"));
  EXPECT_EQ(config.GetFormatVis(0)->Id(), S("7"));
  EXPECT_EQ(config.GetFormatVis(0)->Languages(), QStringList({S("DE")}));
  EXPECT_EQ(config.GetFormatVis(0)->GetText(S("DE")), S("##-##"));

  // Indexes outside the format list give an empty string or null rather than raising.
  EXPECT_EQ(config.GetFormatInDB(-1), QString());
  EXPECT_EQ(config.GetFormatInDB(1), QString());
  EXPECT_EQ(config.GetFormatVis(-1), nullptr);
  EXPECT_EQ(config.GetFormatVis(1), nullptr);
}

// Gives every text setting but the format list a value.
void SetTextSettings(TFormatStringTypeConfig& config, const char* charsToRemove) {
  // The characters to remove go through a setter; the other three settings are plain fields.
  config.FormatStringDB = S("db");
  config.FormatStringDBRegex = S("re");
  config.FormatStringVisualMultiSprach.SetText(S("DE"), S("vis"));
  config.SetCharsToRemove(S(charsToRemove));
}

TEST(TFormatStringTypeConfig, ClearKeepsTheCharactersToRemove) {
  TFormatStringTypeConfig config;
  SetTextSettings(config, "-/");
  TOrlMultiSprache display;
  config.AddFormat(S("x"), display);
  // Clear empties the stored format, the regex, the display texts and the format list, but it
  // keeps the characters to remove.
  config.Clear();
  EXPECT_EQ(config.FormatStringDB, QString());
  EXPECT_EQ(config.FormatStringDBRegex, QString());
  EXPECT_EQ(config.FormatStringVisualMultiSprach.Count(), 0);
  EXPECT_EQ(config.FormatCount(), 0);
  EXPECT_EQ(config.CharsToRemoveAtVisToDBConversion(), S("-/"));
}

TEST(TFormatStringTypeConfig, IsUsedWhenAnySettingHoldsText) {
  struct Case {
    const char* name;
    void (*fill)(TFormatStringTypeConfig&);
    bool expected;
  };
  // A setting counts only if it holds text. An empty display text does not count even when it has
  // an id, and neither does a format entry with no stored format and no non-empty display text.
  // The characters to remove alone are enough to count.
  const Case cases[] = {
      {"Nothing", [](TFormatStringTypeConfig&) {}, false},
      {"StoredFormat", [](TFormatStringTypeConfig& c) { c.FormatStringDB = S("x"); }, true},
      {"Regex", [](TFormatStringTypeConfig& c) { c.FormatStringDBRegex = S("x"); }, true},
      {"OnlyCharsToRemove", [](TFormatStringTypeConfig& c) { c.SetCharsToRemove(S("-")); }, true},
      {"DisplayFormatText",
       [](TFormatStringTypeConfig& c) { c.FormatStringVisualMultiSprach.SetText(S("EN"), S("x")); },
       true},
      {"DisplayFormatAllEmpty",
       [](TFormatStringTypeConfig& c) {
         c.FormatStringVisualMultiSprach.SetText(S("EN"), QString());
         c.FormatStringVisualMultiSprach.SetId(S("12"));
       },
       false},
      {"EntryWithStoredFormat",
       [](TFormatStringTypeConfig& c) { c.AddFormat(S("x"), TOrlMultiSprache()); }, true},
      {"EntryWithDisplayText",
       [](TFormatStringTypeConfig& c) {
         TOrlMultiSprache display;
         display.SetText(S("DE"), S("x"));
         c.AddFormat(QString(), display);
       },
       true},
      {"EmptyEntry",
       [](TFormatStringTypeConfig& c) {
         TOrlMultiSprache display;
         display.SetText(S("DE"), QString());
         c.AddFormat(QString(), display);
       },
       false},
  };
  for (const Case& c : cases) {
    TFormatStringTypeConfig config;
    c.fill(config);
    EXPECT_EQ(config.IsUsed(), c.expected) << c.name;
  }
}

TEST(TFormatStringTypeConfig, AssignReplacesEverythingAndDropsEmptyDisplayTexts) {
  TFormatStringTypeConfig source;
  SetTextSettings(source, "-");
  TOrlMultiSprache display;
  Texts(display, {{"DE", "a"}, {"EN", ""}});
  source.AddFormat(S("f1"), display);
  // The empty French text is added after AddFormat has run, so that Assign itself must drop it.
  source.GetFormatVis(0)->SetText(S("FR"), QString());  // an empty text held by the source itself
  source.AddFormat(S("f2"), TOrlMultiSprache());

  TFormatStringTypeConfig copy;
  copy.AddFormat(S("old"), TOrlMultiSprache());
  // Assign replaces the target's old entry. The first copied entry lists only DE, which shows that
  // both the empty English text and the empty French text were dropped.
  copy.Assign(source);
  EXPECT_EQ(copy.FormatStringDB, S("db"));
  EXPECT_EQ(copy.FormatStringDBRegex, S("re"));
  EXPECT_EQ(copy.FormatStringVisualMultiSprach.GetText(S("DE")), S("vis"));
  EXPECT_EQ(copy.CharsToRemoveAtVisToDBConversion(), S("-"));
  ASSERT_EQ(copy.FormatCount(), 2);
  EXPECT_EQ(copy.GetFormatInDB(0), S("f1"));
  EXPECT_EQ(copy.GetFormatVis(0)->Languages(), QStringList({S("DE")}));
  EXPECT_EQ(copy.GetFormatInDB(1), S("f2"));

  copy.Assign(copy);  // into itself: nothing lost
  EXPECT_EQ(copy.FormatCount(), 2);
  EXPECT_EQ(copy.FormatStringDB, S("db"));
}

}  // namespace
