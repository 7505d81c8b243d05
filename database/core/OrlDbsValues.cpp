/*
 * Checks, normalizes and converts price texts, wraps enumeration items in SOE tags and checks a
 * server's minimum version. PriceValue is the test the price functions share: a text holding both
 * "." and "," is rejected before TryDotTextToFloat parses it. NormalizePriceText serves
 * FormatPriceValue, which catches any std::exception and then keeps the text as given.
 */
#include "database/core/OrlDbsValues.h"

#include "config/store/OrlConfigIntf.h"
#include "foundation/base/ApplicationServices.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4StringLists.h"
#include "foundation/base/_4string.h"
#include "foundation/system/_4process.h"

#include <cmath>

namespace {

const QString kZeroPrice = QStringLiteral("0.00");

// Only both characters together count as a thousands separator: "1.234,5" does, while "1,5" and
// "1.5" do not.
bool HasThousandsSeparator(const QString& text) { return text.contains(u'.') && text.contains(u','); }

// The value of a valid price.
bool PriceValue(const QString& text, double& value) {
  return !HasThousandsSeparator(text) && TryDotTextToFloat(text, value);
}

}  // namespace

bool IsValidPrice(const QString& text) {
  double value = 0;
  return PriceValue(text, value);
}

void NormalizePriceText(const QString& text, QChar separator, QString& result) {
  result = text;
  if (text.isEmpty()) {
    result = kZeroPrice;
    return;
  }
  if (HasThousandsSeparator(text)) return;
  QString normalized = text;
  // Every "," and "." becomes the separator, so with "." the text "12,50" becomes "12.50"; the
  // result changes only when that form parses as a price.
  normalized.replace(u',', separator).replace(u'.', separator);
  if (IsValidPrice(normalized)) result = normalized;
}

Currency PriceTextToCurrency(const QString& text) {
  double value = 0;
  if (!PriceValue(text, value)) return 0;
  // 2^63 as a double; every scaled value below it fits.
  constexpr double kCurrencyLimit = 9223372036854775808.0;
  // Four decimals of fixed point: 12.345678 scales to 123456.78 and rounds to 123457.
  const double scaled = value * 10000.0;
  // The negated comparison also rejects NaN and infinity, which are never below the limit.
  if (!(std::fabs(scaled) < kCurrencyLimit))
    throw Exception(ApplicationServices().Translate(
        WideFormat(QStringLiteral("!!Preisformatierung - Ungültiger Preis: %s"), {text})));
  return Currency(std::nearbyint(scaled));
}

void FormatPriceValue(const QString& text, IOrlConfigNat* config, QString& result) {
  result = text;
  try {
    double value = 0;
    if (PriceValue(text, value)) {
      // A zero of any spelling, such as "0" or "0.000", gives the fixed "0.00".
      if (value != 0)
        NormalizePriceText(text, u'.', result);
      else
        result = kZeroPrice;
    } else if (config == nullptr || config->ReadBool(QStringLiteral("VIEWER\\Preis\\PreisNoEmpty"), false)) {
      result = kZeroPrice;
    } else {
      // Reached only when a configuration says PreisNoEmpty is false: an empty text stays empty,
      // and any other invalid text becomes "0.00".
      result = text.isEmpty() ? QString() : kZeroPrice;
    }
  } catch (const std::exception&) {
    result = text;
  }
}

bool IsSoeWrapped(const QString& text) {
  return text.isEmpty() || (text.startsWith(QStringLiteral("<SOE>")) && text.endsWith(QStringLiteral("</SOE>")));
}

void WrapSoe(const QString& text, QString& result) {
  result = IsSoeWrapped(text) ? text : WideFormat(QStringLiteral("<SOE>%s</SOE>"), {text});
}

void WrapSoeList(const QString& text, QString& result) {
  QStringList items;
  SplitByDelimiters(items, text,
                    {QString::fromUtf16(ListValueSeparators[0]), QString::fromUtf16(ListValueSeparators[1])});
  result.clear();
  QString wrapped;
  for (const QString& item : items) {
    WrapSoe(item, wrapped);
    result += wrapped;
  }
}

bool CheckMinimumDbmsVersion(const QString& version, const QString& minimumVersion) {
  if (CompareVersions(version, minimumVersion) >= 0) return true;
  DialogRequest request;
  request.type = mtError;
  request.caption = ApplicationServices().Title();
  request.text = WideFormat(ApplicationServices().Translate(QStringLiteral(
                                "!!Die Version %s des DBMS wird nicht mehr unterstützt. Bitte aktualisieren Sie "
                                "mindesten auf Version %s")),
                            {version, minimumVersion});
  request.buttons = {mrOk};
  DialogService().ShowMessage(request);
  return false;
}
