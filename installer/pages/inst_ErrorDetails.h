#pragma once
// The error details of a failed installation: every failure the uninstall log records, with its
// text in the installer's language (and in English beside a language other than German and
// English) and the failed item. The text can be saved as a UTF-16 log file for the maker's
// support.

#include "config/forms/OrlForms.h"

#include <memory>

class QPlainTextEdit;
class QPushButton;
class TOrlConfigXML;

// The number of "-" characters of the closing line.
inline constexpr int kErrorDetailsRuleLength = 39;

class TFinst_ErrorDetails : public TOrlForm {
  Q_OBJECT
 public:
  explicit TFinst_ErrorDetails(QObject* owner);
  ~TFinst_ErrorDetails() override;

  // Fills the memo from the uninstall log (INSTDIR + LOGFILE); empty without a log or when its
  // lists "Error" and "Errortext" differ in length.
  void FillErrorDetails();
  void ElPopupButton1Click();
  // Asks for a file and writes the memo's lines into it as UTF-16 text.
  void ElPopupButton2Click();

  QPlainTextEdit* Memo;
  QPushButton* ElPopupButton1;
  QPushButton* ElPopupButton2;

 private:
  std::unique_ptr<TOrlConfigXML> log_;
};
