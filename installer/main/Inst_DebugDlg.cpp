/*
 * Shows the install parameters in a read-only grid of three columns (name, value and flag) and
 * saves the grid as text. ShowParameters fills the grid in the store's order and then turns
 * sorting on. RowLines reads the rows back in whatever order they are shown after any header
 * click, and the save button writes those lines to the file the user picks.
 */
#include "installer/main/Inst_DebugDlg.h"

#include "foundation/base/DialogService.h"
#include "foundation/base/VQTypes.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "installer/base/inst_CLASSES.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TForm_InstDebug::TForm_InstDebug(QWidget* owner) : TVQForm(owner) {
  resize(679, 544);
  Panel_Main = new QWidget(this);
  // The grid starts with zero rows; ShowParameters sets the row count.
  CFG = new QTableWidget(0, 3, Panel_Main);
  CFG->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Flag")});
  CFG->verticalHeader()->setDefaultSectionSize(17);
  CFG->verticalHeader()->hide();
  CFG->horizontalHeader()->setStretchLastSection(true);
  CFG->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Btn_Close = new QPushButton(QStringLiteral("Close"), Panel_Main);
  Btn_SavetoFile = new QPushButton(QStringLiteral("Save to File"), Panel_Main);
  connect(Btn_Close, &QPushButton::clicked, this, &TForm_InstDebug::Btn_CloseClick);
  connect(Btn_SavetoFile, &QPushButton::clicked, this, &TForm_InstDebug::Btn_SavetoFileClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Btn_SavetoFile);
  buttons->addWidget(Btn_Close);
  auto* panelLayout = new QVBoxLayout(Panel_Main);
  panelLayout->addWidget(CFG);
  panelLayout->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel_Main);
}

void TForm_InstDebug::ShowParameters(const TInstCfgList& parameters) {
  // Sorting is off while items are set, because an active sort would move rows under the loop, and
  // later setItem calls would then land in the wrong row.
  CFG->setSortingEnabled(false);
  CFG->setRowCount(parameters.Count());
  for (int row = 0; row < parameters.Count(); ++row) {
    const TInstCFGItem& item = parameters.Item(row);
    CFG->setItem(row, 0, new QTableWidgetItem(parameters.Name(row)));
    CFG->setItem(row, 1, new QTableWidgetItem(item.Value));
    CFG->setItem(row, 2, new QTableWidgetItem(item.Flag));
  }
  // Sorted only once a header is clicked: at first the rows keep the store's order.
  CFG->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  CFG->setSortingEnabled(true);
}

QStringList TForm_InstDebug::RowLines() const {
  QStringList lines;
  for (int row = 0; row < CFG->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < CFG->columnCount(); ++column) {
      const QTableWidgetItem* item = CFG->item(row, column);
      // A cell without an item yields an empty text, so every line keeps its tab-separated columns
      // in place.
      cells << (item != nullptr ? item->text() : QString());
    }
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines;
}

void TForm_InstDebug::Btn_SavetoFileClick() {
  QString fileName = QStringLiteral("Cfg.log");
  const QString filter = TranslateWide(QStringLiteral("!!Log Datei (*.log)|*.log"));
  // A cancelled dialog saves nothing; otherwise fileName holds the chosen path, with the overwrite
  // prompt already answered.
  if (!SaveFileDialog(this, QStringLiteral("log"), filter, QString(), QString(), fileName, OFN_OVERWRITEPROMPT, 1))
    return;
  SaveWideStringsToFile(RowLines(), fileName, true);
}

// The close button ends the dialog with mrOk.
void TForm_InstDebug::Btn_CloseClick() { done(mrOk); }
