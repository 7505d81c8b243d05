#pragma once
// The viewer-language page: the language in which the installed catalogue program starts, chosen
// from the languages the medium offers (AVAILLANGVIEWER) that have a language library of the
// catalogue program on the medium. Every change of the choice writes INSTVIEWERSPRACHE.
//
// The catalogue program's libraries are not the installer's own: the page reads them with a
// manager of its own and makes the installer's manager the source of the texts again afterwards.

#include "installer/base/inst_BaseForm.h"

#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class TVQLPluginManager;
class TVQTitle;

class TViewerSpracheDLG : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TViewerSpracheDLG(QObject* owner);
  ~TViewerSpracheDLG() override;

  void EnterPage() override;
  void TranslateTexts() override;
  void cb_languageChange();

  // The offered codes that have a library, and their language names (each name once).
  const QStringList& Codes() const { return codes_; }
  const QStringList& Names() const { return names_; }
  TVQLPluginManager* LocVQL() const { return locVQL_; }

  TVQTitle* VQTitle;
  QLabel* Label1;
  QLabel* Label3;
  QLabel* Flags;
  QGroupBox* ElGroupBox1;
  QComboBox* cb_language;

 private:
  // The catalogue program's manager is the source of the texts while the function runs.
  void withLocalManager(const std::function<void()>& function);
  void fillLanguageBox();
  void showFlag();

  TVQLPluginManager* locVQL_;
  QStringList codes_;
  QStringList names_;
};
