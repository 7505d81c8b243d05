/*
 * Keeps the spin box value rounded to decimal_ places. RoundToDecimals does the rounding, and
 * SetValue, textFromValue and valueFromText all go through it, so stored, shown and typed values
 * agree. Typed text may use a comma as the separator, and validate also merges a doubled
 * separator.
 */
#include "foundation/ui/VQSpinEdit.h"

#include <QLineEdit>

#include <cfenv>
#include <cmath>

TVQFloatSpinEdit::TVQFloatSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  // Four places beyond decimal_, as in SetDecimal; with the default of 2 the box keeps 6.
  QDoubleSpinBox::setDecimals(decimal_ + 4);
}

void TVQFloatSpinEdit::SetDecimal(int decimal) {
  if (decimal < 0) return;
  decimal_ = decimal;
  // The spin box keeps a few more places itself, so that its own rounding never decides.
  QDoubleSpinBox::setDecimals(decimal_ + 4);
  // Re-rounds the stored value to the new count, e.g. 1.2345 at 2 places becomes 1.23.
  SetValue(value());
}

double TVQFloatSpinEdit::RoundToDecimals(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // The caller's rounding mode is saved and restored, so nearbyint rounds ties to even without
  // changing the mode for other code; e.g. 0.125 at 2 places gives 12.5, then 12, then 0.12.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(x * scale);
  std::fesetround(mode);
  return rounded / scale;
}

void TVQFloatSpinEdit::SetValue(double x) {
  setValue(RoundToDecimals(x, decimal_));
  // The text is rewritten from the stored value so it always shows exactly decimal_ places.
  lineEdit()->setText(textFromValue(value()));
}

QString TVQFloatSpinEdit::textFromValue(double value) const {
  return QString::asprintf("%.*f", decimal_, RoundToDecimals(value, decimal_));
}

double TVQFloatSpinEdit::valueFromText(const QString& text) const {
  QString number = text.trimmed();
  number.replace(u',', u'.');
  bool ok = false;
  const double parsed = number.toDouble(&ok);
  // Text that does not parse keeps the current value rather than giving zero.
  return ok ? RoundToDecimals(parsed, decimal_) : value();
}

QValidator::State TVQFloatSpinEdit::validate(QString& text, int& position) const {
  // Two separators typed in a row become one, the caret after it.
  for (const QString& pair : {QStringLiteral(".."), QStringLiteral(",,")}) {
    // Only the first occurrence of each pair is merged; e.g. "1..5" becomes "1.5" with the caret
    // at 2.
    const qsizetype at = text.indexOf(pair);
    if (at < 0) continue;
    text.remove(at, 1);
    position = int(at) + 1;
  }
  QString number = text.trimmed();
  // A lone sign or separator is a number still being typed, not an error.
  if (number.isEmpty() || number == u"-" || number == u"." || number == u",") return QValidator::Intermediate;
  number.replace(u',', u'.');
  bool ok = false;
  const double parsed = number.toDouble(&ok);
  if (!ok) return QValidator::Invalid;
  // Out-of-range numbers stay Intermediate rather than Invalid, so typing is not blocked on the
  // way to a valid value.
  return parsed >= minimum() && parsed <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}
