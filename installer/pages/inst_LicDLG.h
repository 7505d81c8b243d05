#pragma once
// The licence agreement page: the medium's agreement text in the installer's language, English
// when the medium has none in that language; Proceed becomes "Accept".

#include "installer/base/inst_BaseForm.h"

#include <QStringList>

class QPlainTextEdit;
class TVQTitle;

// The agreement file of the installer's folder for the language (INSTSPRACHE), else the English
// one; empty when neither exists. Names are matched without regard to letter case.
QString LicenceFile(const QString& folder, const QString& language);
// The lines of a text file in UTF-16 (either order) or UTF-8 with a byte-order mark, UTF-8
// without one, or 8-bit text (Windows-1252).
QStringList ReadLicenceLines(const QString& fileName);

class TInstLicDlg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TInstLicDlg(QObject* owner);

  void EnterPage() override;
  void TranslateTexts() override;
  // nullptr also empties the text.
  void ShowInHost(QWidget* host) override;
  void LoadLicenceText(const QString& fileName);

  TVQTitle* VQTitle;
  QPlainTextEdit* Edit1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
