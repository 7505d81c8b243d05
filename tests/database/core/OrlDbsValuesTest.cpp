/*
 * Tests the helpers that format and convert price text, wrap enumeration lists in SOE tags and
 * check the server version. FormatPriceValue reads its PreisNoEmpty setting from an optional
 * configuration, so its rows run either with none or with one written to a temporary file. The
 * version check reports an old server through the dialog service, whose messages
 * ScriptedDialogService records.
 */
#include "database/core/OrlDbsValues.h"

#include "config/store/OrlConfigNat.h"
#include "foundation/base/SysUtils.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// ---- Prices -------------------------------------------------------------------------------------

struct PriceCase {
  const char* name;
  const char* text;
  std::optional<bool> preisNoEmpty;  // nullopt: no configuration
  const char* expected;
};

class FormatPriceValueTest : public testsupport::TempEnvironmentTest,
                             public ::testing::WithParamInterface<PriceCase> {};

TEST_P(FormatPriceValueTest, FormatsThePrice) {
  const PriceCase& c = GetParam();
  TOrlConfigNat config;
  // A configuration exists only when the row gives a setting. It starts from an empty KORVANE file
  // and gets PreisNoEmpty written; otherwise nullptr is passed.
  if (c.preisNoEmpty) {
    const QString path = writeFile(QStringLiteral("Orl.vqk"),
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"></KORVANE>");
    ASSERT_TRUE(config.OpenFile(path, true));
    config.WriteBool(QStringLiteral("VIEWER\\Preis\\PreisNoEmpty"), *c.preisNoEmpty);
  }
  // The stale start shows that the result is always overwritten, also when the output is empty.
  QString result = QStringLiteral("stale");
  FormatPriceValue(S(c.text), c.preisNoEmpty ? &config : nullptr, result);
  EXPECT_EQ(result, S(c.expected));
}

// A comma becomes the decimal dot and a dot stays. Text that does not read as a number, a
// thousands separator included, becomes 0.00. Empty text stays empty only when PreisNoEmpty is
// false; without a configuration it becomes 0.00 as well.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormatPriceValueTest,
    ::testing::Values(PriceCase{"ThousandsSeparator", "1.234,56", std::nullopt, "0.00"},
                      PriceCase{"ZeroWithComma", "0,00", std::nullopt, "0.00"},
                      PriceCase{"Whole", "7", std::nullopt, "7"},
                      PriceCase{"CommaBecomesDot", "12,50", std::nullopt, "12.50"},
                      PriceCase{"DotStays", "-3.5", std::nullopt, "-3.5"},
                      PriceCase{"EmptyWithoutConfiguration", "", std::nullopt, "0.00"},
                      PriceCase{"InvalidWithoutConfiguration", "abc", std::nullopt, "0.00"},
                      PriceCase{"EmptyMayStayEmpty", "", false, ""},
                      PriceCase{"InvalidIsZeroAlso", "abc", false, "0.00"},
                      PriceCase{"EmptyIsZeroWhenAsked", "", true, "0.00"}),
    [](const ::testing::TestParamInfo<PriceCase>& row) { return std::string(row.param.name); });

// The dot becomes the given separator. Empty text becomes 0.00 with a dot, not the separator, and
// text that does not read as a number comes back unchanged.
TEST(OrlDbsValuesTest, NormalizePriceText) {
  QString result;
  NormalizePriceText(QStringLiteral("12.50"), u',', result);
  EXPECT_EQ(result, QStringLiteral("12,50"));
  NormalizePriceText(QString(), u',', result);
  EXPECT_EQ(result, QStringLiteral("0.00"));
  NormalizePriceText(QStringLiteral("1.234,5"), u',', result);
  EXPECT_EQ(result, QStringLiteral("1.234,5"));
  NormalizePriceText(QStringLiteral("12 Euro"), u'.', result);
  EXPECT_EQ(result, QStringLiteral("12 Euro"));
}

// The result is the price times 10000: "12,5" gives 125000, and "1.23456" gives 12345.6 rounded to
// 12346. Text that does not read as a number gives 0, while a number too large for the result
// raises with the text in the message.
TEST(OrlDbsValuesTest, PriceTextToCurrency) {
  EXPECT_EQ(PriceTextToCurrency(QStringLiteral("12,5")), 125000);
  EXPECT_EQ(PriceTextToCurrency(QStringLiteral("-2.5")), -25000);
  EXPECT_EQ(PriceTextToCurrency(QStringLiteral("1.23456")), 12346);
  EXPECT_EQ(PriceTextToCurrency(QStringLiteral("1.234,5")), 0);
  EXPECT_EQ(PriceTextToCurrency(QStringLiteral("abc")), 0);
  ExpectExceptionMessage([] { PriceTextToCurrency(QStringLiteral("1e300")); },
                         S("Preisformatierung - Ungültiger Preis: 1e300"));
}

// ---- Enumeration lists --------------------------------------------------------------------------

struct WrapCase {
  const char* name;
  const char* text;
  const char* expected;
};

class WrapSoeListTest : public ::testing::TestWithParam<WrapCase> {};

// Items are split at ';' and ','. Blanks inside an item stay and empty items are dropped. Text
// that already starts with <SOE> and ends with </SOE> stays as is, while a start tag alone gets
// the whole text wrapped again.
TEST_P(WrapSoeListTest, WrapsEveryItem) {
  QString result = QStringLiteral("stale");
  WrapSoeList(S(GetParam().text), result);
  EXPECT_EQ(result, S(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WrapSoeListTest,
    ::testing::Values(WrapCase{"ThreeItems", "A;B,C", "<SOE>A</SOE><SOE>B</SOE><SOE>C</SOE>"},
                      WrapCase{"AlreadyWrapped", "<SOE>A</SOE>", "<SOE>A</SOE>"},
                      WrapCase{"Empty", "", ""},
                      WrapCase{"BlanksStayEmptyItemsVanish", " A ;;B;", "<SOE> A </SOE><SOE>B</SOE>"},
                      WrapCase{"OnlyTheStartIsNotEnough", "<SOE>A", "<SOE><SOE>A</SOE>"}),
    [](const ::testing::TestParamInfo<WrapCase>& row) { return std::string(row.param.name); });

// ---- Server versions ----------------------------------------------------------------------------

TEST(CheckMinimumDbmsVersionTest, TellsTheUserAboutAnOldServer) {
  // Versions are compared part by part as numbers, so 10.11.19 with a suffix is newer than 5.0.3,
  // and an equal version passes. A passing check shows nothing; an older version returns false and
  // shows one error naming both versions.
  testsupport::ScriptedDialogService dialogs;
  EXPECT_TRUE(CheckMinimumDbmsVersion(QStringLiteral("5.1"), QStringLiteral("5.0.3")));
  EXPECT_TRUE(CheckMinimumDbmsVersion(QStringLiteral("10.11.19-MariaDB-0+deb12u1"), QStringLiteral("5.0.3")));
  EXPECT_TRUE(CheckMinimumDbmsVersion(QStringLiteral("5.0.3"), QStringLiteral("5.0.3")));
  EXPECT_TRUE(dialogs.messages().isEmpty());

  EXPECT_FALSE(CheckMinimumDbmsVersion(QStringLiteral("5.0.2"), QStringLiteral("5.0.3")));
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  EXPECT_EQ(dialogs.messages()[0].text, S("Die Version 5.0.2 des DBMS wird nicht mehr unterstützt. Bitte "
                                          "aktualisieren Sie mindesten auf Version 5.0.3"));
}

}  // namespace
