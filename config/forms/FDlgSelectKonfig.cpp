/*
 * Builds and runs the modal dialog for choosing a configuration variant. The constructor puts the
 * shared variant list panel above an OK/Cancel button panel, wires the list and button signals to
 * the handlers, then fills the list from the configuration. The list is rebuilt from
 * GetConfig()->GetVariants() after each change. UpdateButtons ties OK and Delete to a current
 * selection, so OK and double-click only accept a real name. New names must pass CheckVariantName
 * before AddVariant, and a delete needs a confirmation listing the areas it may affect.
 */
#include "config/forms/FDlgSelectKonfig.h"

#include "config/store/OrlConfig.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQTitle.h"
#include "foundation/ui/_4forms.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Compares code units against ASCII ranges only, so accented and other non-ASCII letters are
// rejected.
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The areas of the catalogue a variant's settings may reach, in the warning before a delete.
constexpr const char* kVariantAreas[] = {
    "!!Import",  "!!Export", "!!Grundeinstellungen", "!!Sprachen", "!!Stückliste", "!!Anzeige 2D/3D", "!!Zusatzinformationen",
    "!!Notizen", "!!Filter", "!!Preise",             "!!Suche",    "!!Bestellsystem", "!!Installation", "!!Viewer"};

}  // namespace

// Every widget is a Qt child of PanelMain, which is a child of parent. The list gets stretch 1 in
// both the row and the page, so it takes the free room while the buttons stay at the top above
// their stretch.
TVariantListPanel MakeVariantListPanel(QWidget* parent) {
  TVariantListPanel panel;
  panel.PanelMain = new QWidget(parent);
  panel.PanelMain->setObjectName(QStringLiteral("PanelMain"));
  auto* rows = new QVBoxLayout(panel.PanelMain);
  rows->setContentsMargins(10, 10, 10, 10);
  panel.PanelTitel = new TVQTitle(panel.PanelMain);
  panel.PanelTitel->setObjectName(QStringLiteral("PanelTitel"));
  panel.PanelTitel->SetTitleStyle(tsFlat);
  panel.PanelTitel->SetCaption(QStringLiteral("!!Variante wählen"));
  panel.PanelTitel->setFixedHeight(30);
  rows->addWidget(panel.PanelTitel);
  auto* columns = new QHBoxLayout();
  panel.ListBox = new QListWidget(panel.PanelMain);
  panel.ListBox->setObjectName(QStringLiteral("ListBox"));
  columns->addWidget(panel.ListBox, 1);
  auto* buttons = new QVBoxLayout();
  panel.ButtonNew = new QPushButton(QStringLiteral("!!Neu..."), panel.PanelMain);
  panel.ButtonNew->setObjectName(QStringLiteral("ButtonNew"));
  panel.ButtonDelete = new QPushButton(QStringLiteral("!!Löschen..."), panel.PanelMain);
  panel.ButtonDelete->setObjectName(QStringLiteral("ButtonDelete"));
  buttons->addWidget(panel.ButtonNew);
  buttons->addWidget(panel.ButtonDelete);
  buttons->addStretch();
  columns->addLayout(buttons);
  rows->addLayout(columns, 1);
  return panel;
}

// The loop stops at the first disallowed character. For example, "a1.b" gives 0, "ab c" gives 1
// because its first character is a letter, "1ab" gives 2, and an empty name gives 2 because the
// null QChar is not in A..Z.
int CheckVariantName(const QString& name) {
  bool valid = !name.isEmpty() && IsAsciiLetter(name.at(0));
  for (qsizetype i = 1; valid && i < name.size(); ++i) {
    const QChar c = name.at(i);
    valid = IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
  }
  if (valid) return 0;
  const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
  return first >= u'A' && first <= u'Z' ? 1 : 2;
}

// Any value other than 1, including 0, gives the first-letter text; ButtonNewClick passes only
// nonzero results.
QString VariantNameErrorText(int error) {
  return error == 1 ? QStringLiteral("!!Die angegebene Bezeichnung ist nicht erlaubt. Es sind nur die Zeichen "
                                     "\"a..z, A..Z, 0..9\", sowie \".\", \"_\" und \"-\" erlaubt.")
                    : QStringLiteral("!!Der Name muss mit einem der Zeichen \"a..z, A..Z\" beginnen");
}

