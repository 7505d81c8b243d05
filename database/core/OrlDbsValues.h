#pragma once
// What the database object does to values before it writes them: price texts in one form,
// enumeration lists wrapped item by item. And the check of a database server's minimum version.

#include <QString>

#include <array>

class IOrlConfigNat;

// Money as fixed point with four decimals: the value times 10,000.
using Currency = qint64;

// The two separators of list values.
inline constexpr std::array<const char16_t*, 2> ListValueSeparators = {u",", u";"};

// Whether the text is a number, "," read as "."; a text holding both "." and "," (a thousands
// separator) is not.
bool IsValidPrice(const QString& text);
// "0.00" for an empty text. A text without thousands separator gets the separator in place of
// every "," and "."; when that is no valid price, or the text has a thousands separator, the
// result is the text unchanged.
void NormalizePriceText(const QString& text, QChar separator, QString& result);
// The value rounded to the fourth decimal; 0 for a text that is no valid price. Raises
// Exception "Preisformatierung - Ungültiger Preis: ..." for a value outside the range of Currency.
Currency PriceTextToCurrency(const QString& text);
// A valid non-zero price with "." as decimal separator; "0.00" for a zero price. An invalid or
// empty text gives "0.00", except that an empty text stays empty when the configuration's
// "VIEWER\Preis\PreisNoEmpty" is false. Without a configuration the price is never empty.
void FormatPriceValue(const QString& text, IOrlConfigNat* config, QString& result);

// The empty text, or a text that begins with "<SOE>" and ends with "</SOE>".
bool IsSoeWrapped(const QString& text);
// The text between "<SOE>" and "</SOE>" unless it is wrapped already.
void WrapSoe(const QString& text, QString& result);
// Every item of a list separated by "," or ";" wrapped, the items joined without separator:
// "A;B,C" gives "<SOE>A</SOE><SOE>B</SOE><SOE>C</SOE>". Blanks around items stay; empty items
// stay empty.
void WrapSoeList(const QString& text, QString& result);

// Whether the server version is at least the minimum (CompareVersions); below it the user is
// told in an error box.
bool CheckMinimumDbmsVersion(const QString& version, const QString& minimumVersion);
