#pragma once
// TVQFloatSpinEdit: a number field that keeps its value rounded to Decimal places (ties to the
// even neighbour) and shows it in fixed point with "." as the separator, whatever the locale.

#include <QDoubleSpinBox>
#include <QString>

class TVQFloatSpinEdit : public QDoubleSpinBox {
  Q_OBJECT
 public:
  explicit TVQFloatSpinEdit(QWidget* parent = nullptr);

  int Decimal() const { return decimal_; }
  // A negative count is ignored. The value is rounded again to the new count.
  void SetDecimal(int decimal);
  // Rounds x to Decimal places and shows it.
  void SetValue(double x);
  double Value() const { return value(); }
  // After the form is read: the stored value goes through SetValue again.
  void Loaded() { SetValue(value()); }

  // x rounded to that many decimals: x * 10^decimals to the nearest integer, ties to even.
  static double RoundToDecimals(double x, int decimals);

 protected:
  QString textFromValue(double value) const override;
  double valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& position) const override;

 private:
  int decimal_ = 2;
};