TFormDlgSelectKonfig::TFormDlgSelectKonfig(QObject* owner) : TOrlForm(owner) {
  setObjectName(QStringLiteral("FormDlgSelectKonfig"));
  SetCaption(QStringLiteral("!!Wählen Sie die gewünschte Variante"));
  resize(360, 340);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The struct only carries the pointers; the form keeps the ones it needs in its members.
  const TVariantListPanel panel = MakeVariantListPanel(this);
  listBox_ = panel.ListBox;
  buttonNew_ = panel.ButtonNew;
  buttonDelete_ = panel.ButtonDelete;
  outer->addWidget(panel.PanelMain, 1);
  buttonPanel_ = new TVQButtonPanel(this);
  buttonPanel_->setObjectName(QStringLiteral("ButtonPanel"));
  buttonPanel_->setFixedHeight(40);
  buttonPanel_->SetButtonsVisible({btOK, btAbbrechen});
  // The button panel passes a sender argument that these handlers ignore.
  buttonPanel_->SetOnClickOk([this](QObject*) { ButtonPanelClickOk(); });
  buttonPanel_->SetOnClickAbbrechen([this](QObject*) { ButtonPanelClickAbbrechen(); });
  outer->addWidget(buttonPanel_);

  connect(listBox_, &QListWidget::itemClicked, this, [this] { ListBoxClick(); });
  // currentRowChanged also fires on keyboard moves and on clear(), so the buttons follow every
  // selection change, not only clicks.
  connect(listBox_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(listBox_, &QListWidget::itemDoubleClicked, this, [this] { ListBoxDblClick(); });
  connect(buttonNew_, &QPushButton::clicked, this, [this] { ButtonNewClick(); });
  connect(buttonDelete_, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
  // Refill runs last, so the first variant starts selected and OK/Delete start enabled only if a
  // variant exists.
  InitForm();
  Refill();
}

void TFormDlgSelectKonfig::Refill() {
  // The row index is kept, not the name, and after the rebuild it is clamped into range. A value
  // of -1 becomes 0, and selected 5 with 3 items becomes row 2.
  const int selected = listBox_->currentRow();
  listBox_->clear();
  listBox_->addItems(GetConfig()->GetVariants());
  if (listBox_->count() > 0) listBox_->setCurrentRow(std::min(std::max(selected, 0), listBox_->count() - 1));
  UpdateButtons();
}

void TFormDlgSelectKonfig::UpdateButtons() {
  // OK and Delete share one rule: a non-empty selected name.
  const bool chosen = !GetSelected().isEmpty();
  if (TVQControlButton* ok = buttonPanel_->GetButton(btOK)) ok->setEnabled(chosen);
  buttonDelete_->setEnabled(chosen);
}

QString TFormDlgSelectKonfig::GetSelected() const {
  const QListWidgetItem* item = listBox_->currentItem();
  return item != nullptr ? item->text() : QString();
}

void TFormDlgSelectKonfig::ButtonNewClick() {
  QString name;
  // Cancel or an empty entry returns without changes; an invalid name shows its error text and
  // asks again.
  for (;;) {
    if (!ShowInputDialog(TranslateWide(QStringLiteral("!!Variante")),
                         TranslateWide(QStringLiteral("!!Geben Sie den Namen der neuen Variante ein:")), name, false) ||
        name.isEmpty())
      return;
    const int error = CheckVariantName(name);
    if (error == 0) break;
    ShowError(TranslateWide(VariantNameErrorText(error)));
  }
  const auto hourglass = WaitCursor();
  GetConfig()->AddVariant(name);
  Refill();
  // An exact, case-sensitive lookup makes the new variant current instead of the clamped previous
  // row.
  const QList<QListWidgetItem*> found = listBox_->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (!found.isEmpty()) listBox_->setCurrentItem(found.first());
  UpdateButtons();
}

void TFormDlgSelectKonfig::ButtonDeleteClick() {
  const QString name = GetSelected();
  if (name.isEmpty()) return;
  QString text = TranslateWide(QStringLiteral(
                     "!!Die Variante wird vollständig gelöscht! Dies kann sich an folgenden Stellen auswirken:")) +
                 QStringLiteral("\r\n\r\n");
  // Each area is translated on its own and listed on a tab-indented line.
  for (const char* area : kVariantAreas)
    text += QStringLiteral("\t- ") + TranslateWide(QString::fromUtf8(area)) + QStringLiteral("\r\n");
  text += QStringLiteral("\r\n\r\n") + TranslateWide(QStringLiteral("!!Möchten Sie die Variante wirklich löschen?"));
  // Any answer but Yes keeps the variant.
  if (MessageDialogEx(text, mtConfirmation, mbYesNo, mbNo, this) != MsgDlgButtonResult(mbYes)) return;
  const auto hourglass = WaitCursor();
  GetConfig()->DeleteVariant(name);
  // Stepping up one row before Refill makes the clamped row land on the entry above the deleted
  // one; for example, deleting row 3 leaves row 2 current. At row 0 nothing moves, so the former
  // second entry becomes current.
  if (listBox_->currentRow() > 0) listBox_->setCurrentRow(listBox_->currentRow() - 1);
  Refill();
}

void TFormDlgSelectKonfig::ListBoxDblClick() {
  const TVQControlButton* ok = buttonPanel_->GetButton(btOK);
  // A double-click accepts only while OK is enabled, that is, while a row is selected.
  if (ok != nullptr && ok->isEnabled()) ButtonPanelClickOk();
}

void TFormDlgSelectKonfig::ButtonPanelClickOk() { done(QDialog::Accepted); }

void TFormDlgSelectKonfig::ButtonPanelClickAbbrechen() { done(QDialog::Rejected); }

// The dialog lives on the stack, so GetSelected is read before it is destroyed on return.
QString SelectVariantDialog(QObject* owner) {
  TFormDlgSelectKonfig dialog(owner);
  return dialog.ShowModal() == QDialog::Accepted ? dialog.GetSelected() : QString();
}
