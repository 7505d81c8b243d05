/*
 * Builds a small dialog whose control texts are written as "!!"-marked key strings, then
 * translates it and orders its tab stops. The constructor creates and lays out the controls, calls
 * Retranslate, sizes the form and only then sets the tab order by position, since that order reads
 * the controls' geometry. Retranslate runs TranslateForm over the form and refills the language
 * label and table; Render draws the form into an image.
 */
#include "foundation/ui/demo/TestWindow.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/WidgetTranslation.h"
#include "foundation/ui/_4Theming.h"
#include "foundation/ui/_4forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

TTestWindowForm::TTestWindowForm(QWidget* owner) : TVQFormWithDLLSupport(owner) {
  SetCaption(QStringLiteral("!!Testfenster"));
  welcome_ = new QLabel(QStringLiteral("!!Willkommen beim Installationsprogramm"), this);
  welcome_->setWordWrap(true);
  QFont bold = welcome_->font();
  bold.setBold(true);
  welcome_->setFont(bold);
  language_ = new QLabel(this);

  mode_ = new QGroupBox(QStringLiteral("!!Installationsart"), this);
  full_ = new QRadioButton(QStringLiteral("!!Vollständige Installation"), mode_);
  full_->setChecked(true);
  full_->setToolTip(QStringLiteral("!!Kopiert das Programm und alle Daten auf diesen Rechner"));
  network_ = new QRadioButton(QStringLiteral("!!Netzwerkinstallation"), mode_);
  auto* modeLayout = new QVBoxLayout(mode_);
  modeLayout->addWidget(full_);
  modeLayout->addWidget(network_);

  startCatalogue_ = new QCheckBox(QStringLiteral("!!Katalog nach der Installation starten"), this);

  languages_ = new QTableWidget(0, 2, this);
  languages_->setHorizontalHeaderLabels({QStringLiteral("!!Sprache"), QStringLiteral("!!Kennung")});
  languages_->horizontalHeader()->setStretchLastSection(true);
  languages_->verticalHeader()->hide();
  languages_->setMaximumHeight(110);

  back_ = new QPushButton(QStringLiteral("!!< Zurück"), this);
  next_ = new QPushButton(QStringLiteral("!!Weiter >"), this);
  next_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("!!Abbrechen"), this);
  cancel_->setToolTip(QStringLiteral("!!Beendet das Installationsprogramm"));
  connect(next_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(welcome_);
  layout->addWidget(language_);
  layout->addWidget(mode_);
  layout->addWidget(startCatalogue_);
  layout->addWidget(languages_);
  layout->addLayout(buttons);
  setMinimumWidth(460);

  // Translation precedes adjustSize so the size fits the translated texts, and sizing precedes
  // SetTabOrderByPosition so the layout has placed the controls first.
  Retranslate();
  adjustSize();
  SetTabOrderByPosition(this);
}

void TTestWindowForm::Retranslate() {
  TranslateForm(this);
  showLanguageName();
}

void TTestWindowForm::showLanguageName() {
  QString name;
  // When no name is found for the code, the raw code is shown instead.
  LanguageNameFromCode(GetLanguage(), name);
  language_->setText(TranslateWide(QStringLiteral("!!Sprache")) + QStringLiteral(": ") +
                     (name.isEmpty() ? GetLanguage() : name));
  // Emptied first, so a repeated Retranslate rebuilds the table rather than adding every row
  // again.
  languages_->setRowCount(0);
  for (const TLanguageEntry& entry : LanguageTable()) {
    const int row = languages_->rowCount();
    languages_->insertRow(row);
    languages_->setItem(row, 0, new QTableWidgetItem(entry.name));
    languages_->setItem(row, 1, new QTableWidgetItem(entry.code));
  }
}

QImage TTestWindowForm::Render() {
  // Polishing and activating the layout first make the grab show the styled, laid-out form even
  // before it has been painted on screen.
  ensurePolished();
  if (layout() != nullptr) layout()->activate();
  return grab().toImage();
}

void InitializeTestWindowUnits() {
  InitializeForms();
  InitializeLanguageDLL();
  InitializeOrlTrans();
  InitializeWidgetTranslation();
  InitializeVQForms();
  InitializeTheming();
}
